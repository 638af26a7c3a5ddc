/*
 * Shows one player's side of the table: banner and portrait, combos, hand stacks, bonus die and a
 * coin reveal, and takes tokens dropped back into the hand. setPlayer ties the dock to a player,
 * renews its observers and rebuilds what it shows. Later changes arrive as notifications, and
 * those to combos and hand wait their turn in the screen's animation queue. Callbacks that may
 * outlive the dock hold a shared sentinel and test its object pointer before using the dock. A
 * refresh counter below zero holds back queued hand refreshes.
 */
#include "kvingame/docks/PlayerDockController.h"

#include "pieces/DockArt.h"

#include "kvingame/pieces/CoinLayer.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/core/InGameController.h"
#include "kvingame/panels/ModalComboDetailsController.h"
#include "kvingame/map/RegionHighlights.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "kvingame/map/TokenGroupLayerManager.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"
#include "kvdm/Token.h"
#include "kvdm/Tokens.h"

#include "groundfloor/GXDoubleSidedLayer.h"
#include "onlineui/players/TimerIndicatorController.h"

#include "gxmanagers/AvatarManager.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXScale9Sprite.h"

#include "gx/GXActionCamera.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLog.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"

#include <VRN/Exception.h>
#include <VRN/NotificationCenter.h>
#include <VRN/PlayerColor.h>

#include <boost/log/trivial.hpp>

#include <algorithm>
#include <map>

using namespace gx;
using namespace gx::extension;

namespace kvapp {

namespace {

constexpr unsigned kHighlightKinds = 12;

std::string bonusIndicatorPicture(int dieValue) { return gx::format("bonusIndicator%d.png", dieValue); }
constexpr unsigned char kHighlightAlpha = 150;
constexpr float kCoinRevealSeconds = 0.25f;
constexpr float kCoinRevealHold = 1.25f;
constexpr float kHandGap = 4.0f;
constexpr float kRemoteHandScale = 0.7f;
constexpr unsigned char kFadedOpacity = 128;
constexpr float kSmallHandCountScale = 0.65f;
constexpr float kSmallHandCountRoom = 18.0f;
constexpr float kSmallChipHeight = 44.0f;
// With this die value no indicator is shown. The pictures named ahead of time cover the values 0
// to 3.
constexpr int kNoDieValue = 4;
constexpr int kPulseTag = 0x61;

// The cast gives null both for a missing node and for one that is no label, so callers may pass
// bound fields untested.
void setLabel(GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

// When the node is no sprite or the name finds no frame, the picture already shown stays.
void setFrame(GXNode* node, const std::string& name)
{
    auto* sprite = dynamic_cast<GXSprite*>(node);
    GXSpriteFrame* frame = sprite ? dockart::frameNamed(name) : nullptr;
    if (frame)
        sprite->setDisplayFrame(frame);
}

void setOpacity(GXNode* node, unsigned char opacity)
{
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(node))
        rgba->setOpacity(opacity);
}

} // namespace

// Players are compared by address, so a dock is found for the very object its setPlayer received,
// not for an equal copy. The result is null when no dock shows that player.
PlayerDockController* PlayerDockController::dockOf(GameScreen& screen, const kvdm::Player& player)
{
    for (auto& dock : screen.getDocks())
        if (auto* d = dynamic_cast<PlayerDockController*>(dock.get()))
            if (d->getPlayer() == &player)
                return d;
    return nullptr;
}

PlayerDockController::~PlayerDockController()
{
    // Observers go first, so that no notification reaches the dock while the rest is being taken
    // down.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    // The manager was handed plain pointers to this dock and to its avatar target, so both are
    // withdrawn while they still exist.
    if (_screen)
        unregisterDropTargets(_screen->getTokenGroupLayerManager());
    _removeAllComboLayers();
    _handLayers.removeAll(true);
    _liftedLayers.removeAll(true);
    removeBonusIndicator();
    if (_coinReveal)
        _coinReveal->removeFromParentAndCleanup(true);
    if (_rootNode)
        _rootNode->unscheduleAllSelectors();
    // One reference is given back for each bound node. A field newly added to _fillBindings
    // belongs in this list as well.
    for (GXNode* node :
         {_bannerIdle, _bannerActive, _avatarPortrait, _avatarFrame, _playerNameLabel, _activeComboNameLabel,
          _turnCounterContainer, _tokensContainer, _tokensContainerHighlight, _scoreButton})
        if (node)
            node->release();
}

void PlayerDockController::_fillBindings(GXBBindings& bindings)
{
    PlayerController::_fillBindings(bindings);
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("bannerIdle", &_bannerIdle);
    members->addMember("bannerActive", &_bannerActive);
    members->addMember("avatarPortrait", &_avatarPortrait);
    members->addMember("avatarFrame", &_avatarFrame);
    members->addMember("playerNameLabel", &_playerNameLabel);
    members->addMember("activeComboNameLabel", &_activeComboNameLabel);
    members->addMember("turnCounterContainer", &_turnCounterContainer);
    members->addMember("tokensContainer", &_tokensContainer);
    members->addMember("tokensContainerHighlight", &_tokensContainerHighlight);
    members->addMember("scoreButton", &_scoreButton);
    gx::extension::TimerIndicatorController::create(_timerIndicator);
    _timerIndicator->prepareEmbeddedLoading(bindings);
}

void PlayerDockController::_didLoad()
{
    PlayerController::_didLoad();
    // The opacity set in the layout is remembered before the highlight is hidden.
    // tokenGroupDidEnter brings that value back, and exit and drop return it to 0.
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(_tokensContainerHighlight)) {
        _highlightOpacity = rgba->getOpacity();
        rgba->setOpacity(0);
    }
    if (auto* avatar = dynamic_cast<GXControl*>(_avatarPortrait)) {
        // Pressing the avatar marks the player's regions for as long as the finger stays down.
        // Release is heard both inside and outside the button, or sliding off it would leave the
        // marks standing.
        avatar->addTarget(this, gxcontrol_selector(PlayerDockController::onAvatarPressed), GXControlEvent::TouchDown);
        avatar->addTarget(this, gxcontrol_selector(PlayerDockController::onAvatarReleased),
                          GXControlEvent::TouchUpInside | GXControlEvent::TouchUpOutside);
    }
    // registerDropTargets adds this target if it exists, so registering has to come after loading
    // for the avatar to take drops.
    _assignedTokensTarget = std::make_unique<AssignedTokensOnPlayerDropTarget>(this);
    setLabel(_activeComboNameLabel, "");
    if (_timerIndicator) {
        _timerIndicator->completeEmbeddedLoading();
        // An indicator that did not load is let go, so from here on a pointer that is set means a
        // loaded timer.
        if (_timerIndicator->isLoaded())
            _timerIndicator->setRemainingTime(-1, false);
        else
            _timerIndicator = nullptr;
    }
    // A dock changes a few times a turn: drawn from one picture in between.
    if (auto* root = dynamic_cast<gx::GXSmartLayer*>(_rootNode))
        root->setCachesContent(true);
}

