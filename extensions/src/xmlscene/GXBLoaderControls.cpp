// The property groups of focusable nodes, control buttons and nine-slice
// sprites.

#include "gxext/xmlscene/GXBLoaderNodeFactory.h"

#include "gxext/focus/FocusableObject.h"
#include "gxext/xmlscene/GXBLoaderNames.h"
#include "gxext/layout/GXBInterfaces.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXControlSlider.h"
#include "gxext/controls/GXGenericButton.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXLog.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXString.h"

#include <optional>

namespace gx {
namespace extension {
namespace Properties {

namespace N = PropertyNames;
using NodeFactory::NodeFactoryParameters;

namespace {

std::string lineOf(int line) { return "(line " + std::to_string(line) + ")"; }

// "|1", "|2", "|3" select the normal, highlighted and disabled states.
std::optional<GXControlState> stateOf(const std::string& name, const std::string& one, const std::string& two,
                                      const std::string& three)
{
    // A name outside the three gives no state, so callers use the result both to pick a state and
    // to test whether a record concerns them at all. With the three title names, N::title2()
    // yields Highlighted, while a font name yields nullopt.
    if (name == one)
        return GXControlState::Normal;
    if (name == two)
        return GXControlState::Highlighted;
    if (name == three)
        return GXControlState::Disabled;
    return std::nullopt;
}

// The focus type is matched by its exact spelling, and an unknown word leaves the node's current
// type as it was. The three words are the ones focusGroup writes during extraction, so both lists
// have to change together.
void applyFocusText(FocusableObject& focus, const OneStringProperty& r)
{
    if (r.name == N::focusType()) {
        const std::string& t = r.value.text;
        if (t == "alwaysFocusable")
            focus.setFocusType(FocusableObject::alwaysFocusable);
        else if (t == "neverFocusable")
            focus.setFocusType(FocusableObject::neverFocusable);
        else if (t == "useTouch")
            focus.setFocusType(FocusableObject::useTouch);
    } else if (r.name == N::focusHandlerFlags()) {
        focus.setFocusHandlerFlags(focusHandlerFlagsFromText(r.value.text));
    }
}

// A missing image sets nothing: the button is never handed an absent frame.
void applyBackgroundFrame(GXControlButton& button, const TwoStringProperty& r, const NodeFactoryParameters& p)
{
    // The name is tested first so that a two-string record meant for another group returns quietly
    // and never reaches the error log below.
    auto state = stateOf(r.name, N::backgroundSpriteFrame1(), N::backgroundSpriteFrame2(), N::backgroundSpriteFrame3());
    if (!state)
        return;
    // Loading an image needs both helpers, so lacking either ends here with an error. An image
    // that merely fails to load is logged at debug level further down.
    if (!p.fileLoader || !p.textureCache) {
        log(LogSeverity::error, "",
            "Trying to load the sprite '" + r.second.text + "' but file loader or texture cache is not set" +
                lineOf(r.second.line));
        return;
    }
    GXSpriteFrame* frame = getFullTextureSpriteFrame(r.second.text, p.textureCache, p.fileLoader);
    if (!frame) {
        log(LogSeverity::debug, "",
            "Frame " + r.second.text + " cannot be loaded in  GXBLoaderPropertyVisitor " + std::to_string(329) +
                lineOf(r.second.line));
        return;
    }
    button.setBackgroundSpriteFrameForState(frame, *state);
}

void applyButtonText(GXControlButton& button, const OneStringProperty& r)
{
    // Font names are tried only when the record is not a title. A record matching neither set is
    // dropped, which lets the caller pass in one-string records unfiltered.
    if (auto state = stateOf(r.name, N::title1(), N::title2(), N::title3()))
        button.setTitleForState(GXString::create(r.value.text), *state);
    else if (auto ttf = stateOf(r.name, N::titleTTF1(), N::titleTTF2(), N::titleTTF3()))
        button.setTitleTTFForState(r.value.text.c_str(), *ttf);
}

// Sorts each record by its variant type and then by its name, because the same list also went
// through applyNodeClass and may hold records that are not the button's. Both must match: a title
// colour stored as anything but three integers has no effect. Records act in list order, so of two
// with the same name the later one is the last handed to the button.
void applyControlButtonGroup(GXControlButton& button, const PropertyList& list, const NodeFactoryParameters& p)
{
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            applyButtonText(button, *r);
        } else if (const auto* r = std::get_if<ThreeIntProperty>(&record)) {
            // Each channel keeps its low eight bits instead of being clamped: 255 stays 255, but
            // 256 becomes 0, 300 becomes 44 and -1 becomes 255.
            if (auto state = stateOf(r->name, N::titleColor1(), N::titleColor2(), N::titleColor3()))
                button.setTitleColorForState({static_cast<unsigned char>(r->red.value & 0xFF),
                                              static_cast<unsigned char>(r->green.value & 0xFF),
                                              static_cast<unsigned char>(r->blue.value & 0xFF)},
                                             *state);
        } else if (const auto* r = std::get_if<TwoStringProperty>(&record)) {
            applyBackgroundFrame(button, *r, p);
        } else if (const auto* r = std::get_if<TwoFloatOneIntProperty>(&record)) {
            // Only the two numbers are used. The record's integer is not read here, and
            // controlButtonGroup writes it as 0.
            if (r->name == N::preferedSize())
                button.setPreferredSize(GXSize(r->x.value, r->y.value));
        }
    }
}

// Holds what applyScale9Group finds until the whole list has been read, so insets, frame and size
// may come in any order. An empty optional means the record was absent, which differs from an
// inset given as 0.
struct Scale9Kept {
    std::optional<float> left, top, right, bottom;
    std::string frame;
    std::optional<GXSize> preferred;
};

void finishScale9Properties(GXScale9Sprite& sprite, const Scale9Kept& kept, const NodeFactoryParameters& p)
{
    // A single given inset sets all four, the missing ones to 0: with only a left inset of 12 the
    // sprite gets 12, 0, 0, 0. With none given, the sprite's insets are not touched.
    if (kept.left || kept.top || kept.right || kept.bottom) {
        sprite.setInsetLeft(kept.left.value_or(0));
        sprite.setInsetTop(kept.top.value_or(0));
        sprite.setInsetRight(kept.right.value_or(0));
        sprite.setInsetBottom(kept.bottom.value_or(0));
    }
    if (kept.frame.empty())
        return;
    // Without a texture cache no lookup is tried, and the null frame leads to the debug message
    // below.
    GXSpriteFrame* frame =
        p.textureCache ? getFullTextureSpriteFrame(kept.frame, p.textureCache, p.fileLoader) : nullptr;
    if (frame) {
        sprite.setDisplayFrame(frame);
        // A first frame sizes the sprite to its image; the size the scene asked for wins.
        if (kept.preferred)
            sprite.setPreferredSize(*kept.preferred);
    } else
        log(LogSeverity::debug, "",
            "Frame " + kept.frame + " cannot be loaded in  GXBLoaderPropertyVisitor " + std::to_string(1200));
}

// Nothing happens without a text, a resolver, an owner or a resolved handler.
void applySelector(GXControl& control, const OneStringProperty& r, const NodeFactoryParameters& p)
{
    // The event has no initial value. Each branch must either assign it or return, so a new event
    // name needs a branch of its own before the final else.
    GXControlEvent event;
    if (r.name == N::selectorOnClick())
        event = GXControlEvent::TouchUpInside;
    else if (r.name == N::selectorOnDown())
        event = GXControlEvent::TouchDown;
    else
        return;
    if (r.value.text.empty() || !p.selectorResolver || !p.owner)
        return;
    // The owner is both the object the name is resolved against and the target of the call. Click
    // and down records each add their own handler, so one button can carry both.
    if (SEL_GXControlHandler handler = p.selectorResolver->resolveControlSelector(p.owner, r.value.text.c_str()))
        control.addTarget(p.owner, handler, event);
}

void applyGenericButtonGroup(GXGenericButton& button, const PropertyList& list, const NodeFactoryParameters& p)
{
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneBoolProperty>(&record)) {
            if (r->name == N::isHighlightedOnRollover())
                button.setHighlightedOnRollover(r->value.value);
        } else if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            applySelector(button, *r, p);
        }
    }
}

