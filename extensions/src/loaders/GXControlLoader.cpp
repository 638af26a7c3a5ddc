#include "gxext/loaders/GXControlLoader.h"

#include "gxext/controls/GXControlButton.h"
#include "gxext/layout/GXBPropertySetters.h"
#include "gxext/controls/GXControlSlider.h"

#include "gx/GXLog.h"
#include "gx/GXString.h"

namespace gx {
namespace extension {

// ---- control base

void GXControlLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                            GXBReader* reader)
{
    static const GXBPropertySetters<GXControl, bool> setters{{"enabled", &GXControl::setEnabled},
                                                             {"selected", &GXControl::setSelected}};
    if (!setters.apply(node, name, value))
        GXNodeLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXControlLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                              GXBReader* reader)
{
    if (!FocusableObject::parseFirstFocusOrderProperty(node, name, value))
        GXNodeLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
}

void GXControlLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                             const std::string& value, GXBReader* reader)
{
    auto* control = static_cast<GXControl*>(node);
    if (name == "tooltipText")
        control->setTooltipText(value);
    else if (name == "tooltipLocalizedStringKey")
        control->setTooltipLocalizedStringKey(value);
    else if (!FocusableObject::parseFocusTypeProperty(node, name, value))
        GXNodeLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

void GXControlLoader::onHandlePropTypeBlockGXControl(GXNode* node, GXNode* parent, const std::string& name,
                                                     GXBControlCallback* value, GXBReader* reader)
{
    if (name != "gxControl") {
        GXNodeLoader::onHandlePropTypeBlockGXControl(node, parent, name, value, reader);
        return;
    }
    if (value)
        static_cast<GXControl*>(node)->addTarget(value->target, value->handler,
                                                 static_cast<GXControlEvent>(value->controlEvents));
}

// ---- button

GXControlButtonLoader* GXControlButtonLoader::create()
{
    return gxKeepIfInitialised(new GXControlButtonLoader(), true);
}

GXNode* GXControlButtonLoader::createGXNode(GXNode*, GXBReader*) { return GXControlButton::create(); }

bool GXControlButtonLoader::splitStateName(const std::string& name, std::string& base, GXControlState& state)
{
    if (name.size() < 3 || name[name.size() - 2] != '|')
        return false;
    switch (name.back()) {
    case '1':
        state = GXControlState::Normal;
        break;
    case '2':
        state = GXControlState::Highlighted;
        break;
    case '3':
        state = GXControlState::Disabled;
        break;
    default:
        return false;
    }
    base = name.substr(0, name.size() - 2);
    return true;
}

void GXControlButtonLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                                  GXBReader* reader)
{
    if (name == "zoomOnTouchDown")
        static_cast<GXControlButton*>(node)->setZoomOnTouchDown(value);
    else
        GXControlLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXControlButtonLoader::onHandlePropTypePoint(GXNode* node, GXNode* parent, const std::string& name, GXPoint value,
                                                  GXBReader* reader)
{
    if (name == "labelAnchorPoint")
        static_cast<GXControlButton*>(node)->setLabelAnchorPoint(value);
    else
        GXControlLoader::onHandlePropTypePoint(node, parent, name, value, reader);
}

void GXControlButtonLoader::onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                                                 GXBReader* reader)
{
    if (name == "preferedSize")
        static_cast<GXControlButton*>(node)->setPreferredSize(value);
    else
        GXControlLoader::onHandlePropTypeSize(node, parent, name, value, reader);
}

void GXControlButtonLoader::onHandlePropTypeFloatScale(GXNode* node, GXNode* parent, const std::string& name,
                                                       float value, GXBReader* reader)
{
    std::string base;
    GXControlState state;
    if (splitStateName(name, base, state) && base == "titleTTFSize")
        static_cast<GXControlButton*>(node)->setTitleTTFSizeForState(value, state);
    else
        GXControlLoader::onHandlePropTypeFloatScale(node, parent, name, value, reader);
}

void GXControlButtonLoader::onHandlePropTypeFontTTF(GXNode* node, GXNode* parent, const std::string& name,
                                                    const std::string& value, GXBReader* reader)
{
    std::string base;
    GXControlState state;
    if (splitStateName(name, base, state) && base == "titleTTF")
        static_cast<GXControlButton*>(node)->setTitleTTFForState(value.c_str(), state);
    else
        GXControlLoader::onHandlePropTypeFontTTF(node, parent, name, value, reader);
}

void GXControlButtonLoader::onHandlePropTypeColor3(GXNode* node, GXNode* parent, const std::string& name,
                                                   gxColor3B value, GXBReader* reader)
{
    std::string base;
    GXControlState state;
    if (splitStateName(name, base, state) && base == "titleColor")
        static_cast<GXControlButton*>(node)->setTitleColorForState(value, state);
    else
        GXControlLoader::onHandlePropTypeColor3(node, parent, name, value, reader);
}

void GXControlButtonLoader::onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name,
                                                        GXSpriteFrame* value, GXBReader* reader)
{
    std::string base;
    GXControlState state;
    if (!splitStateName(name, base, state) || base != "backgroundSpriteFrame") {
        GXControlLoader::onHandlePropTypeSpriteFrame(node, parent, name, value, reader);
        return;
    }
    if (value)
        static_cast<GXControlButton*>(node)->setBackgroundSpriteFrameForState(value, state);
    else
        GXLog("Missing sprite frame for '%s'\n", name.c_str());
}

void GXControlButtonLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                   const std::string& value, GXBReader* reader)
{
    std::string base;
    GXControlState state;
    if (splitStateName(name, base, state) && base == "title")
        static_cast<GXControlButton*>(node)->setTitleForState(GXString::create(value), state);
    else
        GXControlLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

// ---- slider

GXControlSliderLoader* GXControlSliderLoader::create()
{
    return gxKeepIfInitialised(new GXControlSliderLoader(), true);
}

GXNode* GXControlSliderLoader::createGXNode(GXNode*, GXBReader*) { return GXControlSlider::create(); }

void GXControlSliderLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                                  GXBReader* reader)
{
    static const GXBPropertySetters<GXControlSlider, bool> setters{
        {"isVertical", &GXControlSlider::setVertical},
        {"adjustSlideInsetsToFitThumbInsideBounds", &GXControlSlider::setAdjustSlideInsetsToFitThumbInsideBounds}};
    if (!setters.apply(node, name, value))
        GXControlLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXControlSliderLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                                                  GXBReader* reader)
{
    static const GXBPropertySetters<GXControlSlider, float> setters{
        {"minimumValue", &GXControlSlider::setMinimumValue}, {"maximumValue", &GXControlSlider::setMaximumValue}};
    if (!setters.apply(node, name, value))
        GXControlLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
}

} // namespace extension
} // namespace gx