void PlayerDockController::setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player)
{
    PlayerController::setPlayer(game, screen, player);
    // setPlayer runs again for a reload or a new player. Without this removal each notice would be
    // handled once more per call, and notices of the former player would still arrive.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    startObserving();
    if (auto* score = dynamic_cast<GXControl*>(_scoreButton)) {
        // The target is taken off before it may be added again, so repeated calls do not stack up
        // several reactions to one tap.
        score->removeTarget(this, gxcontrol_selector(PlayerDockController::onScoreButtonTapped),
                            GXControlEvent::TouchUpInside);
        if (isLocalPlayer())
            score->addTarget(this, gxcontrol_selector(PlayerDockController::onScoreButtonTapped),
                             GXControlEvent::TouchUpInside);
        score->setEnabled(isLocalPlayer());
        // Another player's coins are secret: no coin stands in his dock.
        score->setVisible(isLocalPlayer());
    }
    _liftedLayers.removeAll(true);
    updateBanner();
    // Zero lifts a suspension still in force, so queued refreshes run for the player just set.
    _refreshCounter = 0;
    if (_player)
        refreshTokenLayers(_player->handTokens());
    rebuildComboLayers();
}

void PlayerDockController::reload() { setPlayer(_game, _screen, _player); }

std::vector<std::string> PlayerDockController::picturesShownLater() const
{
    // The names come from the same function that updateBonusIndicator uses, so the list and the
    // die shown later agree: bonusIndicator0.png up to bonusIndicator3.png.
    std::vector<std::string> names;
    for (int die = 0; die <= 3; ++die)
        names.push_back(bonusIndicatorPicture(die));
    return names;
}

std::string PlayerDockController::getPlayerColorName() const
{
    auto profile = _screen && _player ? _screen->getParticipant(_player->seat()) : nullptr;
    if (profile && profile->color)
        return profile->color->getName();
    // Without a participant record the seats take the colours in table order.
    static const char* const byseat[] = {"Green", "Red", "Yellow", "Blue", "Purple"};
    const int seat = _player ? _player->seat() : 0;
    // A negative seat counts as 0 and higher seats wrap round the five names: seat 6 gives 6 % 5 =
    // 1, which is Red.
    return byseat[(seat >= 0 ? seat : 0) % 5];
}

gxColor3B PlayerDockController::getPlayerColor() const
{
    auto profile = _screen && _player ? _screen->getParticipant(_player->seat()) : nullptr;
    const VRN::PlayerColor* colour = profile ? profile->color : nullptr;
    VRN::PlayerColors* set = VRN::PlayerColors::getInstance();
    // Without a colour in the participant record, the seat's colour name is looked up in the
    // colour set. White is passed on as the fallback.
    if (!colour && set)
        colour = set->findColorByName(getPlayerColorName());
    return dockart::rgbOf(colour, gxColor3B{255, 255, 255});
}

void PlayerDockController::updateBanner()
{
    if (!_player)
        return;
    const std::string base = "avatar-banner" + getPlayerColorName();
    // The spelling with two d's is part of the picture's name. setFrame ignores a name it cannot
    // find, so a mismatch would show up just as a banner that does not change.
    setFrame(_bannerIdle, base + "-iddle.png");
    setFrame(_bannerActive, base + "-on.png");
    if (_bannerActive) {
        // The fade is stopped and the banner hidden together, because setActive takes a visible
        // banner as the sign that the fade is already running.
        _bannerActive->stopAllActions();
        _bannerActive->setVisible(false);
    }
    setLabel(_playerNameLabel, _player->name());
    InGameController* controller = _screen ? _screen->getInGameController() : nullptr;
    // A seat counts as a bot when the game says so, or when the controller reports that a robot
    // has taken over for the player.
    const bool bot = (_game && _game->isBot(*_player)) || (controller && controller->isPlayerReplacedByRobot(*_player));
    setFrame(_avatarFrame, bot ? "avatarBot-ring.png" : "avatar-ring.png");
    if (auto* avatar = dynamic_cast<GXControlButton*>(_avatarPortrait)) {
        const char* picture = bot ? "avatars-bot-round-mask.png" : "avatars-neutral.png";
        // The stock picture is set before the real portrait is asked for. In the other order, a
        // portrait delivered at once would be covered again.
        if (GXSpriteFrame* frame = dockart::frameNamed(picture))
            showPortrait(avatar, frame);
        _requestPortrait(bot);
    }
}

void PlayerDockController::showPortrait(GXControlButton* avatar, GXSpriteFrame* frame)
{
    // The whole picture scales to the button: a portrait has no border to keep.
    const GXSize size = frame->getRect().size;
    // All three states get the same frame, so pressing or disabling the button does not change the
    // portrait.
    for (GXControlState state : {GXControlState::Normal, GXControlState::Highlighted, GXControlState::Disabled})
        avatar->setBackgroundSpriteForState(
            GXScale9Sprite::createWithSpriteFrame(frame, GXRect(0, 0, size.width, size.height)), state);
}

// The seat's own picture (a computer player's as one), when the avatar manager delivers it.
void PlayerDockController::_requestPortrait(bool computer)
{
    auto profile = _screen && _player ? _screen->getParticipant(_player->seat()) : nullptr;
    if (!profile)
        return;
    // The request works on a copy with its own setting for computer players, so the record shared
    // through the screen stays as it is.
    auto copy =
        gx::extension::AvatarProfile::create(profile->user, profile->userId, profile->color, !computer, profile->name);
    copy->picture = profile->picture;
    auto self = sharedSentinel();
    copy->requestAvatar(
        [self](std::shared_ptr<const gx::extension::AvatarProfile>, GXSpriteFrame* frame, const std::string&) {
            // The picture may come after the dock is gone, or come without a frame. In both cases
            // the portrait already shown is left alone.
            auto* dock = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
            if (auto* avatar = dock && frame ? dynamic_cast<GXControlButton*>(dock->_avatarPortrait) : nullptr)
                showPortrait(avatar, frame);
        },
        "avatars-round-mask.png", true);
}

