/*
 * Turns named layout properties into calls on two kinds of button, the generic one and the
 * enhanced one. Handlers test the name, apply the value and pass names they do not know to the
 * base loader, GXControlLoader or GXControlButtonLoader. Their casts rest on createGXNode of the
 * same loader having made the node. Values take effect at once, except state duplicates, which
 * wait in the loader until finishLoadingNode; that call has to come after the properties and
 * before the loader serves another node.
 */
#include "gxext/loaders/GXForkButtonLoaders.h"

#include "gxext/layout/GXBReader.h"
#include "gxext/controls/GXEnhancedControlButton.h"
#include "gxext/controls/GXGenericButton.h"
#include "gxext/layout/GXBPropertySetters.h"

#include "gx/GXEnhancedLabelTTF.h"
#include "gx/GXLog.h"
#include "gx/GXString.h"
#include "gx/GXStringPool.h"

#include <cstdlib>

namespace gx {
namespace extension {

namespace {
// Prefix of a property name that ends in a state number. Subtracting 1 from sizeof drops the
// closing null and leaves 15 characters.
const char kDuplicateState[] = "duplicateState:";

// Connects an event to a handler that the reader's resolver finds by name on the reader's owner.
// Without a reader, owner, resolver or match, nothing is added.
void registerSelector(GXControl* button, const std::string& selector, GXControlEvent event, GXBReader* reader)
{
    GXObject* owner = reader ? reader->getOwner() : nullptr;
    GXBSelectorResolver* resolver = reader ? reader->getSelectorResolver() : nullptr;
    if (!owner || !resolver)
        return;
    if (SEL_GXControlHandler handler = resolver->resolveControlSelector(owner, selector.c_str()))
        button->addTarget(owner, handler, event);
}

// One bad value costs its property only.
template <typename Apply>
void decoded(const std::string& name, Apply apply)
{
    // Exceptions not derived from std::exception go on to the caller. The lambdas passed in decode
    // before they touch the button, so a failed decode leaves it as it was.
    try {
        apply();
    } catch (const std::exception& e) {
        log(LogSeverity::error, "", "GXEnhancedControlButton " + name + ": " + e.what());
    }
}
} // namespace

// --- generic button -------------------------------------------------------

GXGenericButtonLoader* GXGenericButtonLoader::create()
{
    return gxKeepIfInitialised(new GXGenericButtonLoader(), true);
}

GXNode* GXGenericButtonLoader::createGXNode(GXNode*, GXBReader*) { return GXGenericButton::create(); }

void GXGenericButtonLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                                                  GXBReader* reader)
{
    // The flag entries need lambdas because setButtonFlag takes the flag as well as the value. The
    // animateStateTransition flag is read again in finishLoadingNode to decide whether positions
    // are copied.
    static const GXBPropertySetters<GXGenericButton, bool> setters{
        {"isZoomedOnTouch", [](GXGenericButton& b, bool v) { b.setButtonFlag(GXGenericButton::kZoomOnTouch, v); }},
        {"isHighlightedOnRollover", &GXGenericButton::setHighlightedOnRollover},
        {"animateStateTransition",
         [](GXGenericButton& b, bool v) { b.setButtonFlag(GXGenericButton::kAnimateStateTransitions, v); }}};
    if (!setters.apply(node, name, value))
        GXControlLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXGenericButtonLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                                    GXBReader* reader)
{
    // A name shorter than the prefix compares as different and goes to the base loader.
    if (name.compare(0, sizeof(kDuplicateState) - 1, kDuplicateState) != 0) {
        GXControlLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
        return;
    }
    // The key is the state to fill, the value the state to copy from: "duplicateState:2" with
    // value 0 makes state 2 a copy of state 0. A suffix that does not start with a number gives
    // key 0, and a repeated key overwrites the earlier value.
    _duplicateStates[std::atoi(name.c_str() + sizeof(kDuplicateState) - 1)] = value;
}

void GXGenericButtonLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                   const std::string& value, GXBReader* reader)
{
    auto* button = static_cast<GXGenericButton*>(node);
    if (name == "selectorOnClick")
        registerSelector(button, value, GXControlEvent::TouchUpInside, reader);
    else if (name == "selectorOnDown")
        registerSelector(button, value, GXControlEvent::TouchDown, reader);
    else
        GXControlLoader::onHandlePropTypeString(node, parent, name, value, reader);
}

// Applies the stored duplicates once the state nodes are collected. A library hands out the same
// loader for each node of a class, so both exits empty the map; pairs left behind would be applied
// to the next button.
void GXGenericButtonLoader::finishLoadingNode(GXNode* node)
{
    auto* button = dynamic_cast<GXGenericButton*>(node);
    if (!button) {
        _duplicateStates.clear();
        return;
    }
    button->collectStateNodes();
    const bool animated = (button->getButtonFlags() & GXGenericButton::kAnimateStateTransitions) != 0;
    // Pairs run one after another, so a source that an earlier pair has changed passes on its new
    // node. With key 2 and value 0, state 2 takes the node of state 0, and its position too if
    // transitions are animated. Two states that already return the same node, or both null, are
    // skipped, position included.
    for (const auto& [n, m] : _duplicateStates) {
        if (button->getStateNode(n) == button->getStateNode(m))
            continue;
        button->setStateNode(n, button->getStateNode(m));
        if (animated)
            button->setStatePosition(n, button->getStatePosition(m));
    }
    _duplicateStates.clear();
    button->needsLayout();
}

