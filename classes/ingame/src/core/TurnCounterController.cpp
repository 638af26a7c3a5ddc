// The turn counter and the popup bubble.
#include "kvingame/core/TurnCounterController.h"

#include "pieces/DockArt.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/core/InGameController.h"

#include "kvdm/GameState.h"
#include "kvdm/Player.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXRGBAProtocol.h"

#include <VRN/StringUtils.h>

namespace kvapp {

gx::GXObjectPtr<TurnCounterController> TurnCounterController::create()
{
    auto controller = gx::GXObjectPtr<TurnCounterController>::adopt(new TurnCounterController());
    controller->load("TurnCounterController", false);
    return controller;
}

TurnCounterController::~TurnCounterController()
{
    // The controller owns one reference to each bound node and gives it up here.
    if (_turnLabel)
        _turnLabel->release();
    if (_glowSprite)
        _glowSprite->release();
}

void TurnCounterController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    // The loader finds the members by these strings, so they must match the names in the layout.
    bindings.getMemberVariableAssigner()->addMember("turnLabel", &_turnLabel);
    bindings.getMemberVariableAssigner()->addMember("glowSprite", &_glowSprite);
}

void TurnCounterController::_didLoad()
{
    NodeController::_didLoad();
    // setGlowing reads visibility as its on/off state. A sprite left visible here would make the
    // first setGlowing(true) return without starting the pulse.
    if (_glowSprite)
        _glowSprite->setVisible(false);
}

void TurnCounterController::updateTurn(const kvdm::GameState& state) { updateTurn(state.turn(), state.maxNbrTurns()); }

void TurnCounterController::updateTurn(int turn, int lastTurn)
{
    // Turn 3 of 10 reads "3/10". The cast yields null for an unbound label, which makes the call a
    // no-op.
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(_turnLabel))
        label->setString(VRN::StringUtils::format("%d/%d", turn, lastTurn).c_str());
}

void TurnCounterController::setCurrentPlayer(GameScreen* screen, const kvdm::Player* player)
{
    // Players are compared by address, so the tint is looked up only when a different one comes
    // in.
    if (player == _player)
        return;
    _player = player;
    auto* glow = dynamic_cast<gx::GXRGBAProtocol*>(_glowSprite);
    if (!glow)
        return;
    // The dock's colour is the controller's colour for the player.
    InGameController* controller = screen && player ? screen->getInGameController() : nullptr;
    // With no controller to ask, rgbOf gets a null colour, with white beside it as the default.
    glow->setColor(dockart::rgbOf(controller ? controller->getPlayerColor(*player) : nullptr, {255, 255, 255}));
}

void TurnCounterController::setGlowing(bool glowing)
{
    // Leaving early when nothing changes also keeps a second endless pulse from stacking on the
    // first.
    if (!_glowSprite || glowing == _glowSprite->isVisible())
        return;
    if (!glowing) {
        // The pulse repeats forever and would go on running on the hidden sprite.
        _glowSprite->stopAllActions();
        _glowSprite->setVisible(false);
        return;
    }
    gx::GXFadeIn* fade = gx::GXFadeIn::create(1.0f);
    // One cycle lasts two seconds: one fading in, one fading back out.
    _glowSprite->runAction(gx::GXRepeatForever::create(gx::GXSequence::createWithTwoActions(fade, fade->reverse())));
    _glowSprite->setVisible(true);
}

// ---------------------------------------------------------------------------

gx::GXObjectPtr<PopupMessageController> PopupMessageController::create()
{
    auto controller = gx::GXObjectPtr<PopupMessageController>::adopt(new PopupMessageController());
    controller->load("PopupMessageController", false);
    return controller;
}

PopupMessageController::~PopupMessageController()
{
    if (_label)
        _label->release();
}

void PopupMessageController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("label", &_label);
}

void PopupMessageController::showInNode(gx::GXNode* node, const std::string& text, float delay,
                                        const std::optional<gx::GXRect>& rect)
{
    if (!_rootNode || !node)
        return;
    // Position and rect matter only when the bubble enters a new node. A further message in the
    // same node keeps the place it has.
    if (_rootNode->getParent() != node) {
        if (_rootNode->getParent())
            _rootNode->removeFromParentAndCleanup(false);
        _rootNode->ignoreAnchorPointForPosition(false);
        _rootNode->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        const gx::GXRect area = rect ? *rect : gx::GXRect(gx::GXPoint(0, 0), node->getContentSize());
        // The bubble is centred: a rect at (100, 40) of 200 x 80 puts it at (200, 80).
        _rootNode->setPosition(gx::GXPoint(area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2));
        node->addChild(_rootNode);
    }
    // This also cancels a fade-out begun by hide, whose _remove would otherwise take the new
    // message down.
    _rootNode->stopAllActions();
    gx::GXScaleBy* grow = gx::GXScaleBy::create(0.15f, 1.1f);
    gx::GXActionInterval* pulse = gx::GXEaseInOut::create(grow, 2.0f);
    // The fade and the growth start together; growing and shrinking back take 0.15 s each, 0.3 s
    // in all.
    _rootNode->runAction(gx::GXSpawn::createWithTwoActions(
        gx::GXFadeIn::create(0.15f), gx::GXSequence::createWithTwoActions(pulse, pulse->reverse())));
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(_label))
        label->setString(text.c_str());
    // The timed hide runs on the root (stopped above, so a new text restarts it).
    gx::GXObjectPtr<PopupMessageController> self(this);
    // Runs beside the pulse, not after it, so the delay counts from this call.
    _rootNode->runAction(gx::GXSequence::createWithTwoActions(gx::GXDelayTime::create(delay),
                                                              gx::GXCallLambda::create([self] { self->hide(true); })));
}

void PopupMessageController::hide(bool animated)
{
    if (!_rootNode)
        return;
    // Drops the pending timed hide, so it cannot fire after an earlier hide by hand.
    _rootNode->stopAllActions();
    if (!animated) {
        _remove();
        return;
    }
    gx::GXObjectPtr<PopupMessageController> self(this);
    // The callback in _remove is reached only after the 0.25 s fade; without animation it runs
    // before hide returns.
    _rootNode->runAction(gx::GXSequence::createWithTwoActions(gx::GXFadeOut::create(0.25f),
                                                              gx::GXCallLambda::create([self] { self->_remove(); })));
}

void PopupMessageController::_remove()
{
    if (_rootNode && _rootNode->getParent())
        _rootNode->removeFromParentAndCleanup(false);
    // Called last, when the bubble is already off its node, so the callback may show it again. It
    // runs even if there was no parent to leave.
    if (_callback)
        _callback(this);
}

} // namespace kvapp