void PlayerDockController::setActive(bool on)
{
    if (!_bannerActive)
        return;
    if (on) {
        // Being visible doubles as the mark of a running fade, so a second call with true does not
        // add another one.
        if (!_bannerActive->isVisible()) {
            // The fade takes 1.5 seconds in and 1.5 seconds out, so a full cycle lasts 3 seconds
            // and repeats until the banner is switched off.
            GXFiniteTimeAction* fade = GXFadeIn::create(1.5f);
            _bannerActive->runAction(GXRepeatForever::create(GXSequence::createWithTwoActions(fade, fade->reverse())));
        }
        _bannerActive->setVisible(true);
    } else if (_bannerActive->isVisible()) {
        _bannerActive->stopAllActions();
        _bannerActive->setVisible(false);
    }
}

// The button is returned even while it is hidden, as it is for players who are not local, so its
// place still serves as the target. The portrait stands in when the layout has no button.
GXNode* PlayerDockController::getCoinTargetNode() { return _scoreButton ? _scoreButton : _avatarPortrait; }

void PlayerDockController::updateActiveComboName()
{
    const RacePowerComboLayer* picked = nullptr;
    // The first combo not in decline gives the name. With a declined combo at 0 and a live one at
    // 1, the second is picked; when both are in decline the last one is, and an empty list clears
    // the label.
    for (const auto& layer : _comboLayers)
        if (!layer->getCombo()->isInDecline()) {
            picked = layer.get();
            break;
        }
    if (!picked && !_comboLayers.empty())
        picked = _comboLayers.back().get();
    setLabel(_activeComboNameLabel, picked ? picked->getName() : "");
}

// ---------------------------------------------------------------- combos

RacePowerComboLayer* PlayerDockController::getComboLayer(const kvdm::RacePowerCombo* combo) const
{
    for (const auto& layer : _comboLayers)
        if (layer->getCombo() == combo)
            return layer.get();
    return nullptr;
}

GXObjectPtr<RacePowerComboLayer> PlayerDockController::getLastComboLayer() const
{
    return _comboLayers.empty() ? GXObjectPtr<RacePowerComboLayer>() : _comboLayers.back();
}

void PlayerDockController::_removeAllComboLayers()
{
    for (auto& layer : _comboLayers) {
        // A layer may live on for a while in other hands, such as those of the decline animation.
        // Without its callback it no longer opens details or marks regions here.
        layer->setTapCallback(nullptr);
        layer->removeFromParentAndCleanup(true);
    }
    _comboLayers.clear();
}

// Every layer is dropped and made anew from the player's live combos, so the result does not
// depend on what was shown before. Layout waits until all are added, because the scale depends on
// how many there are. Without a player the dock ends up with no combos and an empty name.
void PlayerDockController::rebuildComboLayers()
{
    _removeAllComboLayers();
    if (_player)
        for (const auto& combo : _player->liveCombos())
            if (auto layer = RacePowerComboLayer::create(combo.get()))
                addComboLayer(layer);
    layoutComboLayers();
    updateActiveComboName();
}

void PlayerDockController::addComboLayer(const GXObjectPtr<RacePowerComboLayer>& layer)
{
    if (!layer)
        return;
    _comboLayers.push_back(layer);
    // The callback takes the sentinel and not the dock itself, because the layer may outlive the
    // dock.
    auto self = sharedSentinel();
    layer->setTapCallback([self](RacePowerComboLayer* tapped, bool held, bool pressed) {
        if (self && self->object)
            static_cast<PlayerDockController*>(self->object)->_onComboTapped(tapped, held, pressed);
    });
    layer->zoomOnTouch();
}

void PlayerDockController::_onComboTapped(RacePowerComboLayer* layer, bool held, bool pressed)
{
    // The two flags tell three gestures apart. A plain tap has neither and opens the details; a
    // hold sets both as it begins and marks the combo's regions; held without pressed is its end
    // and clears them. Pressed without held does nothing.
    if (!held && !pressed) {
        _openComboDetails(layer->getCombo());
    } else if (held && pressed) {
        const kvdm::RacePowerCombo* combo = layer->getCombo();
        _highlightRegionsOf([combo](const kvdm::RacePowerCombo* c) { return c == combo; });
    } else if (held) {
        _clearHighlights();
    }
}

void PlayerDockController::_openComboDetails(const kvdm::RacePowerCombo* combo)
{
    if (!combo || !_game || !_screen)
        return;
    kvdm::Player* current = _game->getGameState().currentPlayer();
    // The overlay is turned towards the player whose turn it is, who need not be the one this dock
    // shows. Between turns, with no current player, the plain overlay serves.
    GXNode* overlay = current ? _screen->orientOverlayNodeForPlayer(*current) : _screen->getOverlayNode();
    if (!overlay)
        return;
    try {
        _comboDetails = ModalComboDetailsController::create(_game, _screen);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(error) << "PlayerDockController - no combo details: " << e.message();
        return;
    }
    auto self = sharedSentinel();
    _comboDetails->show(overlay, combo, [self](ModalComboDetailsController* closed) {
        auto* dock = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
        // By the time a panel reports its closing, another one may have taken its place. Comparing
        // the two keeps the newer panel open.
        if (dock && dock->_comboDetails.get() == closed)
            dock->_comboDetails = nullptr;
    });
}

void PlayerDockController::_clearHighlights()
{
    if (RegionHighlights* highlights = _screen ? _screen->getRegionHighlights() : nullptr)
        highlights->removeAll();
}

void PlayerDockController::_highlightRegionsOf(const std::function<bool(const kvdm::RacePowerCombo*)>& owned)
{
    RegionHighlights* highlights = _screen ? _screen->getRegionHighlights() : nullptr;
    if (!highlights || !_game)
        return;
    // Earlier marks go first, so that regions of a combo held before do not stay lit among the new
    // ones.
    highlights->removeAll();
    const gxColor3B c = getPlayerColor();
    kvdm::GameState& state = _game->getGameState();
    // Regions that nobody occupies are left out here, so the owned test always gets a combo and
    // may use it without a null check.
    for (const kvdm::Region* region : state.board().regions())
        if (const kvdm::RacePowerCombo* combo = state.occupyingCombo(region))
            if (owned(combo))
                highlights->highlightRegion(region, kHighlightKinds, gxColor4B{c.r, c.g, c.b, kHighlightAlpha}, false);
}

void PlayerDockController::onAvatarPressed(GXObject*, unsigned int)
{
    kvdm::Player* player = _player;
    _highlightRegionsOf([player](const kvdm::RacePowerCombo* c) { return c->player() == player; });
}