void applySliderGroup(GXControlSlider& slider, const PropertyList& list)
{
    // Limits reach the slider in list order, one setter call per record; nothing here compares the
    // minimum with the maximum.
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneFloatProperty>(&record)) {
            if (r->name == N::minimumValue())
                slider.setMinimumValue(r->value.value);
            else if (r->name == N::maximumValue())
                slider.setMaximumValue(r->value.value);
        } else if (const auto* r = std::get_if<OneBoolProperty>(&record)) {
            if (r->name == N::isVertical())
                slider.setVertical(r->value.value);
            else if (r->name == N::adjustSlideInsetsToFitThumbInsideBounds())
                slider.setAdjustSlideInsetsToFitThumbInsideBounds(r->value.value);
        }
    }
}

} // namespace

// Common node properties go first, then focus, then the button's own, and the visitor from
// applyNodeClass is passed back unchanged. The static_cast is not checked at run time, so the node
// must really be a GXGenericButton.
NodeVisitor applyGenericButtonClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeClass(node, list, p);
    applyFocusGroup(node, list);
    applyGenericButtonGroup(static_cast<GXGenericButton&>(node), list, p);
    return v;
}

NodeVisitor applySliderClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    // Unlike the generic button, a slider gets no focus group here. The node must be a
    // GXControlSlider for the cast that follows.
    NodeVisitor v = applyNodeClass(node, list, p);
    applySliderGroup(static_cast<GXControlSlider&>(node), list);
    return v;
}

