/*
 * Turns a live node back into the property records a scene element is made of, the reverse of
 * loading. A table maps each class name to a function built by walk, which runs a fixed series of
 * groups over the node. Most groups compare the node with a default value or a freshly made object
 * and pass what differs to the write functions, which append a record to the element. If a
 * reference list is given, a new record takes its id, line and source from the reference record of
 * the same name and kind, while the value comes from the node. The table is shared by the whole
 * process and can be extended with registerExtractionFunction.
 */
#include "gxext/xmlscene/GXBLoaderExtraction.h"

#include "gxext/focus/FocusableObject.h"
#include "gxext/xmlscene/GXBLoaderNames.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXControlSlider.h"
#include "gxext/controls/GXEnhancedControlButton.h"
#include "gxext/controls/GXGenericButton.h"
#include "gxext/controls/GXScale9Sprite.h"
#include "gxext/scroll/GXScrollView.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"

#include "VRN/StringUtils.h"

#include "gx/GXDictionary.h"
#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXFileUtils.h"
#include "gx/GXGLProgram.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLayerColor.h"
#include "gx/GXParticleSystemQuad.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTextureCache.h"

#include <algorithm>

namespace gx {
namespace extension {
namespace Properties {
namespace Extraction {

namespace N = PropertyNames;

namespace {

// Pairs a fresh value with the origin of an older one. The source needs only id, line and source
// members, so its value type may differ. With a null source those three fields keep the defaults
// of TypedValue.
template <class T, class From>
TypedValue<T> typed(T value, const From* from)
{
    TypedValue<T> out;
    out.value = value;
    if (from)
        out.id = from->id, out.line = from->line, out.source = from->source;
    return out;
}

// Does for strings what typed does for numbers and flags: the text is new, and only id, line and
// source come from the older value.
PropertyValue text(const std::string& value, const PropertyValue* from)
{
    PropertyValue out;
    out.text = value;
    if (from)
        out.id = from->id, out.line = from->line, out.source = from->source;
    return out;
}

// Finds the earlier record by name and kind. A missing list and a missing record both give an
// empty optional, so callers need one test. The result is a copy in the caller's local variable;
// pointers into it are good only until that write function returns, which suffices because typed
// and text copy the fields out.
template <class K>
std::optional<K> reference(const std::string& name, const PropertyList* ref)
{
    return ref ? findPropertyOfKind<K>(name, *ref) : std::nullopt;
}

template <class K>
void append(GXBNodeElement& e, K record, bool strategy)
{
    (strategy ? e.strategyProperties : e.properties).emplace_back(std::move(record));
}

template <class T>
const T* opt(const std::optional<T>& o)
{
    return o ? &*o : nullptr;
}

} // namespace

void writeOneBool(const std::string& name, bool value, GXBNodeElement& e, const PropertyList* ref, bool strategy)
{
    auto r = reference<OneBoolProperty>(name, ref);
    append(e, OneBoolProperty{name, typed(value, r ? &r->value : nullptr)}, strategy);
}

void writeOneFloat(const std::string& name, float value, GXBNodeElement& e, const PropertyList* ref, bool strategy)
{
    auto r = reference<OneFloatProperty>(name, ref);
    append(e, OneFloatProperty{name, typed(value, r ? &r->value : nullptr)}, strategy);
}

void writeOneInt(const std::string& name, int value, GXBNodeElement& e, const PropertyList* ref, bool strategy)
{
    auto r = reference<OneIntProperty>(name, ref);
    append(e, OneIntProperty{name, typed(value, r ? &r->value : nullptr)}, strategy);
}

void writeOneString(const std::string& name, const std::string& value, GXBNodeElement& e, const PropertyList* ref,
                    bool strategy)
{
    auto r = reference<OneStringProperty>(name, ref);
    append(e, OneStringProperty{name, text(value, r ? &r->value : nullptr)}, strategy);
}

void writeStringFloat(const std::string& name, const std::string& unit, float value, GXBNodeElement& e,
                      const PropertyList* ref, bool strategy)
{
    // Unit and number keep separate origins, so each part points back to its own place in the
    // source.
    auto r = reference<StringFloatProperty>(name, ref);
    append(e, StringFloatProperty{name, text(unit, r ? &r->unit : nullptr), typed(value, r ? &r->value : nullptr)},
           strategy);
}

void writeThreeInt(const std::string& name, int red, int green, int blue, GXBNodeElement& e, const PropertyList* ref,
                   bool strategy)
{
    // The lookup is by kind as well as name: a colour stored in the reference as another kind of
    // record is not found, and the three channels are then written without an origin.
    auto r = reference<ThreeIntProperty>(name, ref);
    append(e,
           ThreeIntProperty{name, typed(red, r ? &r->red : nullptr), typed(green, r ? &r->green : nullptr),
                            typed(blue, r ? &r->blue : nullptr)},
           strategy);
}

void writeTwoFloatOneInt(const std::string& name, float x, float y, int type, GXBNodeElement& e,
                         const PropertyList* ref, bool strategy)
{
    // All three parts, including the type that qualifies x and y, are traced back individually.
    auto r = reference<TwoFloatOneIntProperty>(name, ref);
    append(e,
           TwoFloatOneIntProperty{name, typed(x, r ? &r->x : nullptr), typed(y, r ? &r->y : nullptr),
                                  typed(type, r ? &r->type : nullptr)},
           strategy);
}

void writeTwoFloat(const std::string& name, float first, float second, GXBNodeElement& e, const PropertyList* ref,
                   bool strategy)
{
    auto r = reference<TwoFloatProperty>(name, ref);
    append(e, TwoFloatProperty{name, typed(first, r ? &r->first : nullptr), typed(second, r ? &r->second : nullptr)},
           strategy);
}

void writeTwoBool(const std::string& name, bool first, bool second, GXBNodeElement& e, const PropertyList* ref,
                  bool strategy)
{
    auto r = reference<TwoBoolProperty>(name, ref);
    append(e, TwoBoolProperty{name, typed(first, r ? &r->first : nullptr), typed(second, r ? &r->second : nullptr)},
           strategy);
}

void writeTwoInt(const std::string& name, int first, int second, GXBNodeElement& e, const PropertyList* ref,
                 bool strategy)
{
    auto r = reference<TwoIntProperty>(name, ref);
    append(e, TwoIntProperty{name, typed(first, r ? &r->first : nullptr), typed(second, r ? &r->second : nullptr)},
           strategy);
}

void writeTwoString(const std::string& name, const std::string& first, const std::string& second, GXBNodeElement& e,
                    const PropertyList* ref, bool strategy)
{
    // An empty string is written like any other; callers that want no record for it must test
    // before calling.
    auto r = reference<TwoStringProperty>(name, ref);
    append(e, TwoStringProperty{name, text(first, r ? &r->first : nullptr), text(second, r ? &r->second : nullptr)},
           strategy);
}

namespace {

// Bundles the arguments every group needs. It holds references only, so it must not outlive the
// extraction call that built it. A null ref() is valid and means records are written without an
// origin.
struct Walk {
    GXBNodeElement& e;
    const NodePropertiesParameters& p;
    const PropertyList* ref() const { return p.reference; }
};

// Gives callers an object even when no resources were passed, so groups can test single caches
// without testing p.resources first. The fallback is one shared constant.
const ExtractionResources& resources(const NodePropertiesParameters& p)
{
    static const ExtractionResources none;
    return p.resources ? *p.resources : none;
}

// Makes a cache key fit for a scene document: relative to the default path when file utilities are
// given, otherwise the bare file name. Separators are unified last, so a relative path of
// ui\icons\a.png becomes ui/icons/a.png. An empty key returns early and stays empty, which callers
// read as no key.
std::string fileKey(std::string key, GXFileUtils* files)
{
    if (key.empty())
        return key;
    key = files ? files->getRelativeFileNameAndPathFromDefaultPath(key) : VRN::StringUtils::baseName(key);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

// Node group, slots 13 down to 0, against a plain GXNode.
void nodeGroup(GXNode& node, const Walk& w)
{
    GXNode d;
    const PositionAttributes &pa = node.getPositionAttributes(), &pd = d.getPositionAttributes();
    // The type counts as much as the numbers: the same x and y under another type is a different
    // position and is recorded. Floats are compared exactly here and below, so the slightest
    // difference produces a record.
    if (pa.value.x != pd.value.x || pa.value.y != pd.value.y || pa.type != pd.type)
        writeTwoFloatOneInt(N::position(), pa.value.x, pa.value.y, pa.type, w.e, w.ref(), false);
    const SizeAttributes &sa = node.getContentSizeAttributes(), &sd = d.getContentSizeAttributes();
    if (sa.value.width != sd.value.width || sa.value.height != sd.value.height || sa.type != sd.type)
        writeTwoFloatOneInt(N::contentSize(), sa.value.width, sa.value.height, sa.type, w.e, w.ref(), false);
    // A node fitted to its parent records no scale of its own; the fit setting has its own record
    // further down.
    if (!node.fitInParent() && (node.getScaleX() != d.getScaleX() || node.getScaleY() != d.getScaleY()))
        writeTwoFloat(N::scale(), node.getScaleX(), node.getScaleY(), w.e, w.ref(), false);
    // Written without a comparison, so an anchor equal to a plain node's is recorded as well.
    writeTwoFloat(N::anchorPoint(), node.getAnchorPoint().x, node.getAnchorPoint().y, w.e, w.ref(), false);
    if (node.getSkewX() != d.getSkewX() || node.getSkewY() != d.getSkewY())
        writeTwoFloat(N::skew(), node.getSkewX(), node.getSkewY(), w.e, w.ref(), false);
    if (node.isIgnoreAnchorPointForPosition() != d.isIgnoreAnchorPointForPosition())
        writeOneBool(N::ignoreAnchorPointForPosition(), node.isIgnoreAnchorPointForPosition(), w.e, w.ref(), false);
    if (node.fitInParent() != d.fitInParent())
        writeOneBool(N::adjustScaleToFitParentSize(), node.fitInParent(), w.e, w.ref(), false);
    // The node's class decides this, not a setting: the record is present and true for focusable
    // nodes and absent for others.
    if (dynamic_cast<FocusableObject*>(&node))
        writeOneBool(N::setFocusable(), true, w.e, w.ref(), false);
    if (node.centerInParent() != d.centerInParent())
        writeOneBool(N::centerInParent(), node.centerInParent(), w.e, w.ref(), false);
    if (node.isVisible() != d.isVisible())
        writeOneBool(N::isVisible(), node.isVisible(), w.e, w.ref(), false);
    if (node.getTag() != d.getTag())
        writeOneInt(N::tag(), node.getTag(), w.e, w.ref(), false);
    if (node.getZOrder() != d.getZOrder())
        writeOneInt(N::zOrder(), node.getZOrder(), w.e, w.ref(), false);
    if (node.getRotation() != d.getRotation())
        writeStringFloat(N::rotation(), "Degrees", node.getRotation(), w.e, w.ref(), false);
}

// Compared with what the class's create gives, so reloading restores the value.
void colourGroupAgainst(GXNode& node, const Walk& w, gxColor3B created, unsigned char createdOpacity)
{
    // Not every node has colour and opacity, so one without the interface records nothing.
    auto* rgba = dynamic_cast<GXRGBAProtocol*>(&node);
    if (!rgba)
        return;
    // The cascade flags are recorded only when on; one that is off leaves no record.
    if (rgba->isCascadeOpacityEnabled())
        writeOneBool(N::cascadedOpacity(), true, w.e, w.ref(), false);
    if (rgba->isCascadeColorEnabled())
        writeOneBool(N::cascadedColor(), true, w.e, w.ref(), false);
    // The caller supplies the baseline. An opacity of 255 gives no record for a sprite, whose
    // baseline is 255, but does for a colour layer, whose baseline is 0.
    if (rgba->getOpacity() != createdOpacity)
        writeOneInt(N::opacity(), rgba->getOpacity(), w.e, w.ref(), false);
    const gxColor3B c = rgba->getColor();
    if (!(c == created))
        writeThreeInt(N::color(), c.r, c.g, c.b, w.e, w.ref(), false);
}

void colourGroup(GXNode& node, const Walk& w) { colourGroupAgainst(node, w, {255, 255, 255}, 255); }

// A created colour layer is transparent black, not white and opaque.
void layerColourGroup(GXNode& node, const Walk& w) { colourGroupAgainst(node, w, {0, 0, 0}, 0); }

// The cast is unchecked, so the node must be a GXLayer. The class table ensures this by its names,
// and extractLayerGroup tests it before calling.
void layerGroup(GXNode& node, const Walk& w)
{
    auto& layer = static_cast<GXLayer&>(node);
    GXLayer d;
    if (layer.isTouchEnabled() != d.isTouchEnabled())
        writeOneBool(N::isTouchEnabled(), layer.isTouchEnabled(), w.e, w.ref(), false);
    if (layer.isAccelerometerEnabled() != d.isAccelerometerEnabled())
        writeOneBool(N::isAccelerometerEnabled(), layer.isAccelerometerEnabled(), w.e, w.ref(), false);
    if (layer.getTouchMode() != d.getTouchMode())
        writeOneInt(N::touchMode(), layer.getTouchMode(), w.e, w.ref(), false);
}

// Only for GXLayerColor, as the cast requires; labels compare their blend function in labelGroup.
void blendGroup(GXNode& node, const Walk& w)
{
    GXLayerColor d;
    const gxBlendFunc b = static_cast<GXLayerColor&>(node).getBlendFunc(), db = d.getBlendFunc();
    if (!(b == db))
        writeTwoInt(N::blendFunc(), int(b.src), int(b.dst), w.e, w.ref(), false);
}

void spriteGroup(GXNode& node, const Walk& w)
{
    auto& sprite = static_cast<GXSprite&>(node);
    GXSprite d;
    const ExtractionResources& res = resources(w.p);
    // Two keys describe the image: the frame's name in the sprite frame cache and its texture's
    // name in the texture cache. Each stays empty if its cache is not supplied, and the record is
    // written when at least one is known.
    if (GXSpriteFrame* frame = sprite.displayFrame()) {
        std::string first = res.spriteFrameCache
                                ? fileKey(res.spriteFrameCache->keyForSpriteFrame(frame), res.fileUtils)
                                : std::string();
        GXTexture2D* texture = frame->getTexture();
        std::string second = res.textureCache && texture
                                 ? fileKey(res.textureCache->keyForTexture(texture), res.fileUtils)
                                 : std::string();
        if (!first.empty() || !second.empty())
            writeTwoString(N::displayFrame(), first, second, w.e, w.ref(), false);
    }
    // Both flags go into one record, so flipping a single axis also writes the state of the other.
    if (sprite.isFlipX() != d.isFlipX() || sprite.isFlipY() != d.isFlipY()) {
        TwoBoolProperty flip;
        flip.name = N::flip();
        flip.first.value = sprite.isFlipX();
        flip.second.value = sprite.isFlipY();
        w.e.properties.emplace_back(flip);
    }
    // Written for any sprite with a texture, one flag per axis, without comparing against a
    // default.
    if (GXTexture2D* texture = sprite.getTexture())
        writeTwoBool(N::textureRepeat(), texture->getTexParameters().wrapS == 10497,
                     texture->getTexParameters().wrapT == 10497, w.e, w.ref(), false);
    // The program is recorded by name, which only the shader cache can supply; without that cache
    // the record is left out.
    if (sprite.getShaderProgram() && res.shaderCache)
        writeOneString(N::shaderName(), res.shaderCache->keyForProgram(sprite.getShaderProgram()), w.e, w.ref(), false);
}

void labelGroup(GXNode& node, const Walk& w)
{
    auto& label = static_cast<GXLabelTTF&>(node);
    GXLabelTTF d;
    if (label.getFontSize() != d.getFontSize())
        writeOneFloat(N::fontSize(), label.getFontSize(), w.e, w.ref(), false);
    if (label.getFontName() != d.getFontName())
        writeOneString(N::fontName(), label.getFontName(), w.e, w.ref(), false);
    // Wrapping one side in std::string makes this compare characters; two plain C strings would be
    // compared by address.
    if (std::string(label.getString()) != d.getString())
        writeOneString(N::string(), label.getString(), w.e, w.ref(), false);
    // Both alignments are written even at their defaults, unlike the font and text above.
    writeOneInt(N::horizontalAlignment(), label.getHorizontalAlignment(), w.e, w.ref(), false);
    writeOneInt(N::verticalAlignment(), label.getVerticalAlignment(), w.e, w.ref(), false);
    if (!(label.getBlendFunc() == d.getBlendFunc()))
        writeTwoInt(N::blendFunc(), int(label.getBlendFunc().src), int(label.getBlendFunc().dst), w.e, w.ref(), false);
    // Slot 1 ("enableTextAutomaticScale"): the engine's labels have no such switch.
    const GXSize& dim = label.getDimensions();
    // Width or height must differ for a record, which then carries the size type along with them.
    if (dim.width != d.getDimensions().width || dim.height != d.getDimensions().height)
        writeTwoFloatOneInt(N::dimensions(), dim.width, dim.height, label.getDimensionsSizeType(), w.e, w.ref(), false);
}

// Runs after labelGroup in the table and adds only what the enhanced label has on top. The key and
// the outline colour are written without a comparison.
void enhancedLabelGroup(GXNode& node, const Walk& w)
{
    auto& label = static_cast<GXEnhancedLabelTTF&>(node);
    GXEnhancedLabelTTF d;
    if (label.getOutlineThickness() != d.getOutlineThickness())
        writeOneFloat(N::outlineThickness(), label.getOutlineThickness(), w.e, w.ref(), false);
    writeOneString(N::localizedStringKey(), label.getLocalizedStringKey(), w.e, w.ref(), false);
    const gxColor4B o = label.getOutlineColor();
    // The colour is stored as text, in the order red, green, blue, alpha: 255, 128, 0 and 64
    // become "255, 128, 0, 64".
    writeOneString(N::outlineColor(),
                   std::to_string(o.r) + ", " + std::to_string(o.g) + ", " + std::to_string(o.b) + ", " +
                       std::to_string(o.a),
                   w.e, w.ref(), false);
    // Slot 0 ("allowLineBreaks"): the engine's labels have no such switch.
}

// No default system is built for comparison, so these values are written every time. Life and the
// two sizes are stored as pairs of base value and variance, while posVar holds x and y.
void particlesGroup(GXNode& node, const Walk& w)
{
    auto& s = static_cast<GXParticleSystemQuad&>(node);
    writeOneInt(N::emitterMode(), s.getEmitterMode(), w.e, w.ref(), false);
    writeOneInt(N::totalParticles(), static_cast<int>(s.getTotalParticles()), w.e, w.ref(), false);
    writeTwoFloat(N::posVar(), s.getPosVar().x, s.getPosVar().y, w.e, w.ref(), false);
    writeTwoFloat(N::life(), s.getLife(), s.getLifeVar(), w.e, w.ref(), false);
    writeTwoFloat(N::startSize(), s.getStartSize(), s.getStartSizeVar(), w.e, w.ref(), false);
    writeTwoFloat(N::endSize(), s.getEndSize(), s.getEndSizeVar(), w.e, w.ref(), false);
    writeOneFloat(N::emissionRate(), s.getEmissionRate(), w.e, w.ref(), false);
    writeOneFloat(N::duration(), s.getDuration(), w.e, w.ref(), false);
    const ExtractionResources& res = resources(w.p);
    std::string key = res.textureCache && s.getTexture()
                          ? fileKey(res.textureCache->keyForTexture(s.getTexture()), res.fileUtils)
                          : std::string();
    // The texture is left out when there is none, when no texture cache is supplied, or when its
    // key comes back empty.
    if (!key.empty())
        writeOneString(N::texture(), key, w.e, w.ref(), false);
}

// Names the document a nested scene came from. The reference record is preferred and its text used
// whole; otherwise the file name kept with the node is cut to its base name. If neither gives a
// name, no record is written.
void subFileGroup(GXNode& node, const Walk& w)
{
    std::string file;
    if (auto r = reference<OneStringProperty>(N::gxbFile(), w.p.reference))
        file = r->value.text;
    else if (const GXBNodeElement* kept = NodeFactory::keptElementDescription(node))
        file = VRN::StringUtils::baseName(kept->fileName);
    if (!file.empty())
        writeOneString(N::gxbFile(), file, w.e, w.ref(), false);
}

void focusGroup(GXNode& node, const Walk& w)
{
    auto* focus = dynamic_cast<FocusableObject*>(&node);
    if (!focus)
        return;
    writeOneInt(N::firstFocusOrder(), focus->getFirstFocusOrder(), w.e, w.ref(), false);
    // The array is indexed by the numeric focus type, so its order must follow the enum's. The
    // bounds test below keeps an unexpected number from reading outside it.
    static const char* const types[] = {"alwaysFocusable", "neverFocusable", "useTouch"};
    const int type = focus->getFocusType();
    writeOneString(N::focusType(), type >= 0 && type <= 2 ? types[type] : "", w.e, w.ref(), false);
    const std::string flags = FocusableObject::focusHandlerFlagsToString(focus->getFocusHandlerFlags());
    // An empty set of flags is spelled "None" by the conversion and leaves no record, whereas
    // order and type are written every time.
    if (flags != "None")
        writeOneString(N::focusHandlerFlags(), flags, w.e, w.ref(), false);
}

// Looks in the title table under exactly this state, so a state without an entry of its own writes
// nothing. The dynamic_cast also passes over an entry that is not a GXString.
void buttonTitle(GXControlButton& b, GXControlState state, const std::string& name, const Walk& w)
{
    GXDictionary* titles = b.getTitleDispatchTable();
    auto* title = titles ? dynamic_cast<GXString*>(titles->objectForKey(static_cast<int>(state))) : nullptr;
    if (title)
        writeOneString(name, title->getCString(), w.e, w.ref(), false);
}

void buttonTitleColour(GXControlButton& b, GXControlState state, const std::string& name, const Walk& w)
{
    const gxColor3B c = b.getTitleColorForState(state);
    // White is the baseline: 255, 255, 255 leaves no record, while 255, 0, 0 is written as it is.
    if (!(c == gxColor3B{255, 255, 255}))
        writeThreeInt(name, c.r, c.g, c.b, w.e, w.ref(), false);
}

void buttonFont(GXControlButton& b, GXControlState state, const std::string& name, const Walk& w)
{
    const std::string font = b.getTitleTTFForState(state);
    if (!font.empty())
        writeOneString(name, font, w.e, w.ref(), false);
}

// The numbered names must pair with the states as in stateOf on the loading side: 1 is Normal, 2
// Highlighted, 3 Disabled. A mismatch would move a title or colour to another state after a
// reload. The order of calls is the order of the records.
void controlButtonGroup(GXNode& node, const Walk& w)
{
    auto& b = static_cast<GXControlButton&>(node);
    using S = GXControlState;
    buttonTitleColour(b, S::Disabled, N::titleColor3(), w);
    buttonTitleColour(b, S::Highlighted, N::titleColor2(), w);
    buttonTitleColour(b, S::Normal, N::titleColor1(), w);
    // Written in the form loading applies, so the size survives a reload.
    writeTwoFloatOneInt(N::preferedSize(), b.getPreferredSize().width, b.getPreferredSize().height, 0, w.e, w.ref(),
                        false);
    buttonTitle(b, S::Normal, N::title1(), w);
    buttonTitle(b, S::Highlighted, N::title2(), w);
    buttonTitle(b, S::Disabled, N::title3(), w);
    buttonFont(b, S::Highlighted, N::titleTTF2(), w);
    buttonFont(b, S::Disabled, N::titleTTF3(), w);
    buttonFont(b, S::Normal, N::titleTTF1(), w);
}

// The baseline is a button from create, so only a setting that differs from a new button is
// recorded. If none can be made, the group writes nothing.
void genericButtonGroup(GXNode& node, const Walk& w)
{
    auto* d = GXGenericButton::create();
    const bool on = static_cast<GXGenericButton&>(node).isHighlightedOnRollover();
    if (d && on != d->isHighlightedOnRollover())
        writeOneBool(N::isHighlightedOnRollover(), on, w.e, w.ref(), false);
}

void sliderGroup(GXNode& node, const Walk& w)
{
    auto& s = static_cast<GXControlSlider&>(node);
    // All four settings are measured against this one new slider, and without it the whole group
    // is skipped.
    GXControlSlider* d = GXControlSlider::create();
    if (!d)
        return;
    if (s.getMinimumValue() != d->getMinimumValue())
        writeOneFloat(N::minimumValue(), s.getMinimumValue(), w.e, w.ref(), false);
    if (s.getMaximumValue() != d->getMaximumValue())
        writeOneFloat(N::maximumValue(), s.getMaximumValue(), w.e, w.ref(), false);
    if (s.isVertical() != d->isVertical())
        writeOneBool(N::isVertical(), s.isVertical(), w.e, w.ref(), false);
    if (s.getAdjustSlideInsetsToFitThumbInsideBounds() != d->getAdjustSlideInsetsToFitThumbInsideBounds())
        writeOneBool(N::adjustSlideInsetsToFitThumbInsideBounds(), s.getAdjustSlideInsetsToFitThumbInsideBounds(), w.e,
                     w.ref(), false);
}

// The size is written every time, the insets only when not 0. That loses nothing, since
// finishScale9Properties fills missing insets with 0 once any is present: insets of 12, 0, 0, 0
// write one record and load back the same.
void scale9Group(GXNode& node, const Walk& w)
{
    auto& s = static_cast<GXScale9Sprite&>(node);
    writeTwoFloatOneInt(N::preferedSize(), s.getPreferredSize().width, s.getPreferredSize().height, 0, w.e, w.ref(),
                        false);
    const std::pair<const std::string&, float> insets[] = {{N::insetLeft(), s.getInsetLeft()},
                                                           {N::insetTop(), s.getInsetTop()},
                                                           {N::insetRight(), s.getInsetRight()},
                                                           {N::insetBottom(), s.getInsetBottom()}};
    for (const auto& inset : insets)
        if (inset.second != 0)
            writeOneFloat(inset.first, inset.second, w.e, w.ref(), false);
}

// The container is named by the document it was loaded from, so a reload builds it again.
void scrollViewGroup(GXNode& node, const Walk& w)
{
    auto& view = static_cast<GXScrollView&>(node);
    writeOneBool(N::clipsToBounds(), view.isClippingToBounds(), w.e, w.ref(), false);
    writeOneBool(N::bounces(), view.isBounceable(), w.e, w.ref(), false);
    writeOneInt(N::direction(), view.getDirection(), w.e, w.ref(), false);
    if (GXNode* container = view.getContainer()) {
        // The kept description is what the loader stored about the container. Without one the name
        // is written as an empty string, so the record exists whenever there is a container.
        const GXBNodeElement* kept = NodeFactory::keptElementDescription(*container);
        writeOneString(N::container(), kept ? VRN::StringUtils::baseName(kept->fileName) : std::string(), w.e, w.ref(),
                       false);
        // The size is left out in one case only: a description exists but names no file. It is
        // written both for a container with a file name and for one with no description.
        if (!kept || !kept->fileName.empty())
            writeTwoFloat(N::containerSize(), container->getContentSize().width, container->getContentSize().height,
                          w.e, w.ref(), false);
    }
    writeOneFloat(N::wheelSpeedFactor(), view.getWheelScrollSpeed(), w.e, w.ref(), false);
}

using Group = void (*)(GXNode&, const Walk&);

// Builds the function stored for a class. The group list is captured by value, so it lives as long
// as the function. Groups run in the order given, which fixes the order of the records, and the
// file name of a nested scene comes last.
ExtractionFunction walk(std::vector<Group> groups)
{
    return [groups](GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p) {
        Walk w{e, p};
        for (Group g : groups)
            g(node, w);
        if (p.subFile)
            subFileGroup(node, w);
    };
}

} // namespace

// The table is built on the first call, so code that registers a class during static
// initialisation still finds it ready. Each entry must list only groups whose casts fit the class
// it is filed under, because several of them cast without a check.
static std::map<std::string, ExtractionFunction>& mutableTable()
{
    static std::map<std::string, ExtractionFunction> table = {
        {"GXNode", walk({nodeGroup})},
        {"GXNodeRGBA", walk({nodeGroup, colourGroup})},
        {"GXSprite", walk({nodeGroup, colourGroup, spriteGroup})},
        {"GXLabelTTF", walk({nodeGroup, colourGroup, labelGroup})},
        {"GXEnhancedLabelTTF", walk({nodeGroup, colourGroup, labelGroup, enhancedLabelGroup})},
        {"GXLayer", walk({nodeGroup, layerGroup})},
        {"GXLayerColor", walk({nodeGroup, layerColourGroup, blendGroup, layerGroup})},
        {"GXParticleSystemQuad", walk({nodeGroup, particlesGroup})},
        // The skeleton group records nothing.
        {"SpineNode", walk({nodeGroup})},
        {"GXControlButton", walk({nodeGroup, controlButtonGroup})},
        {"GXScale9Sprite", walk({nodeGroup, colourGroup, scale9Group})},
        {"GXEnhancedControlButton", walk({nodeGroup, controlButtonGroup})},
        {"GXGenericButton", walk({nodeGroup, genericButtonGroup, focusGroup})},
        {"GXControlSlider", walk({nodeGroup, sliderGroup})},
        // The scroll view's own records come before the node's.
        {"GXScrollView", walk({scrollViewGroup, nodeGroup, focusGroup})},
    };
    return table;
}

// A read-only view of the live table, not a copy: classes registered later show up through a
// reference obtained earlier.
const std::map<std::string, ExtractionFunction>& extractionFunctions() { return mutableTable(); }

void registerExtractionFunction(const std::string& className, ExtractionFunction function)
{
    // An existing entry is replaced, not extended. Registering GXSprite again drops its built-in
    // groups, so the new function has to cover them itself, for instance through walkGroups.
    mutableTable()[className] = std::move(function);
}

// This and the next three functions expose single groups in the form walkGroups accepts. They
// write no nested file name, even when p.subFile is set.
void extractNodeGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p) { nodeGroup(node, {e, p}); }
void extractColourGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p)
{
    colourGroup(node, {e, p});
}
void extractLayerGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p)
{
    // layerGroup casts without a check, so the test is made here and a node that is not a layer
    // writes nothing.
    if (dynamic_cast<GXLayer*>(&node))
        layerGroup(node, {e, p});
}
void extractFocusGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p) { focusGroup(node, {e, p}); }

// Does what walk does, but for public functions, so other code can combine the groups above with
// its own. The file name is added once at the end. Pass single groups rather than functions taken
// from the table: those add the file name themselves, and it would be recorded twice.
ExtractionFunction walkGroups(std::vector<ExtractionFunction> groups)
{
    return [groups](GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p) {
        for (const ExtractionFunction& g : groups)
            g(node, e, p);
        if (p.subFile)
            subFileGroup(node, {e, p});
    };
}

} // namespace Extraction
} // namespace Properties
} // namespace extension
} // namespace gx