void PlayerDockController::onAvatarReleased(GXObject*, unsigned int) { _clearHighlights(); }

// Fits a column of overlapping cards into the container, shrinking them when needed but never
// enlarging them. Take two cards of 100 by 150, a step of 30 and a box of 100 by 90: the column is
// 150 + 30 = 180 high, so the scale is 0.5. The cards are then 75 high, the first at y = 90 - 0 -
// 75 = 15, the second at 90 - 15 - 75 = 0.
void PlayerDockController::_stackInto(GXNode* container, const std::vector<RacePowerComboLayer*>& layers, float step,
                                      float declineScale, ComboStackPlacement placement)
{
    if (!container || layers.empty())
        return;
    float width = 0;
    for (RacePowerComboLayer* layer : layers) {
        const float s = layer->getCombo()->isInDecline() ? declineScale : 1.0f;
        width = std::max(width, layer->getContentSize().width * s);
    }
    const float first =
        layers.front()->getContentSize().height * (layers.front()->getCombo()->isInDecline() ? declineScale : 1.0f);
    // Cards after the first add just one step each, since they overlap. This reckons with cards of
    // about the same height.
    const float height = first + step * float(layers.size() - 1);
    const GXSize box = container->getContentSize();
    float scale = 1.0f;
    if (width > 0)
        scale = std::min(scale, box.width / width);
    if (height > 0)
        scale = std::min(scale, box.height / height);
    scale = std::max(scale, 0.0f);
    const bool hang = placement == ComboStackPlacement::HangFromTop;
    // Hanging cards start at the top edge. Otherwise the height left over is split evenly above
    // and below the column.
    float offset = hang ? 0.0f : std::max(0.0f, (box.height - height * scale) / 2);
    const float column = (box.width - width * scale) / 2;
    for (RacePowerComboLayer* layer : layers) {
        // The layer has to survive the moment between leaving its old parent and joining the
        // container. Passing false to the removal keeps its actions and callbacks.
        GXObjectPtr<RacePowerComboLayer> keep(layer);
        layer->removeFromParentAndCleanup(false);
        layer->setScale(scale * (layer->getCombo()->isInDecline() ? declineScale : 1.0f));
        layer->setAnchorPoint(GXPoint(0, 0));
        layer->ignoreAnchorPointForPosition(false);
        // The box is read after scale and anchor are set, so it has the size the card is really
        // drawn at.
        const GXRect bounds = layer->boundingBox();
        // Hanging cards share one left edge, worked out from the widest card. In the other
        // placement each card is centred by its own width, so a smaller declined card sits in the
        // middle.
        const float x = hang ? column : (box.width - bounds.size.width) / 2;
        layer->setPosition(GXPoint(x, box.height - offset - bounds.size.height));
        // The step shrinks with the cards, so the part of each card that shows keeps its
        // proportion.
        offset += step * scale;
        container->addChild(layer);
    }
}

// ---------------------------------------------------------------- observers

void PlayerDockController::_queueInstant(std::function<void(PlayerDockController*)> step)
{
    // Runs a step when its turn in the animation queue comes, or at once when there is no queue.
    // The step receives the dock as its argument after the sentinel test, so it should use that
    // and not capture the dock itself.
    auto self = sharedSentinel();
    auto run = [self, step] {
        if (self && self->object)
            step(static_cast<PlayerDockController*>(self->object));
    };
    AnimationQueue* queue = _screen ? _screen->getAnimationQueue() : nullptr;
    if (!queue) {
        run();
        return;
    }
    queue->queueInstant([run](const AnimationPtr&) { run(); }, true);
}

void PlayerDockController::startObserving()
{
    if (!_player || !_game)
        return;
    using namespace kvdm::NotificationNames;
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    // The player is the default sender, so this dock hears its own player's notices and not those
    // of the others.
    void* sender = _player;
    auto self = sharedSentinel();
    // Registers one handler under this dock as the observer, which is what lets setPlayer and the
    // destructor remove them all in one call. A null sender stands for the player, and the handler
    // is skipped once the dock is gone.
    auto on = [this, &center, sender, self](const std::string& name,
                                            std::function<void(PlayerDockController*, const VRN::Notification&)> f,
                                            void* from) {
        center.addObserver(
            this, name,
            [self, f](void*, const VRN::Notification& n) {
                if (self && self->object)
                    f(static_cast<PlayerDockController*>(self->object), n);
            },
            from ? from : sender, 0);
    };
    on(
        PlayerStateChanged,
        [](PlayerDockController* dock, const VRN::Notification& n) {
            auto* change = dynamic_cast<const kvdm::PlayerStateChangedNotification*>(&n);
            if (!change || !dock->_game)
                return;
            // A notice whose previous state equals the present one needs no refresh. While stacks
            // are lifted the hand is left alone too, unless the state just left is the one tested
            // here by number.
            if (change->previous != dock->_game->getGameState().playerState() &&
                (dock->_liftedLayers.empty() || change->previous == kvdm::EPlayerState(13)))
                dock->queueTokenLayersRefresh();
        },
        nullptr);
    on(
        PlayerAttributesDidChange, [](PlayerDockController* dock, const VRN::Notification&) { dock->updateBanner(); },
        nullptr);
    // Gathering the troops into the hand as a combo starts to act moves no
    // token by a move of its own, and after a player who declined a turn
    // begins in the state the last one ended in (no state change to refresh
    // on): the gathering's own notice refreshes the hand.
    for (const std::string* name : {&PlayerRedeployingDefeatedTroops, &PlayerDidRedeployDefeatedTroops, &TroopsReadied})
        on(
            *name, [](PlayerDockController* dock, const VRN::Notification&) { dock->queueTokenLayersRefresh(); },
            nullptr);
    on(
        ComboAdded,
        [](PlayerDockController* dock, const VRN::Notification& n) {
            auto* added = dynamic_cast<const kvdm::ComboNotification*>(&n);
            const kvdm::RacePowerCombo* combo = added ? added->combo() : nullptr;
            // Whether the combo already has a layer is asked when the step runs, not when the
            // notice arrives. A rebuild may have added it meanwhile, and it would then stand there
            // twice.
            dock->_queueInstant([combo](PlayerDockController* d) {
                if (!combo || d->getComboLayer(combo))
                    return;
                d->addComboLayer(RacePowerComboLayer::create(combo));
                d->layoutComboLayers();
                d->updateActiveComboName();
            });
        },
        nullptr);
    on(
        ComboRemoved,
        [](PlayerDockController* dock, const VRN::Notification& n) {
            auto* removed = dynamic_cast<const kvdm::ComboNotification*>(&n);
            const kvdm::RacePowerCombo* combo = removed ? removed->combo() : nullptr;
            dock->_queueInstant([combo](PlayerDockController* d) {
                // The layer is looked up as late as possible, because a rebuild or the decline
                // animation may have taken it away already. The hand and the layout are brought up
                // to date even if it is not found.
                auto it = std::find_if(d->_comboLayers.begin(), d->_comboLayers.end(),
                                       [combo](const auto& layer) { return layer->getCombo() == combo; });
                if (it != d->_comboLayers.end()) {
                    (*it)->setTapCallback(nullptr);
                    (*it)->removeFromParentAndCleanup(true);
                    d->_comboLayers.erase(it);
                }
                // This already runs inside a queued step, so the hand is refreshed directly. It
                // still respects a suspension.
                if (d->_refreshCounter >= 0 && d->_player)
                    d->refreshTokenLayers(d->_player->handTokens());
                d->layoutComboLayers();
                d->updateActiveComboName();
            });
        },
        nullptr);
    // This notice comes from the screen and not from the player, so the screen is given as the
    // sender.
    if (_screen)
        on(
            GameScreen::kUserInteractionChanged,
            [](PlayerDockController* dock, const VRN::Notification&) {
                dock->_handLayers.any([dock](TokenGroupLayer* layer) {
                    if (layer->getDelegate())
                        layer->getDelegate()->refreshTouchState(layer);
                    return false;
                });
                // The turn may have passed meanwhile: what can be used follows.
                dock->_fadeUnusableStacks();
            },
            _screen);
    _observeTokenMoves();
}

