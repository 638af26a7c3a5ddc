#pragma once
// The panel a game screen shows for each player: banner in the player's
// colour, avatar in its ring, name, active combo name, the player's combos
// (one RacePowerComboLayer each), the tokens in hand (one token group layer
// per token type, dragged from and dropped back onto the dock), the local
// player's score reveal and the reinforcement die's bonus indicator. The
// dock kinds lay out the combos and choose the chat bubble.
//
// Contract:
// - setPlayer (again: reload) removes every observation, observes the
//   player's rules notifications and rebuilds banner, hand and combos.
//   Changes that must follow the rule events in order are queued on the
//   screen's animation queue.
// - The dock is a drop target for tokens going back to its player's hand
//   (inside "tokensContainer" and allowed by the rules); its second target,
//   the avatar frame, takes tokens assigned to the player. A drop the rules
//   refuse when it happens (std::exception or VRN::Exception) is logged and
//   refused; nothing escapes a handler.
// - The hand follows the rules' token moves of its player (a conquest from
//   the hand, a redeploy into or out of it, the troops gathered into it as a
//   combo starts to act) as soon as the queue reaches them; while a dragged
//   stack hovers a region the hand shows what would stay after the attack,
//   the tokens it would take lifted above it. Once the drag is over and the
//   conquest's result shown, no stack stays lifted: they fly into the region
//   taken, or go back into the hand.
// - Other players' token moves fly a one-token piece of the stack they
//   come from; the stack shows the rest until the rules' move refreshes it.
// - The hand's stacks take scale 1 for the local player in display mode 0,
//   else 0.7, over a fit of the token pictures to the container's height:
//   no hand is drawn past its container. A stack dragged whole takes 1.5
//   (1 where the hand takes 0.7); a stack flying back lands at the hand's
//   scale.
// - Every hand refresh fades the local player's stacks that cannot be used
//   now (opacity 128, each drawn as one picture) and shows the others at
//   255, as it does again whenever the screen's input comes or goes (the
//   turn may have passed); another player's stacks never fade.
// - Every hand refresh (setPlayer's own too) ends with the bonus indicator:
//   the die the active player rolled stands beside the race's stack while
//   the rules hold a die value, also in a resumed game. It goes on the stack
//   asked for, else on the stack being dragged, else on the race's stack.
// - The player's clock (a TimerIndicatorController embedded in the dock's
//   layout, "timerControllerRootNode") is kept when the layout has one and hidden
//   until an online game gives it a time; a layout without it has none.
// - A player counts as computer-played when the engine seats a bot there or
//   the in-game controller reports the player replaced by a robot (online
//   games): the bot ring and picture.
// - A game state replaced as a whole (a resumed game's first event) makes
//   new players: the dock takes its seat's new player at once and rebuilds
//   on the next frame.
// - The destructor removes every observation and every layer it added.
// - Main thread only.
#include "kvingame/docks/AssignedTokensOnPlayerDropTarget.h"
#include "kvingame/panels/ModalComboDetailsController.h"
#include "kvingame/docks/PlayerController.h"
#include "kvingame/pieces/RacePowerComboLayer.h"
#include "kvingame/map/TokenGroupLayerDropTarget.h"
#include "kvingame/pieces/TokenGroupLayerMap.h"

#include "onlineui/players/TimerIndicatorController.h"

#include "gx/GXAnimationQueue.h"
#include "gx/GXTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace gx {
class GXSpriteFrame;
class SpawnAnimation;
namespace extension {
class GXControlButton;
} // namespace extension
} // namespace gx
namespace kvdm {
class Location;
class Region;
class RacePowerCombo;
class Token;
class Tokens;
} // namespace kvdm

namespace kvapp {

class TokenGroupLayer;
class TokenGroupLayerManager;

class PlayerDockController : public PlayerController, public TokenGroupLayerDropTarget {
public:
    ~PlayerDockController() override;

    // The first of the screen's docks that shows the player, or null.
    static PlayerDockController* dockOf(GameScreen& screen, const kvdm::Player& player);

    void setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player) override;
    virtual void reload();
    // The pictures the dock may show later in the game (its player's colour's).
    virtual std::vector<std::string> picturesShownLater() const;
    virtual void setActive(bool on);
    // The place of the game screen's turn counter while it is this player's turn.
    gx::GXNode* getTurnCounterContainer() const { return _turnCounterContainer; }
    virtual gx::GXNode* getCoinTargetNode();
    virtual bool isUpsideDown() const { return _upsideDown; }
    void setUpsideDown(bool upsideDown) { _upsideDown = upsideDown; }
    virtual gx::AnimationPtr makeExpandAnimation() { return {}; }
    virtual gx::AnimationPtr makeCollapseAnimation() { return {}; }
    virtual void startObserving();
    virtual void rebuildComboLayers();
    virtual void layoutComboLayers() = 0;
    virtual void addComboLayer(const gx::GXObjectPtr<RacePowerComboLayer>& layer);
    virtual void queueTokenLayersRefresh();
    virtual void layoutTokenLayers();
    virtual gx::GXPoint getCoinRevealOffset();

