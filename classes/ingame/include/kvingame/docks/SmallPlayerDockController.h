#pragma once
// The compact dock (opponents of the two-or-three-player screen; base of the
// stacked players): the player dock whose combos sit in a drawer
// ("playerCombosContainer") that slides out of the dock and back. A tap on
// the dock or on "expandButton" toggles it; openings and closings can be
// chained with completions and queued as animations.
//
// Contract: create loads "SmallPlayerDockController" (VRN::Exception when it
// cannot). Every expand or collapse calls the completions still pending
// with false and its own with true when it ends. The drawer starts closed
// after setPlayer; it opens upwards, or downwards (the dock then in front of
// its neighbours until it closes) where the window has no room above it. Chat bubbles use "ChatBubbleUpController" at
// the avatar frame. Main thread only.
#include "kvingame/docks/PlayerDockController.h"

#include <cstdint>
#include <functional>
#include <list>

namespace kvapp {

class SmallPlayerDockController : public PlayerDockController {
public:
    using Completion = std::function<void(bool finished)>;

    static gx::GXObjectPtr<SmallPlayerDockController> create();

    void setPlayer(kvdm::Game* game, GameScreen* screen, kvdm::Player* player) override;
    void reload() override;
    std::vector<std::string> picturesShownLater() const override;
    void layoutComboLayers() override;
    gx::AnimationPtr makeExpandAnimation() override;
    gx::AnimationPtr makeCollapseAnimation() override;

    virtual void expand(bool animated, Completion completion);
    virtual void collapse(bool animated, Completion completion);
    virtual void stopDrawerActions();

    void collapseIfExpanded(bool animated);
    void expandIfCollapsed(bool animated);
    void toggleDrawer();
    void setExpandButtonVisible(bool visible);
    void cancelPendingExpansions();
    void completeFirstPendingExpansion();
    bool isExpanded() const { return _expanded; }
    gx::GXNode* getDrawer() const { return _playerCombosContainer; }
    gx::GXNode* getExpandButton() const { return _expandButton; }
    void onExpandButton(gx::GXObject* sender, unsigned int event);

protected:
    SmallPlayerDockController() = default;
    ~SmallPlayerDockController() override;
    void showChatBubble(const std::string& text, int emoticon) override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    void _updateExpandButtonImages();
    gx::GXPoint _openPosition();
    gx::GXNode* _frontNode();
    void _addCompletion(Completion completion);
    gx::AnimationPtr _drawerAnimation(bool open);

    gx::GXNode* _coloredHighlights = nullptr;
    gx::GXNode* _expandButton = nullptr;
    gx::GXNode* _playerCombosContainer = nullptr;
    gx::GXPoint _collapsedPosition;
    gx::GXPoint _expandedPosition;
    bool _expanded = false;
    int _restingZOrder = 0;
    static constexpr int kFrontZOrder = 1000;
    std::list<std::pair<Completion, uint32_t>> _pendingCompletions;
    uint32_t _nextCompletionId = 1;
};

} // namespace kvapp