// ---------------------------------------------------------------- hand tokens

void PlayerDockController::refreshTokenLayers(const kvdm::Tokens& hand)
{
    // Brings the stacks in line with the given tokens: each type gets its stack, made if need be,
    // stacks of missing types go, and then layout, fading and die follow. The list must hold the
    // whole hand, since a type left out of it loses its stack. An empty hand removes them all.
    if (!_tokensContainer || !_game)
        return;
    TokenGroupLayerManager* manager = _screen ? _screen->getTokenGroupLayerManager() : nullptr;
    hand.anyTypeGroup([&](const std::string& type, const std::vector<const kvdm::Token*>& group) {
        TokenGroupLayer* layer = _handLayers.find(type);
        if (!layer) {
            layer = TokenGroupLayer::create(_game, type);
            if (!layer)
                return false;
            layer->setDelegate(manager);
            // Named for the UI checks, which find a hand stack by its type.
            layer->setAssignedName("handTokens_" + type);
            _handLayers.add(layer);
            _tokensContainer->addChild(layer);
        }
        layer->setTokens(group);
        // Made empty, a stack took no touch: it does once it holds tokens (a
        // resumed game's hand, shown before anything refreshed it). Never
        // switched off here: the stack may be under a press.
        if (manager && !layer->isTouchEnabled() && layer->getDelegate() == manager)
            manager->refreshTouchState(layer);
        return false;
    });
    // The names are gathered first and the stacks removed afterwards, so the collection does not
    // change while it is being walked.
    std::vector<std::string> gone;
    _handLayers.any([&](TokenGroupLayer* layer) {
        if (!hand.hasType(layer->getTypeName()))
            gone.push_back(layer->getTypeName());
        return false;
    });
    for (const std::string& name : gone) {
        // A type that has left the hand is dropped from the lifted stacks too, or a stack with no
        // tokens behind it would linger there.
        _handLayers.remove(name, true);
        _liftedLayers.remove(name, true);
    }
    layoutTokenLayers();
    _fadeUnusableStacks();
    // Every refresh, the direct one of setPlayer too (a resumed game's rolled die), shows the die beside the hand.
    updateBonusIndicator(nullptr);
}

size_t PlayerDockController::getShownHandCount() const
{
    // A stack counts while it hangs in the hand's container and is visible. One that was moved
    // under another parent, or hidden, is left out.
    size_t count = 0;
    _handLayers.any([&](TokenGroupLayer* layer) {
        if (layer->getParent() == _tokensContainer && layer->isVisible())
            count += layer->count();
        return false;
    });
    return count;
}

void PlayerDockController::addTokensToTokenLayers(const std::vector<const kvdm::Token*>& tokens)
{
    // Joins the tokens already shown with the new ones and refreshes from the sum, because
    // refreshTokenLayers would remove the stacks of types it is not given. A token already shown
    // is not added twice: three shown and one of them passed again stay three.
    std::vector<const kvdm::Token*> all;
    _handLayers.any([&](TokenGroupLayer* layer) {
        all.insert(all.end(), layer->getTokens().begin(), layer->getTokens().end());
        return false;
    });
    for (const kvdm::Token* t : tokens)
        if (std::find(all.begin(), all.end(), t) == all.end())
            all.push_back(t);
    // Keep the layers of types not in the new list: only add.
    kvdm::Tokens merged(all);
    refreshTokenLayers(merged);
}

float PlayerDockController::_handScale() const
{
    // Full size is kept for the local player in display mode 0. All other hands are drawn at 0.7.
    return isLocalPlayer() && GameScreen::displayMode() == 0 ? 1.0f : kRemoteHandScale;
}