// --- enhanced control button ----------------------------------------------

GXEnhancedControlButtonLoader* GXEnhancedControlButtonLoader::create()
{
    return gxKeepIfInitialised(new GXEnhancedControlButtonLoader(), true);
}

GXNode* GXEnhancedControlButtonLoader::createGXNode(GXNode*, GXBReader*) { return GXEnhancedControlButton::create(); }

void GXEnhancedControlButtonLoader::onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name,
                                                          bool value, GXBReader* reader)
{
    static const GXBPropertySetters<GXEnhancedControlButton, bool> setters{
        {"titleWrappingEnabled", &GXEnhancedControlButton::setTitleWrapping},
        {"alphaHitTestEnabled", &GXEnhancedControlButton::setAlphaHitTest},
        {"isHighlightedOnRollover", &GXEnhancedControlButton::setHighlightedOnRollover}};
    if (!setters.apply(node, name, value))
        GXControlButtonLoader::onHandlePropTypeCheck(node, parent, name, value, reader);
}

void GXEnhancedControlButtonLoader::onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name,
                                                          float value, GXBReader* reader)
{
    auto* button = static_cast<GXEnhancedControlButton*>(node);
    if (name == "titleOutlineThickness") {
        button->forEachStyledTitle([value](GXStylesProtocol* label) {
            label->setOutlineThickness(value);
            return false;
        });
    } else if (name == "titleMinimumFontSize") {
        // A minimum size above 0 also turns title wrapping on, and 0 or less turns it off, so the
        // later of this property and titleWrappingEnabled decides. Only titles that are enhanced
        // labels take the size itself.
        button->setTitleWrapping(value > 0);
        button->forEachTTFTitle([value](GXLabelTTF* label) {
            if (auto* enhanced = dynamic_cast<GXEnhancedLabelTTF*>(label))
                enhanced->setMinimumFontSize(value);
            return false;
        });
    } else if (name == "verticalOffset") {
        button->setVerticalOffset(value);
    } else {
        GXControlButtonLoader::onHandlePropTypeFloat(node, parent, name, value, reader);
    }
}

void GXEnhancedControlButtonLoader::onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name,
                                                            int value, GXBReader* reader)
{
    auto* button = static_cast<GXEnhancedControlButton*>(node);
    if (name == "titleHorizontalAlignment") {
        // Only the sign counts: -1 and -5 both give left, 0 centre, 1 right.
        const auto a = value < 0 ? kGXTextAlignmentLeft : value == 0 ? kGXTextAlignmentCenter : kGXTextAlignmentRight;
        button->forEachTTFTitle([a](GXLabelTTF* label) {
            label->setHorizontalAlignment(a);
            return false;
        });
    } else if (name == "titleVerticalAlignment") {
        // Negative means bottom and positive means top. This differs from the 0 to 2 scale of
        // GXLabelTTFLoader, where 0 is top.
        const auto a = value < 0    ? kGXVerticalTextAlignmentBottom
                       : value == 0 ? kGXVerticalTextAlignmentCenter
                                    : kGXVerticalTextAlignmentTop;
        button->forEachTTFTitle([a](GXLabelTTF* label) {
            label->setVerticalAlignment(a);
            return false;
        });
    } else {
        GXControlButtonLoader::onHandlePropTypeInteger(node, parent, name, value, reader);
    }
}

void GXEnhancedControlButtonLoader::onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name,
                                                           const std::string& value, GXBReader* reader)
{
    auto* button = static_cast<GXEnhancedControlButton*>(node);
    auto styled = [button](const std::function<void(GXStylesProtocol*)>& apply) {
        button->forEachStyledTitle([&](GXStylesProtocol* label) {
            apply(label);
            return false;
        });
    };
    if (name == "titleShadowOffset") {
        decoded(name, [&] {
            const GXSize offset = GXSize::decode(value);
            styled([&](GXStylesProtocol* l) { l->setShadowOffset(offset); });
        });
    } else if (name == "titleShadowColor" || name == "titleOutlineColor") {
        decoded(name, [&] {
            const gxColor4B colour = decodeColor4B(value);
            const bool shadow = name == "titleShadowColor";
            styled([&](GXStylesProtocol* l) { shadow ? l->setShadowColor(colour) : l->setOutlineColor(colour); });
        });
    } else if (name == "titleLocalizedStringKey") {
        // The labels get the key even when the pool has no text for it. Text that is found
        // replaces the title only of states that already have an entry in the dispatch table; a
        // state without one is left alone. Each state receives its own GXString.
        styled([&](GXStylesProtocol* l) { l->setLocalizedStringKey(value); });
        GXString* text = GXStringPool::sharedInstance() ? GXStringPool::sharedInstance()->stringForKey(value) : nullptr;
        if (text)
            for (GXControlState state : {GXControlState::Normal, GXControlState::Highlighted, GXControlState::Disabled,
                                         GXControlState::Selected})
                if (button->getTitleDispatchTable() &&
                    button->getTitleDispatchTable()->objectForKey(static_cast<int>(state)))
                    button->setTitleForState(GXString::create(text->getCString()), state);
    } else if (name == "titleInsets") {
        decoded(name, [&] { button->setTitleInsets(GXRect::decode(value)); });
    } else {
        GXControlButtonLoader::onHandlePropTypeString(node, parent, name, value, reader);
    }
}

} // namespace extension
} // namespace gx
