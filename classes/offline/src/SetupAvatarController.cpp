/*
 * Runs one seat of a game set-up: its avatar button, name box, portrait and optional first-player
 * button. The owning screen creates the seat, lets its own layout fill the host slot, then calls
 * setup, which hangs the seat in the host and leaves it Disabled until setState. _updateLook is
 * the one place that turns the state into visible parts. A click asks the delegate for the next
 * state and reports back once it is applied. The first-player marker is shared between seats and
 * passes from one container to another.
 */
#include "kvoffline/SetupAvatarController.h"

#include "kvoffline/OfflineSupport.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXDirector.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gxext/controls/GXControlButton.h"

#include <VRN/PlayerColor.h>

#include "VRN/PeerName.h"

namespace kvapp {
namespace {

using gx::extension::GXControl;
using gx::extension::GXControlButton;
using gx::extension::GXControlEvent;

// A null node, a node of another type or a missing frame leaves the picture as it was.
void setBackground(gx::GXNode* node, gx::GXSpriteFrame* frame)
{
    if (auto* button = dynamic_cast<GXControlButton*>(node); button && frame)
        button->setBackgroundSpriteFrameForAllStates(frame);
}

void setVisible(gx::GXNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

constexpr float kPulseSeconds = 0.25f;

// The marker at rest in a seat: centred in its resting place at its own size.
void restIn(gx::GXNode* indicator, gx::GXNode* container, const gx::GXPoint& target)
{
    // Taking the marker from its old parent may drop the last other reference, so this one keeps
    // it alive until the new parent has it.
    gx::GXObjectPtr<gx::GXNode> keep(indicator);
    // A marker already in this container is not re-added, only centred and sized again.
    if (indicator->getParent() != container) {
        if (indicator->getParent())
            indicator->removeFromParentAndCleanup(false);
        container->addChild(indicator);
    }
    indicator->setPosition(target);
    // Undoes the scale the marker was given while it flew through the scene.
    indicator->setScale(1.0f);
}

// Takes the pointer by reference and nulls it, so the destructor does not release the node a
// second time and later null checks skip it.
void dropNode(gx::GXNode*& node)
{
    if (!node)
        return;
    node->removeFromParentAndCleanup(true);
    node->release();
    node = nullptr;
}

} // namespace

SetupAvatarController::SetupAvatarController(std::shared_ptr<gx::extension::AvatarProfile> profile)
    : _profile(std::move(profile))
{}

SetupAvatarController::~SetupAvatarController()
{
    gx::extension::AvatarManager::cancelSharedRequest(_portraitRequest);
    // The edit box can outlive the seat, so its pointer back to this object is cleared.
    if (gx::extension::GXEditBox* box = _editBox())
        box->setDelegate(nullptr);
    // After setup _host is already null, as are the first-player nodes if they were dropped. The
    // null test covers these.
    for (gx::GXNode* node :
         {_host, avatarPortrait, avatarButton, disabledBanner, firstToPlayButton, firstToPlayIndicatorContainer})
        if (node)
            node->release();
}

gx::GXObjectPtr<SetupAvatarController>
SetupAvatarController::create(std::shared_ptr<gx::extension::AvatarProfile> profile)
{
    auto seat = gx::GXObjectPtr<SetupAvatarController>::adopt(new SetupAvatarController(std::move(profile)));
    seat->load("SetupAvatarController", false);
    return seat;
}

// The name goes into picture names and text keys, so a profile without a colour falls back to
// Green and still yields a usable one.
std::string SetupAvatarController::_colorName() const
{
    return _profile && _profile->color ? _profile->color->getName() : std::string("Green");
}

gx::extension::GXEditBox* SetupAvatarController::_editBox() const
{
    return _nameField ? _nameField->getEditBox() : nullptr;
}

void SetupAvatarController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("avatarPortrait", &avatarPortrait);
    members->addMember("avatarButton", &avatarButton);
    members->addMember("disabledBanner", &disabledBanner);
    members->addMember("firstToPlayButton", &firstToPlayButton);
    members->addMember("firstToPlayIndicatorContainer", &firstToPlayIndicatorContainer);
    // Created while the bindings are being filled, so the layout can place the name box in it.
    // setup later completes it without a null check.
    _nameField = gx::GXObjectPtr<gx::extension::EditBoxController>::adopt(new gx::extension::EditBoxController());
    _nameField->bindMembersWithPrefix("playerName", bindings);
}

void SetupAvatarController::_didLoad()
{
    if (disabledBanner)
        disabledBanner->setAssignedName("disabledBanner_" + _colorName());
}

// Call it once the owner's layout has been loaded: the seat needs its host by then, and the host
// is given up at the end.
void SetupAvatarController::setup(SetupAvatarControllerDelegate* delegate, const std::string& playerName,
                                  bool withFirstToPlay)
{
    _delegate = delegate;
    if (_host && _rootNode)
        _host->addChild(_rootNode);
    // Both nodes become null here, so the first-player code below and in selectFirstToPlay is
    // skipped for such a seat.
    if (!withFirstToPlay) {
        dropNode(firstToPlayButton);
        dropNode(firstToPlayIndicatorContainer);
    }
    const std::string color = _colorName();
    setBackground(disabledBanner,
                  gx::GXSpriteFrame::spriteFrameWithName("GameSetupScreen-avatar-banner-" + color + "-off.png"));
    // The banner lies on a disabled seat and the button carries the avatar, and both get the same
    // handlers, so either one changes the state.
    for (gx::GXNode* node : {disabledBanner, avatarButton})
        if (auto* control = dynamic_cast<GXControl*>(node)) {
            control->addTarget(this, gxcontrol_selector(SetupAvatarController::_onAvatarDown),
                               GXControlEvent::TouchDown);
            control->addTarget(this, gxcontrol_selector(SetupAvatarController::_onAvatarClicked),
                               GXControlEvent::TouchUpInside);
        }
    _disabledImage = gx::GXSpriteFrame::spriteFrameWithName("SD-avatarDisableButton.png");
    _humanImage = gx::GXSpriteFrame::spriteFrameWithName("SD-avatarHumanButton-" + color + ".png");
    _botImage = gx::GXSpriteFrame::spriteFrameWithName("SD-avatarBotButton-" + color + ".png");
    _botName = localized("BotName_" + color);
    // The name field is completed before its edit box is asked for and configured.
    _nameField->completeEmbeddedLoading();
    if (gx::extension::GXEditBox* box = _editBox()) {
        box->setDelegate(this);
        box->setText(playerName.c_str());
        box->setFontColor(gx::gxColor3B{0, 0, 0});
        box->setFont("Arial", 20);
        box->setClearsOnBeginEditing(1);
        box->setAutocorrectionType(1);
        // The bound every name keeps, also where it goes to other players.
        box->setMaxLength(int(VRN::kMaxPeerNameCharacters));
    }
    if (_host) {
        // The host was needed only to attach the root node. The reference is returned now, and the
        // null keeps the destructor from returning it again.
        _host->release();
        _host = nullptr;
    }
    _playerName = playerName;
    // The state is set directly and the look refreshed by hand, because setState returns early
    // when the state does not change and would then leave the seat undrawn.
    _state = Disabled;
    _updateLook();
    if (auto* first = dynamic_cast<GXControl*>(firstToPlayButton)) {
        _firstOffImage = gx::GXSpriteFrame::spriteFrameWithName("button-playerTurn-off.png");
        _firstOnImage = gx::GXSpriteFrame::spriteFrameWithName("button-playerTurn-on.png");
        // A null button fails the cast above, so a seat without first-player choice never gets
        // here.
        setBackground(first, (_playsFirst ? _firstOnImage : _firstOffImage).get());
        first->addTarget(this, gxcontrol_selector(SetupAvatarController::_onFirstToPlayClicked),
                         GXControlEvent::TouchUpInside);
    }
}

// Does not tell the delegate, so the owner can restore a saved state without it being reported as
// a click.
void SetupAvatarController::setState(int state)
{
    if (state == _state)
        return;
    _state = state;
    _updateLook();
}

void SetupAvatarController::setStateButtonEnabled(bool enabled)
{
    if (enabled == _stateButtonEnabled)
        return;
    _stateButtonEnabled = enabled;
    for (gx::GXNode* node : {avatarButton, disabledBanner})
        if (auto* control = dynamic_cast<GXControl*>(node))
            control->setEnabled(enabled);
}

// Takes effect in the name box only for a human seat. The refresh also puts _playerName back into
// that box and asks for the portrait again.
void SetupAvatarController::setNameEditable(bool editable)
{
    _nameEditable = editable;
    _updateLook();
}

// Reads the box first, so it returns text still being typed, and the bot's name on a bot seat.
// _playerName serves only when there is no box.
std::string SetupAvatarController::getPlayerName() const
{
    gx::extension::GXEditBox* box = _editBox();
    return box ? box->getText() : _playerName;
}

// Changes the shown text alone. _playerName is kept, and the next _updateLook of a human or bot
// seat writes over the text.
void SetupAvatarController::setDisplayedName(const std::string& name)
{
    if (gx::extension::GXEditBox* box = _editBox())
        box->setText(name.c_str());
}

// Applies _state to every part of the seat. The human name comes from _playerName and the bot name
// from _botName, so switching from Human to Bot and back restores the player's own name.
void SetupAvatarController::_updateLook()
{
    gx::extension::GXEditBox* box = _editBox();
    setVisible(disabledBanner, _state == Disabled);
    setVisible(box, _state != Disabled);
    if (_state == Human) {
        if (box) {
            box->setEnabled(_nameEditable);
            box->setText(_playerName.c_str());
        }
        setBackground(avatarButton, _humanImage.get());
    } else if (_state == Bot) {
        if (box) {
            box->setEnabled(false);
            box->setText(_botName.c_str());
        }
        setBackground(avatarButton, _botImage.get());
    } else {
        setBackground(avatarButton, _disabledImage.get());
    }
    setVisible(firstToPlayButton, _state == Human || _state == Bot);
    _updatePortrait();
}

void SetupAvatarController::_updatePortrait()
{
    // Hidden at first and shown again when a frame arrives.
    setVisible(avatarPortrait, false);
    if (_state == Disabled || !_profile)
        return;
    // The profile may be shared with a request or a game option, so a copy gets the new human flag
    // and the old object is left unchanged.
    auto copy = std::make_shared<gx::extension::AvatarProfile>(*_profile);
    copy->human = _state == Human;
    _profile = copy;
    gx::extension::AvatarManager::cancelSharedRequest(_portraitRequest);
    // The callback holds the portrait node and not the seat, so a late answer still has a valid
    // node to write to.
    gx::GXObjectPtr<gx::GXNode> portrait(avatarPortrait);
    _portraitRequest = _profile->requestAvatar(
        [portrait](std::shared_ptr<const gx::extension::AvatarProfile>, gx::GXSpriteFrame* frame, const std::string&) {
            auto* sprite = dynamic_cast<gx::GXSprite*>(portrait.get());
            if (!sprite || !frame)
                return;
            sprite->setDisplayFrame(frame);
            sprite->setVisible(true);
        },
        "avatars-round-mask.png", true);
}

void SetupAvatarController::_onAvatarDown(gx::GXObject*, unsigned int) { playUISound("click1"); }

void SetupAvatarController::_onAvatarClicked(gx::GXObject*, unsigned int)
{
    if (!_delegate)
        return;
    // The delegate's calls may release this seat, so it holds itself until the handler ends.
    gx::GXObjectPtr<SetupAvatarController> keep(this);
    // The delegate decides the order of states. If it returns the present one, setState does
    // nothing, yet avatarControllerStateChanged is still called.
    const int next = _delegate->avatarControllerNextState(this);
    setState(next);
    _delegate->avatarControllerStateChanged(this, _state);
}

void SetupAvatarController::_onFirstToPlayClicked(gx::GXObject*, unsigned int)
{
    if (_delegate)
        _delegate->avatarControllerFirstToPlayClicked(this);
}

void SetupAvatarController::editBoxDidEndEditing(gx::extension::GXEditBox* box)
{
    if (_state != Human || !box)
        return;
    const std::string text = box->getText();
    // An empty name is refused and the last accepted one is put back. Neither _playerName nor the
    // delegate sees the empty text.
    if (text.empty()) {
        box->setText(_playerName.c_str());
        return;
    }
    _playerName = text;
    if (_delegate)
        _delegate->avatarControllerNameChanged(this, text);
}

// Changes only the flag and the button picture. The marker is left for the next selected seat, or
// the owner, to take away.
void SetupAvatarController::deselectFirstToPlay()
{
    if (!_playsFirst)
        return;
    _playsFirst = false;
    setBackground(firstToPlayButton, _firstOffImage.get());
}

void SetupAvatarController::selectFirstToPlay(gx::GXNode* indicator, bool animate)
{
    if (_playsFirst)
        return;
    // Set before the marker is looked at, so the seat counts as first even when there is no marker
    // to show.
    _playsFirst = true;
    setBackground(firstToPlayButton, _firstOnImage.get());
    if (!indicator || !firstToPlayIndicatorContainer)
        return;
    // Ends a flight still under way. Its landing step would otherwise pull the marker back to the
    // seat it was heading for.
    indicator->stopAllActions();
    gx::GXObjectPtr<gx::GXNode> keep(indicator);
    // The resting place is the container's middle: a container of 40 x 30 gives (20, 15).
    const gx::GXSize size = firstToPlayIndicatorContainer->getContentSize();
    const gx::GXPoint target(size.width / 2, size.height / 2);
    gx::GXScene* scene = gx::GXDirector::sharedDirector()->getRunningScene();
    // A seat the running scene does not show yet (a transition brings it in) takes the marker at once.
    if (!indicator->getParent() || !animate || !scene || !scene->isAncestor(getRootNode()))
        restIn(indicator, firstToPlayIndicatorContainer, target);
    else
        _flyIndicator(indicator, scene, target);
}

// Flies the marker through the scene so that it can cross from one seat to another. Start, end and
// scale are converted to scene coordinates, and the marker enters the container only on landing.
void SetupAvatarController::_flyIndicator(gx::GXNode* indicator, gx::GXScene* scene, const gx::GXPoint& target)
{
    gx::GXNode* root = getRootNode();
    const float width = root->getContentSize().width;
    const gx::GXRect shown = gx::GXNode::convertToNodeSpace(scene, root->getParent(), root->boundingBox());
    // The seat's width on screen over its own width: a root 200 wide that shows as 100 gives 0.5,
    // and the marker flies at that size. A zero width gives 1.
    const float scale = width > 0 ? shown.size.width / width : 1.0f;
    // Read before the marker is removed, because the conversion needs its present parent.
    const gx::GXPoint from = gx::GXNode::convertToNodeSpace(scene, indicator->getParent(), indicator->getPosition());
    const gx::GXPoint to = gx::GXNode::convertToNodeSpace(scene, firstToPlayIndicatorContainer, target);
    indicator->removeFromParentAndCleanup(false);
    scene->addChild(indicator);
    indicator->setPosition(from);
    indicator->setScale(scale);
    // Growing and shrinking take 0.25 s each, matching the 0.5 s move, so both end together. At a
    // scale of 0.5 the marker swells to 0.55 and returns.
    auto* pulse = gx::GXSequence::createWithTwoActions(gx::GXScaleTo::create(kPulseSeconds, scale * 1.1f),
                                                       gx::GXScaleTo::create(kPulseSeconds, scale));
    auto* move = gx::GXEaseInOut::create(gx::GXMoveTo::create(2 * kPulseSeconds, to), 2.0f);
    gx::GXObjectPtr<gx::GXNode> container(firstToPlayIndicatorContainer);
    // The container is held by a counted pointer, so the landing works even if the seat has gone.
    // The marker is captured raw: it runs this action itself, and a counted pointer would make it
    // hold itself.
    auto* land =
        gx::GXCallLambda::create([indicator, container, target] { restIn(indicator, container.get(), target); });
    indicator->runAction(gx::GXSequence::createWithTwoActions(gx::GXSpawn::createWithTwoActions(pulse, move), land));
}

} // namespace kvapp