    RacePowerComboLayer* getComboLayer(const kvdm::RacePowerCombo* combo) const;
    gx::GXObjectPtr<RacePowerComboLayer> getLastComboLayer() const;
    const std::vector<gx::GXObjectPtr<RacePowerComboLayer>>& getComboLayers() const { return _comboLayers; }
    std::string getPlayerColorName() const;
    // The red, green and blue of the player's colour in the colour set in use
    // (its avatar profile's; without one, the set's colour of that name).
    gx::gxColor3B getPlayerColor() const;
    void registerDropTargets(TokenGroupLayerManager* manager);
    void unregisterDropTargets(TokenGroupLayerManager* manager);
    void updateBanner();
    void updateActiveComboName();

    // Hand tokens.
    void refreshTokenLayers(const kvdm::Tokens& hand);
    void addTokensToTokenLayers(const std::vector<const kvdm::Token*>& tokens);
    void suspendTokenLayersRefresh();
    void resumeTokenLayersRefresh();
    int getRefreshCounter() const { return _refreshCounter; }
    TokenGroupLayer* getHandLayer(const std::string& typeName) const { return _handLayers.find(typeName); }
    size_t getHandLayerCount() const { return _handLayers.size(); }
    // The tokens the hand shows now: those of its stacks standing in the dock.
    size_t getShownHandCount() const;
    gx::GXNode* getTokensContainer() const { return _tokensContainer; }
    gx::GXNode* getAvatarFrame() const { return _avatarFrame; }
    gx::GXNode* getAvatarPortrait() const { return _avatarPortrait; }
    gx::GXNode* getBannerActive() const { return _bannerActive; }
    gx::GXNode* getPlayerNameLabel() const { return _playerNameLabel; }
    gx::GXNode* getActiveComboNameLabel() const { return _activeComboNameLabel; }
    gx::GXNode* getScoreButton() const { return _scoreButton; }
    // The player's clock; null when the dock's layout has none.
    gx::extension::TimerIndicatorController* getTimerIndicator() const { return _timerIndicator.get(); }
    gx::GXNode* getCoinReveal() const { return _coinReveal.get(); }
    // The combo details opened by a tap on a combo, while they are open.
    ModalComboDetailsController* getComboDetails() const { return _comboDetails.get(); }

    // Token flights and lifted tokens.
    // A token's flight between two places (region, hand, player); a token
    // from nowhere pops up where it lands.
    gx::AnimationPtr moveTokenAnimation(const kvdm::Location& from, const kvdm::Location& to, const kvdm::Token* token);
    // A drag starts on a hand stack: that stack leaves the hand keeping its
    // first `count` tokens; the rest stay in the hand as a new stack, which
    // is returned (null when the whole stack left or it is not a hand stack).
    TokenGroupLayer* detachDraggedTokens(TokenGroupLayer* layer, size_t count) override;
    // The tokens an attack would take where the dragged stack is (empty: none).
    void showLiftedTokens(TokenGroupLayer* dragged, const std::vector<const kvdm::Token*>& tokens);
    // Adds to `spawn` (made when empty) one flight per lifted stack into the
    // region; a lifted stack that cannot fly (empty, off the screen) is put away.
    void makeLiftedTokensAnimation(gx::GXObjectPtr<gx::SpawnAnimation>& spawn, const kvdm::Region* region);
    void removeLiftedTokenLayers();
    TokenGroupLayer* getLiftedLayer(const std::string& typeName) const { return _liftedLayers.find(typeName); }
    size_t getLiftedLayerCount() const { return _liftedLayers.size(); }
    // Where a stack of the layer's type sits in the hand, in the layer's parent's space.
    gx::GXPoint getTokenGroupLayerSlotPosition(TokenGroupLayer* layer);
    // Flies a stack into its slot of the hand, then refreshes the hand (empty when not animated).
    gx::AnimationPtr makeTokenGroupLayerAnimation(TokenGroupLayer* layer, bool animated, float duration);
    // Installs on the manager the hover preview that lifts the attack's tokens in the current player's dock.
    static void installLiftedTokensPreview(GameScreen* screen, TokenGroupLayerManager* manager);

    // The flip of a combo going into decline (queued by the screen).
    gx::AnimationPtr comboDecliningAnimation(const kvdm::RacePowerCombo& combo, float duration);

