#pragma once
// The dock of the four-or-five-player screen (and of the small screens): a
// banner with avatar and name that opens into a drawer where the combos
// stack 30 points apart and the hand tokens grow from the compact row into
// the drawer. The screen follows openings and closings through the
// expansion callback.
//
// Contract: create(bottom) loads "BottomStackedPlayerController" or
// "StackedPlayerController" (VRN::Exception when it cannot). Placing at
// openness t sizes the root between its closed and open sizes, keeps the
// banner at the top, grows the drawer to t of its height and draws hand
// tokens at 2 - t times their scale. While always-expanded a collapse only
// completes. Chat bubbles use "ChatBubbleLeftController" at the avatar
// frame. Main thread only.
#include "kvingame/docks/ActionButtonsController.h"
#include "kvingame/docks/SmallPlayerDockController.h"

namespace kvapp {

class StackedPlayerController : public SmallPlayerDockController {
public:
    enum EExpansionSequence { ExpansionStarted = 0, ExpansionProgress = 1, ExpansionEnded = 2 };
    using ExpansionCallback =
        std::function<void(const gx::GXObjectPtr<StackedPlayerController>&, bool opening, EExpansionSequence)>;

    static gx::GXObjectPtr<StackedPlayerController> create(bool bottom);

    void setExpansionCallback(ExpansionCallback callback) { _expansionCallback = std::move(callback); }
    void setAlwaysExpanded(bool always);
    void setScoreButtonVisible(bool visible);

    void setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player) override;
    void setActive(bool on) override;
    gx::GXNode* getCoinTargetNode() override;
    gx::GXPoint getCoinRevealOffset() override;
    void layoutComboLayers() override;
    void queueTokenLayersRefresh() override;
    void layoutTokenLayers() override;
    void stopDrawerActions() override;
    void expand(bool animated, Completion completion) override;
    void collapse(bool animated, Completion completion) override;

    // Lays the dock out at openness t (0 closed, 1 open).
    void placeAt(float t);
    gx::GXNode* getDrawerNode() const { return _drawer; }
    // The closed dock's size: a row of docks is laid out for it.
    const gx::GXSize& getCollapsedSize() const { return _collapsedSize; }
    gx::GXNode* getBackgroundLight() const { return _backgroundLight; }

protected:
    StackedPlayerController() = default;
    ~StackedPlayerController() override;
    void showChatBubble(const std::string& text, int emoticon) override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    void _tell(bool opening, EExpansionSequence phase);
    void _run(bool opening, bool animated);

    gx::GXSize _collapsedSize;
    gx::GXSize _expandedSize;
    gx::GXNode* _bannerNode = nullptr;
    gx::GXNode* _backgroundLight = nullptr;
    gx::GXNode* _drawer = nullptr;
    gx::GXSize _drawerSize;
    gx::GXNode* _openTokensContainer = nullptr;
    gx::GXPoint _collapsedTokensPosition;
    float _collapsedTokensScale = 1.0f;
    bool _alwaysExpanded = false;
    ExpansionCallback _expansionCallback;
};

// The stacked player with its own action buttons (small face-to-face screen).
class StackedPlayerControllerWithActionButtonController : public StackedPlayerController {
public:
    static gx::GXObjectPtr<StackedPlayerControllerWithActionButtonController> create();
    void setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player) override;
    ActionButtonsController* getActionButtons() const { return _actionButtons.get(); }

protected:
    StackedPlayerControllerWithActionButtonController() = default;
    ~StackedPlayerControllerWithActionButtonController() override;
    void _onWillLoad() override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    gx::GXObjectPtr<ActionButtonsController> _actionButtons;
};

} // namespace kvapp