void applyFocusGroup(GXNode& node, const PropertyList& list)
{
    // Focus is a separate interface that a GXNode may or may not implement, hence the run-time
    // test. Any other node leaves unchanged.
    auto* focus = dynamic_cast<FocusableObject*>(&node);
    if (!focus)
        return;
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<OneIntProperty>(&record)) {
            if (r->name == N::firstFocusOrder())
                focus->setFirstFocusOrder(r->value.value);
        } else if (const auto* r = std::get_if<OneStringProperty>(&record)) {
            applyFocusText(*focus, *r);
        }
    }
}

NodeVisitor applyControlButtonClass(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    NodeVisitor v = applyNodeClass(node, list, p);
    applyControlButtonGroup(static_cast<GXControlButton&>(node), list, p);
    return v;
}

void applyScale9Group(GXNode& node, const PropertyList& list, const NodeFactoryParameters& p)
{
    auto& sprite = static_cast<GXScale9Sprite&>(node);
    Scale9Kept kept;
    for (const PropertyVariant& record : list) {
        if (const auto* r = std::get_if<TwoStringProperty>(&record)) {
            // Either name supplies the frame, and the later record wins if both occur. Only the
            // second string is kept.
            if (r->name == N::spriteFrame() || r->name == N::displayFrame())
                kept.frame = r->second.text;
        } else if (const auto* r = std::get_if<OneFloatProperty>(&record)) {
            if (r->name == N::insetLeft())
                kept.left = r->value.value;
            else if (r->name == N::insetTop())
                kept.top = r->value.value;
            else if (r->name == N::insetRight())
                kept.right = r->value.value;
            else if (r->name == N::insetBottom())
                kept.bottom = r->value.value;
        } else if (const auto* r = std::get_if<TwoFloatOneIntProperty>(&record)) {
            if (r->name == N::preferedSize()) {
                // The size is set at once, so it holds even when no frame is named, and kept
                // because finishScale9Properties has to set it again after a frame.
                kept.preferred = GXSize(r->x.value, r->y.value);
                sprite.setPreferredSize(*kept.preferred);
            }
        }
    }
    finishScale9Properties(sprite, kept, p);
}

} // namespace Properties
} // namespace extension
} // namespace gx