void PlayerDockController::layoutTokenLayers()
{
    if (!_tokensContainer || _handLayers.empty())
        return;
    const GXSize box = _tokensContainer->getContentSize();
    // The token pictures stand taller than any dock's container: they are
    // fitted to its height (never enlarged), and the stack takes the hand's
    // scale over that, so no hand is drawn past its container.
    float tallest = 0;
    _handLayers.any([&](TokenGroupLayer* layer) {
        // The token size already includes the token scale, so dividing by it gives the natural
        // height. Otherwise each new layout would start from the result of the last one. A chip 60
        // high at scale 0.5 is 120 by nature, and a box 90 high then gives 90 / 120 = 0.75.
        const float scale = layer->getTokenScale();
        if (scale > 0)
            tallest = std::max(tallest, layer->getTokenSize().height / scale);
        return false;
    });
    _handTokenScale = tallest > 0 ? std::min(1.0f, box.height / tallest) : 1.0f;
    const float scale = _handScale();
    // The two scales multiply. A chip 120 high in a box of 60 gets 0.5, a remote hand makes that
    // 0.35, and 0.35 * 120 = 42 is below 44, so the count goes beside the chip.
    const float drawn = _handTokenScale * scale;
    float width = 0;
    int count = 0;
    // Small chips (drawn under 44 points, a count's full size) keep their
    // count beside them, at a size that still reads: over a small chip it
    // would stand larger than the chip, over the dock's texts. The count
    // keeps its drawn size whatever the stack's scale.
    const bool small = drawn < 0.3f || drawn * tallest < kSmallChipHeight;
    _handLayers.any([&](TokenGroupLayer* layer) {
        layer->setScale(scale);
        layer->setTokenScale(_handTokenScale);
        // Dividing by the stack's scale cancels it out: at 0.7 the label gets 0.65 / 0.7, about
        // 0.93, and is drawn at 0.65 again.
        layer->setCountLabelScale((small ? kSmallHandCountScale : 1.0f) / scale);
        layer->setCountBesideToken(small);
        // The width is added up after the token scale is set, since the token size follows it. The
        // room for a count beside the chip must match what the placing pass below adds, or the row
        // would not be centred.
        width +=
            layer->getTokenSize().width * scale + (small && layer->getTokens().size() > 1 ? kSmallHandCountRoom : 0);
        ++count;
        return false;
    });
    width += kHandGap * float(std::max(0, count - 1));
    // Three stacks of 40 with gaps of 4 are 128 wide. In a box of 200 the row starts at 36, and
    // the centres fall at 56, 100 and 144.
    float x = (box.width - width) / 2;
    _handLayers.any([&](TokenGroupLayer* layer) {
        const float w = layer->getTokenSize().width * scale;
        // A stack is placed by the middle of its chip, hence the half width.
        layer->setPosition(GXPoint(x + w / 2, box.height / 2));
        x += w + kHandGap + (small && layer->getTokens().size() > 1 ? kSmallHandCountRoom : 0);
        return false;
    });
}

// The local player's stacks that cannot be used now look faded, each as one
// picture; another player's stacks never fade.
void PlayerDockController::_fadeUnusableStacks()
{
    TokenGroupLayerManager* manager = _screen ? _screen->getTokenGroupLayerManager() : nullptr;
    const bool local = isLocalPlayer();
    _handLayers.any([&](TokenGroupLayer* layer) {
        layer->setDrawnAsOnePicture(local);
        // Without a manager nobody can say whether a stack may be taken, so the local player's
        // stacks all look faded then.
        const bool usable = !local || (manager && manager->mayTake(layer));
        layer->setGroupOpacity(usable ? 255 : kFadedOpacity);
        return false;
    });
}

// Suspensions nest. Two calls bring the counter to -2, the first resume to -1 without effect, and
// the second to 0, which queues one refresh for all that was held back. Each suspend therefore
// needs its own resume.
void PlayerDockController::suspendTokenLayersRefresh() { --_refreshCounter; }

void PlayerDockController::resumeTokenLayersRefresh()
{
    if (++_refreshCounter == 0)
        queueTokenLayersRefresh();
}

void PlayerDockController::queueTokenLayersRefresh()
{
    // The counter and the hand are read when the step runs. A suspension begun after queueing
    // still holds the refresh back, and the tokens shown are those of that moment.
    _queueInstant([](PlayerDockController* dock) {
        if (dock->_refreshCounter < 0 || !dock->_player)
            return;
        dock->refreshTokenLayers(dock->_player->handTokens());
    });
}

void PlayerDockController::removeBonusIndicator()
{
    if (!_bonusIndicator)
        return;
    _bonusIndicator->removeFromParentAndCleanup(true);
    // This gives back the reference that updateBonusIndicator took. Clearing the pointer lets a
    // second call pass without effect.
    _bonusIndicator->release();
    _bonusIndicator = nullptr;
}

// The given stack, else the stack the screen lifts (a drag under way), else the hand's stack of the race.
TokenGroupLayer* PlayerDockController::_bonusIndicatorTarget(TokenGroupLayer* layer,
                                                             const kvdm::RacePowerCombo& active) const
{
    if (layer)
        return layer;
    TokenGroupLayerManager* manager = _screen ? _screen->getTokenGroupLayerManager() : nullptr;
    TokenGroupLayer* lifted = manager ? manager->getDraggedLayer() : nullptr;
    // A dragged stack that has no parent is not being drawn, so the die would not be seen on it.
    // The hand's stack is taken instead.
    if (lifted && lifted->getParent())
        return lifted;
    return _handLayers.find(active.raceTokenType());
}

void PlayerDockController::updateBonusIndicator(TokenGroupLayer* layer)
{
    // The old die goes before anything is tested, so each early return below leaves the dock
    // without one.
    removeBonusIndicator();
    if (!_game || !_player)
        return;
    kvdm::GameState& state = _game->getGameState();
    const kvdm::RacePowerCombo* active = state.activeCombo();
    // The die belongs to the dock of the player now acting, and needs a value to show and a combo
    // with a race. In the other docks this call just removes what was there.
    if (state.activePlayer() != _player || state.dieValue() == kNoDieValue || !active || !active->race())
        return;
    GXNode* target = _bonusIndicatorTarget(layer, *active);
    GXSprite* sprite = target ? dockart::spriteNamed(bonusIndicatorPicture(state.dieValue())) : nullptr;
    if (!sprite)
        return;
    sprite->setAnchorPoint(GXPoint(0.5f, 0.5f));
    const GXSize size = target->getContentSize();
    const bool quarter = TokenGroupLayer::isDesktopPointerMode() && _game->isLocalPlayer(*_player);
    // These places suit a target that has a size. For one of 80 by 60 the die sits at (20, 15) in
    // the pointer mode of the local player, and otherwise at the far corner (80, 60).
    GXPoint at = quarter ? GXPoint(size.width / 4, size.height / 4) : GXPoint(size.width, size.height);
    // A stack has no size of its own: the die stands left of its chip, at
    // two thirds of its height, clear of the chip and of its count.
    if (auto* stack = dynamic_cast<TokenGroupLayer*>(target); stack && size.width <= 0) {
        // The stack's origin is the middle of its chip. With a chip of 40 by 40 and a die picture
        // of 44 by 44, the scale is 40 * 0.66 / 44 = 0.6 and the die is 26.4 wide. It then stands
        // at x = -20 - 13.2 - 2 = -35.2. The scale has to be set before the position, which uses
        // it.
        const GXSize chip = stack->getTokenSize();
        const float side = sprite->getContentSize().height;
        if (side > 0 && chip.height > 0)
            sprite->setScale(std::min(1.0f, chip.height * 0.66f / side));
        at = GXPoint(-chip.width / 2 - sprite->getContentSize().width * sprite->getScale() / 2 - 2, 0);
    }
    sprite->setPosition(at);
    sprite->setAssignedName("bonusIndicator");
    target->addChild(sprite, 1000);
    // The dock keeps its own reference, since the stack that carries the die may be removed first.
    // The pointer then still holds good when the die is taken away.
    sprite->retain();
    _bonusIndicator = sprite;
}