    void updateBonusIndicator(TokenGroupLayer* layer);
    void removeBonusIndicator();
    gx::GXNode* getBonusIndicator() const { return _bonusIndicator; }

    // Drop target.
    bool accepts(TokenGroupLayer* layer);
    bool tokenGroupDidEnter(TokenGroupLayer* layer) override;
    bool tokenGroupDidExit(TokenGroupLayer* layer) override;
    bool tokenGroupDidDrop(TokenGroupLayer* layer) override;
    bool tokenGroupDidCancel(TokenGroupLayer*) override { return false; }
    // The hand's side of a drag.
    std::vector<TokenGroupLayer*> handStacks() const override;
    bool holdsInHand(TokenGroupLayer* layer) const override;
    void takeBackDraggedTokens(TokenGroupLayer* layer, float seconds) override;
    const kvdm::Player* getHandOwner() const override { return getPlayer(); }
    std::string getHandColorName() const override { return getPlayerColorName(); }
    AssignedTokensOnPlayerDropTarget* getAssignedTokensTarget() const { return _assignedTokensTarget.get(); }

    void onAvatarPressed(gx::GXObject* sender, unsigned int event);
    void onAvatarReleased(gx::GXObject* sender, unsigned int event);
    void onScoreButtonTapped(gx::GXObject* sender, unsigned int event);

protected:
    PlayerDockController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    void _onComboTapped(RacePowerComboLayer* layer, bool held, bool pressed);
    void _highlightRegionsOf(const std::function<bool(const kvdm::RacePowerCombo*)>& owned);
    void _clearHighlights();
    void _requestPortrait(bool computer);
    static void showPortrait(gx::extension::GXControlButton* avatar, gx::GXSpriteFrame* frame);
    // A plain tap on a combo: its details over the screen, turned to the current player.
    void _openComboDetails(const kvdm::RacePowerCombo* combo);
    void _observeTokenMoves();
    // The scale of the hand's stacks: 1 for the local player in display mode 0, else 0.7.
    float _handScale() const;
    void _fadeUnusableStacks();
    TokenGroupLayer* _bonusIndicatorTarget(TokenGroupLayer* layer, const kvdm::RacePowerCombo& active) const;
    void _onDragOver(TokenGroupLayer* dragged, bool returned);
    void _onFullStateChanged();
    void _popTokenAt(gx::GXObjectPtr<TokenGroupLayer>& holder, const kvdm::Token* token, gx::GXNode* targetNode,
                     const gx::GXPoint& targetPoint, const gx::AnimationPtr& animation);
    void _queueAnimation(const gx::AnimationPtr& animation);
    void _removeAllComboLayers();
    void _hideCoinReveal(float);
    // Runs a step on the screen's animation queue (at once without one).
    void _queueInstant(std::function<void(PlayerDockController*)> step);
    // A stack of combos either hangs from its container's top on one column
    // centred on its widest combo, or stands centred, each combo on its own width.
    enum class ComboStackPlacement { HangFromTop, CentreEach };
    static void _stackInto(gx::GXNode* container, const std::vector<RacePowerComboLayer*>& layers, float step,
                           float declineScale, ComboStackPlacement placement);

    gx::GXNode* _bannerIdle = nullptr;
    gx::GXNode* _bannerActive = nullptr;
    gx::GXNode* _avatarPortrait = nullptr;
    gx::GXNode* _avatarFrame = nullptr;
    gx::GXNode* _playerNameLabel = nullptr;
    gx::GXNode* _activeComboNameLabel = nullptr;
    gx::GXNode* _turnCounterContainer = nullptr;
    gx::GXNode* _tokensContainer = nullptr;
    gx::GXNode* _tokensContainerHighlight = nullptr;
    gx::GXNode* _scoreButton = nullptr;
    std::unique_ptr<AssignedTokensOnPlayerDropTarget> _assignedTokensTarget;
    std::vector<gx::GXObjectPtr<RacePowerComboLayer>> _comboLayers;
    unsigned char _highlightOpacity = 255;
    gx::GXObjectPtr<gx::GXNode> _coinReveal;
    float _coinNaturalScale = 1.0f;
    gx::GXPoint _coinOffset;
    TokenGroupLayerMap _handLayers;
    TokenGroupLayerMap _liftedLayers;
    int32_t _refreshCounter = 0;
    float _handTokenScale = 1.0f; // the token pictures' fit to the container
    gx::GXNode* _bonusIndicator = nullptr;
    bool _upsideDown = false;
    gx::GXObjectPtr<ModalComboDetailsController> _comboDetails; // while open
    gx::GXObjectPtr<gx::extension::TimerIndicatorController> _timerIndicator;
};

} // namespace kvapp
