/*
 * Turns named layout properties into calls on three label types: plain TrueType, styled TrueType
 * and bitmap-font. Handlers apply what they know and hand other names to their base loader; the
 * styled loader falls back on the TrueType one. In these two the text takes a longer path:
 * handlers store it in _pendingText, and parseProperties writes it to the label once, after the
 * last property. The bitmap-font loader sets its text as soon as it arrives.
 */
#include "gxext/loaders/GXLabelTTFLoader.h"

#include "gxext/layout/GXBPropertySetters.h"

#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXLabelBMFont.h"
#include "gx/GXLog.h"
#include "gx/GXStringPool.h"

#include <exception>

namespace gx {
namespace extension {

namespace {
// Text that matches none of the three names, a difference in case included, gives the default
// method rather than an error.
GXLabelTTF::RenderingMethod renderingMethod(const std::string& text)
{
    if (text == "LocalSpace")
        return GXLabelTTF::LocalSpace;
    if (text == "MipMap")
        return GXLabelTTF::MipMap;
    if (text == "ScreenSpace")
        return GXLabelTTF::ScreenSpace;
    return GXLabelTTF::DefaultRenderingMethod;
}

// Runs a style setter that decodes text; a text that does not decode changes nothing.
template <class F>
void decoded(const std::string& name, const std::string& value, F&& apply)
{
    // The error is logged with the property name and the text and then dropped, so parsing can go
    // on with the next property. Exceptions not derived from std::exception pass through.
    try {
        apply();
    } catch (const std::exception& e) {
        GXLog("Bad value '%s' for '%s': %s\n", value.c_str(), name.c_str(), e.what());
    }
}
} // namespace

// ---- TrueType label

GXLabelTTFLoader* GXLabelTTFLoader::create() { return gxKeepIfInitialised(new GXLabelTTFLoader(), true); }
GXNode* GXLabelTTFLoader::createGXNode(GXNode*, GXBReader*) { return GXLabelTTF::create(); }

void GXLabelTTFLoader::parseProperties(GXNode* node, GXNode* parent, GXBReader* reader)
{
    // Both fields belong to the loader, which serves one label after another, so they are reset
    // before each parse.
    _ignoreString = false;
    _pendingText.clear(); // never the previous label's text
    // The handlers below fill both fields during this call. What happens to the text is decided
    // only afterwards, so ignoreString works wherever it stands among the properties.
    GXNodeLoader::parseProperties(node, parent, reader);
    if (_ignoreString)
        return;
    // Without a text property this sets an empty string. A label that must keep the text it has
    // needs ignoreString.
    if (auto* label = dynamic_cast<GXLabelProtocol*>(node))
        label->setString(_pendingText.c_str());
}

void GXLabelTTFLoader::onHandlePropTypeFontTTF(GXNode* node, GXNode* parent, const std::string& name,
                                               const std::string& value, GXBReader* reader)
{
    if (name == "fontName")
        static_cast<GXLabelTTF*>(node)->setFontName(value.c_str());
    else
        GXNodeLoader::onHandlePropTypeFontTTF(node, parent, name, value, reader);
}

void GXLabelTTFLoader::onHandlePropTypeText(GXNode* node, GXNode* parent, const std::string& name,
                                            const std::string& value, GXBReader* reader)
{
    // Only stored here. A localizedStringKey in the styled loader writes the same field, so
    // whichever comes later wins.
    if (name == "string")
        _pendingText = value;
    else
        GXNodeLoader::onHandlePropTypeText(node, parent, name, value, reader);
}

void GXLabelTTFLoader::onHandlePropTypeFloatScale(GXNode* node, GXNode* parent, const std::string& name, float value,
                                                  GXBReader* reader)
{
    // fontSize can come as a scaled float here or as a plain float in onHandlePropTypeFloat; both
    // reach setFontSize.
    if (name == "fontSize")
        static_cast<GXLabelTTF*>(node)->setFontSize(value);
    else
        GXNodeLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
}

void GXLabelTTFLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                             GXBReader* reader)
{
    // apply returns false for a name outside the table, which then goes to the base loader.
    static const GXBPropertySetters<GXLabelTTF, float> setters{{"minimumFontSize", &GXLabelTTF::setMinimumFontSize},
                                                               {"fontSize", &GXLabelTTF::setFontSize}};
    if (!setters.apply(node, name, value))
        GXNodeLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void GXLabelTTFLoader::onHandlePropTypeIntegerLabeled(GXNode* node, GXNode* parent, const std::string& name, int value,
                                                      GXBReader* reader)
{
    auto* label = static_cast<GXLabelTTF*>(node);
    // Guards the enum casts below. A value such as 3 is dropped and the alignment stays as it was;
    // it does not go to the base loader either, since the name is known.
    const bool known = value >= 0 && value <= 2; // left/top, centre, right/bottom
    if (name == "horizontalAlignment") {
        if (known)
            label->setHorizontalAlignment(static_cast<GXTextAlignment>(value));
    } else if (name == "verticalAlignment") {
        if (known)
            label->setVerticalAlignment(static_cast<GXVerticalTextAlignment>(value));
    } else {
        GXNodeLoader::onHandlePropTypeIntegerLabeled(node, parent, name, value, reader);
    }
}

void GXLabelTTFLoader::onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                                            GXBReader* reader)
{
    if (name == "dimensions")
        static_cast<GXLabelTTF*>(node)->setDimensions(value);
    else
        GXNodeLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

void GXLabelTTFLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                             GXBReader* reader)
{
    if (name == "ignoreString")
        _ignoreString = value;
    else
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXLabelTTFLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                              const std::string& value, GXBReader* reader)
{
    if (name == "renderingMethod")
        static_cast<GXLabelTTF*>(node)->setRenderingMethod(renderingMethod(value));
    else
        GXNodeLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

// ---- styled label

GXEnhancedLabelTTFLoader* GXEnhancedLabelTTFLoader::create()
{
    return gxKeepIfInitialised(new GXEnhancedLabelTTFLoader(), true);
}
// Has to return the styled type, because the handlers below cast the node to it without a check.
GXNode* GXEnhancedLabelTTFLoader::createGXNode(GXNode*, GXBReader*) { return GXEnhancedLabelTTF::create(); }

void GXEnhancedLabelTTFLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                                     GXBReader* reader)
{
    // minimumFontSize and fontSize are not handled here and reach the table in the base loader.
    if (name == "outlineThickness")
        static_cast<GXEnhancedLabelTTF*>(node)->setOutlineThickness(value);
    else
        GXLabelTTFLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

void GXEnhancedLabelTTFLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                                     GXBReader* reader)
{
    if (name == "allowLineBreaks")
        static_cast<GXEnhancedLabelTTF*>(node)->setAllowLineBreaks(value);
    else
        GXLabelTTFLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXEnhancedLabelTTFLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                      const std::string& value, GXBReader* reader)
{
    // The decode runs as the argument of the setter, so text that fails to decode throws before
    // the label is changed.
    static const GXBPropertySetters<GXEnhancedLabelTTF, std::string> styles{
        {"shadowOffset", [](GXEnhancedLabelTTF& l, const std::string& v) { l.setShadowOffset(GXSize::decode(v)); }},
        {"shadowColor", [](GXEnhancedLabelTTF& l, const std::string& v) { l.setShadowColor(decodeColor4B(v)); }},
        {"outlineColor", [](GXEnhancedLabelTTF& l, const std::string& v) { l.setOutlineColor(decodeColor4B(v)); }}};
    // holds is asked first so that a known name stays here even when its text fails to decode, and
    // only unknown names move on. For localizedStringKey with the value "TITLE", the lookup gets
    // "$TITLE" as its second argument, and the result waits in _pendingText for parseProperties.
    if (styles.holds(name))
        decoded(name, value, [&] { styles.apply(node, name, value); });
    else if (name == "localizedStringKey")
        _pendingText = GXStringPool::sharedInstance()->stdStringForKey(value, "$" + value);
    else
        GXLabelTTFLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

// ---- bitmap-font label

GXLabelBMFontLoader* GXLabelBMFontLoader::create() { return gxKeepIfInitialised(new GXLabelBMFontLoader(), true); }
GXNode* GXLabelBMFontLoader::createGXNode(GXNode*, GXBReader*) { return GXLabelBMFont::create(); }

void GXLabelBMFontLoader::onHandlePropTypeFntFile(GXNode* node, GXNode* parent, const std::string& name,
                                                  const std::string& value, GXBReader* reader)
{
    if (name == "fntFile")
        static_cast<GXLabelBMFont*>(node)->setFntFile(value.c_str());
    else
        GXNodeLoader::onHandlePropTypeFntFile(node, parent, name, value, reader);
}

void GXLabelBMFontLoader::onHandlePropTypeText(GXNode* node, GXNode* parent, const std::string& name,
                                               const std::string& value, GXBReader* reader)
{
    // Written at once, so a layout without this property leaves the text that the label was
    // created with.
    if (name == "string")
        static_cast<GXLabelBMFont*>(node)->setString(value.c_str());
    else
        GXNodeLoader::onHandlePropTypeText(node, parent, name, value, reader);
}

} // namespace extension
} // namespace gx