// ---------------------------------------------------------------- drop target

bool PlayerDockController::accepts(TokenGroupLayer* layer)
{
    // A stack is taken when it lies over the hand's container and the rules let its first token
    // return to the hand. Enter and drop both ask here, so what a hover shows and what a drop does
    // follow the same test.
    if (!layer || !_tokensContainer || !_tokensContainer->getParent() || !_game || !_player || !layer->getFirstToken())
        return false;
    // Position and bounding box have to be in the same space, which is that of the container's
    // parent.
    const GXPoint p = _tokensContainer->getParent()->convertToNodeSpace(layer->getWorldPosition());
    if (!_tokensContainer->boundingBox().containsPoint(p))
        return false;
    return _game->canRedeployToken(layer->getFirstToken(), kvdm::Location::makePlayerHand(_player));
}

bool PlayerDockController::tokenGroupDidEnter(TokenGroupLayer* layer)
{
    if (!accepts(layer))
        return false;
    // A stack that is moving does not light up the container, but the hover is still reported to
    // its delegate.
    if (!layer->isMoving())
        setOpacity(_tokensContainerHighlight, _highlightOpacity);
    if (layer->getDelegate())
        layer->getDelegate()->tokenGroupLayerHover(layer, kvdm::Location::makePlayerHand(_player), 2);
    return true;
}

bool PlayerDockController::tokenGroupDidExit(TokenGroupLayer*)
{
    setOpacity(_tokensContainerHighlight, 0);
    return false;
}

bool PlayerDockController::tokenGroupDidDrop(TokenGroupLayer* layer)
{
    if (!accepts(layer))
        return false;
    // The delegate is called after the layer has left its parent, so a reference is held until the
    // end.
    GXObjectPtr<TokenGroupLayer> keep(layer);
    const kvdm::Location hand = kvdm::Location::makePlayerHand(_player);
    // The token is read before the move, because it is needed again once the game has acted and
    // the layer is gone.
    const kvdm::Token* token = layer->getFirstToken();
    // The highlight goes out before the game is asked, so a refused drop does not leave it lit.
    setOpacity(_tokensContainerHighlight, 0);
    try {
        // Asked again: the state may have changed since the hover.
        if (!_game->isReadyForAction() || !_game->canRedeployToken(token, hand))
            return false;
        // The layer is removed after this call has succeeded. If the game refuses or throws, the
        // layer stays where it is and the caller gets false.
        _game->redeployToken(token, hand);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "PlayerDockController - drop refused: " << e.message();
        return false;
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "PlayerDockController - drop refused: " << e.what();
        return false;
    }
    layer->removeFromParentAndCleanup(true);
    // The hand shows the token at once; the rules' move confirms it.
    addTokensToTokenLayers({token});
    if (layer->getDelegate())
        layer->getDelegate()->tokenGroupLayerDrop(layer, hand, 2);
    return true;
}

void PlayerDockController::registerDropTargets(TokenGroupLayerManager* manager)
{
    if (!manager)
        return;
    // The hand and the avatar are two separate targets with the same player behind them. What is
    // added here must be withdrawn in unregisterDropTargets, which the destructor calls.
    manager->addDropTarget(this);
    if (_assignedTokensTarget)
        manager->addDropTarget(_assignedTokensTarget.get());
    installLiftedTokensPreview(_screen, manager);
}

void PlayerDockController::unregisterDropTargets(TokenGroupLayerManager* manager)
{
    if (!manager)
        return;
    manager->removeDropTarget(this);
    if (_assignedTokensTarget)
        manager->removeDropTarget(_assignedTokensTarget.get());
}

// ---------------------------------------------------------------- score reveal

GXPoint PlayerDockController::getCoinRevealOffset()
{
    if (!_coinReveal)
        return GXPoint(0, 0);
    // The shift is half the coin's box at its present scale, so a coin of 60 by 60 moves by (30,
    // 30). It has to be asked before the coin is shrunk to the button.
    const GXRect box = _coinReveal->boundingBox();
    return GXPoint(box.size.width / 2, box.size.height / 2);
}

void PlayerDockController::onScoreButtonTapped(GXObject*, unsigned int)
{
    // A coin still on show means a reveal is under way, so further taps are ignored until it has
    // turned back. Coins are shown for the local player alone.
    if (_coinReveal || !_scoreButton || !_scoreButton->getParent() || !_player || !isLocalPlayer())
        return;
    auto coin = CoinLayer::create(_player->getCoins(), 0);
    if (!coin)
        return;
    // The member has to be set before getCoinRevealOffset is asked, which measures the coin
    // through it.
    _coinReveal = coin.get();
    coin->ignoreAnchorPointForPosition(false);
    coin->setAnchorPoint(GXPoint(0.5f, 0.5f));
    _scoreButton->setVisible(false);
    coin->setRotation(_scoreButton->getRotation());
    // The natural scale and the shift are noted while the coin has its full size. The next steps
    // shrink it, and both are needed as the goal of the opening and for the way back.
    _coinNaturalScale = coin->getScale();
    _coinOffset = getCoinRevealOffset();
    const float width = coin->getContentSize().width;
    const float buttonWidth = _scoreButton->boundingBox().size.width;
    // The coin starts as wide as the button it replaces: 120 wide over a button of 30, it begins
    // at 0.25. A coin without width keeps scale 1 and avoids a division by zero.
    coin->setScale(width > 0 ? buttonWidth / width : 1.0f);
    coin->setPosition(_scoreButton->getPosition());
    _scoreButton->getParent()->addChild(coin.get(), _scoreButton->getZOrder());
    // The hold runs on the coin itself, so the coin always turns back and the next tap shows the coins anew.
    auto self = sharedSentinel();
    // The hold and the opening start together. Of the 1.25 seconds the first 0.25 go to the
    // opening, so the open coin stands for one second before it turns back.
    coin->runAction(
        GXSequence::createWithTwoActions(GXDelayTime::create(kCoinRevealHold), GXCallLambda::create([self] {
                                             if (self && self->object)
                                                 static_cast<PlayerDockController*>(self->object)->_hideCoinReveal(0);
                                         })));
    coin->runAction(GXSpawn::create(GXScaleTo::create(kCoinRevealSeconds, _coinNaturalScale),
                                    GXMoveBy::create(kCoinRevealSeconds, _coinOffset),
                                    GXDoubleSidedLayer::createFlip(kCoinRevealSeconds, kmVec3{0, 1, 0}, 180), nullptr));
}

void PlayerDockController::_hideCoinReveal(float)
{
    if (!_coinReveal || !_scoreButton)
        return;
    // The closing step holds its own reference to the coin, so the coin can be taken away even
    // when the dock has gone in the meantime.
    GXObjectPtr<GXNode> coin = _coinReveal;
    const float width = coin->getContentSize().width;
    const float target = width > 0 ? _scoreButton->boundingBox().size.width / width : 1.0f;
    auto self = sharedSentinel();
    // Closing mirrors the opening: back to the button's width, the flip to 0, and the shift with
    // its signs turned, so the coin ends where the button stands.
    coin->runAction(GXSequence::createWithTwoActions(
        GXSpawn::create(GXScaleTo::create(kCoinRevealSeconds, target),
                        GXDoubleSidedLayer::createFlip(kCoinRevealSeconds, kmVec3{0, 1, 0}, 0),
                        GXMoveBy::create(kCoinRevealSeconds, GXPoint(-_coinOffset.x, -_coinOffset.y)), nullptr),
        GXCallLambda::create([self, coin] {
            coin->removeFromParentAndCleanup(true);
            if (!self || !self->object)
                return;
            auto* dock = static_cast<PlayerDockController*>(self->object);
            // Clearing the pointer is what lets the next tap open a new reveal. The button comes
            // back at the same moment, once the coin no longer covers its place.
            dock->_coinReveal = nullptr;
            if (dock->_scoreButton)
                dock->_scoreButton->setVisible(true);
        })));
}

// ---------------------------------------------------------------- decline flip

AnimationPtr PlayerDockController::comboDecliningAnimation(const kvdm::RacePowerCombo& combo, float duration)
{
    struct AnimData {
        GXObjectPtr<GXDoubleSidedLayer> card;
    };
    // Start, stop and the closing action are separate functions, so the card they work on lives in
    // a shared block.
    auto data = std::make_shared<AnimData>();
    auto self = sharedSentinel();
    const kvdm::RacePowerCombo* target = &combo;
    auto start = [self, data, target, duration](const AnimationPtr& animation) {
        auto* dock = self ? static_cast<PlayerDockController*>(self->object) : nullptr;
        if (!dock || !dock->_screen || !dock->_player) {
            // An animation that cannot begin has to be finished here, or whoever waits for its end
            // would go on waiting.
            animation->finish();
            return;
        }
        GXObjectPtr<RacePowerComboLayer> front;
        for (auto it = dock->_comboLayers.begin(); it != dock->_comboLayers.end();) {
            const kvdm::RacePowerCombo* c = (*it)->getCombo();
            const bool live = std::any_of(dock->_player->liveCombos().begin(), dock->_player->liveCombos().end(),
                                          [c](const auto& own) { return own.get() == c; });
            // The declining combo is tested first, so its layer is kept even if the player's list
            // no longer holds it. Layers of other combos that have left the list are cleared away.
            if (c == target) {
                front = *it;
            } else if (!live) {
                (*it)->removeFromParentAndCleanup(true);
                // erase returns the following element, so the loop goes on without the increment,
                // which would skip one.
                it = dock->_comboLayers.erase(it);
                continue;
            }
            ++it;
        }
        GXNode* overlay = dock->_screen->orientOverlayNodeForPlayer(*dock->_player);
        auto back = RacePowerComboLayer::create(target);
        // When the flip cannot be shown, the result still has to be: the layer takes its declined
        // look at once, the stack is laid out again and the animation ends.
        if (!front || !front->getParent() || !overlay || !back) {
            if (front)
                front->refreshDeclineLook();
            dock->layoutComboLayers();
            animation->finish();
            return;
        }
        const GXRect box = front->boundingBox();
        // The centre is worked out while the layer still has its parent, whose space the box is
        // given in. The card then appears in the overlay right where the layer stood.
        const GXPoint centre = GXNode::convertToNodeSpace(overlay, front->getParent(), box.getCenter());
        front->removeFromParentAndCleanup(true);
        data->card = GXDoubleSidedLayer::create();
        data->card->ignoreAnchorPointForPosition(false);
        data->card->setAnchorPoint(GXPoint(0.5f, 0.5f));
        data->card->setPosition(centre);
        // The dock's own layer is the front and a second layer of the same combo is the back. The
        // front is taken up again in the dock afterwards, while the back serves for the flip
        // alone.
        data->card->setFrontNode(front.get());
        data->card->setBackNode(back.get());
        overlay->addChild(data->card.get());
        // Growing and shrinking take half the time each, so with a duration of 1 second the card
        // is 1.5 times its size after 0.5 seconds and back to normal as the flip ends.
        GXFiniteTimeAction* grow = GXScaleBy::create(duration / 2, 1.5f);
        data->card->runAction(GXSequence::createWithTwoActions(
            GXSpawn::createWithTwoActions(GXDoubleSidedLayer::createFlip(duration, kmVec3{0, 1, 0}, 0),
                                          GXSequence::createWithTwoActions(grow, grow->reverse())),
            GXCallLambda::create([self, data, front, animation] {
                // The front leaves the card before the card is cleaned up, and keeps its own state
                // because its removal passes false. It is needed again right after this.
                if (data->card) {
                    data->card->setBackNode(nullptr);
                    front->removeFromParentAndCleanup(false);
                    data->card->removeFromParentAndCleanup(true);
                    data->card = nullptr;
                }
                // The look is renewed before the layout, which measures the layer and hangs it
                // back into one of the dock's containers.
                front->refreshDeclineLook();
                if (self && self->object)
                    static_cast<PlayerDockController*>(self->object)->layoutComboLayers();
                // The animation may have been ended by other means while the card was turning, so
                // it is not finished a second time.
                if (!animation->isFinished())
                    animation->finish();
            })));
        // The hand is brought up to date as the flip starts and does not wait for its end, unless
        // refreshes are suspended.
        if (dock->_refreshCounter >= 0)
            dock->refreshTokenLayers(dock->_player->handTokens());
    };
    auto stop = [data](const AnimationPtr&) {
        // A card that is already cleared means the closing step has done its work, and nothing is
        // left to remove here.
        if (data->card) {
            data->card->removeFromParentAndCleanup(true);
            data->card = nullptr;
        }
    };
    AnimationPtr animation = LambdaAnimation::createLambda(start, stop, false);
    return animation;
}

} // namespace kvapp
