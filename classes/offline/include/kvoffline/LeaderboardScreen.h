#pragma once
// The leaderboard screen: one panel at a time (the menu or a ranks panel)
// in its "panelHost", panels swapped by the screen's "pull up anim" and
// "pull down anim" timelines played one after the other on its queue.
//
// Contract:
// - create(mode, players, worldwide) opens on the ranks panel of that mode
//   once the enter transition has finished: mode 0 solo, 4 online (a local
//   panel, never the worldwide one), any other the other-mode panel (2);
//   mode -1 (create(worldwide)) opens on the menu.
// - showPanel(panel): the shown panel again changes nothing; otherwise the
//   shown panel is pulled up and detached, then the new one attached and
//   pulled down. The back button is hidden while either animation runs.
// - Back with the menu shown: a new main screen (0.25 s cross-fade); with a
//   ranks panel shown or a swap under way: a new menu panel is queued.
// - A panel's presentPanel asks the screen showing it for another panel;
//   it does nothing while the panel is not shown.
// - Main thread only.
#include "kvoffline/OfflineSupport.h"

#include "gx/GXAnimationQueue.h"
#include "groundfloor/NodeController.h"

#include <cstdint>
#include <functional>

namespace kvapp {

class LeaderboardScreenPanel : public gx::extension::NodeController {
public:
    using PresentPanel = std::function<void(const gx::GXObjectPtr<LeaderboardScreenPanel>&)>;

    void presentPanel(const gx::GXObjectPtr<LeaderboardScreenPanel>& panel);
    void setPresentPanelCallback(PresentPanel callback) { _presentPanel = std::move(callback); }
    bool isAttached() const { return static_cast<bool>(_presentPanel); }

protected:
    LeaderboardScreenPanel() = default;

private:
    PresentPanel _presentPanel;
};

class LeaderboardMenuPanel : public LeaderboardScreenPanel {
public:
    static gx::GXObjectPtr<LeaderboardMenuPanel> create();

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    void _onSoloClicked(gx::GXObject* sender, unsigned int event);
    void _onOtherClicked(gx::GXObject* sender, unsigned int event);
    void _onOnlineClicked(gx::GXObject* sender, unsigned int event);
};

// Runs one timeline of a node's layout as a queue animation, with a start
// and an end function (each run once).
class LeaderboardPanelAnim : public gx::Animation, public gx::extension::GXBAnimationManagerDelegate {
public:
    using Function = std::function<void()>;
    static gx::GXObjectPtr<LeaderboardPanelAnim> create(gx::GXNode* node, const std::string& timeline, Function start,
                                                        Function end);
    ~LeaderboardPanelAnim() override;

    void start() override;
    void stop() override;
    void completedAnimationSequenceNamed(const char* name) override;

private:
    LeaderboardPanelAnim(gx::GXNode* node, std::string timeline, Function start, Function end);
    void _end();

    gx::GXNode* _node;
    std::string _timeline;
    Function _start;
    Function _endFunction;
    gx::extension::GXBAnimationManager* _manager = nullptr;
};

class LeaderboardScreen : public OfflineScreenBase {
public:
    static gx::GXObjectPtr<LeaderboardScreen> create(int32_t mode, int32_t playerCount, bool worldwide);
    static gx::GXObjectPtr<LeaderboardScreen> create(bool worldwide);
    ~LeaderboardScreen() override;

    void showPanel(const gx::GXObjectPtr<LeaderboardScreenPanel>& panel);
    void onEnterTransitionDidFinish() override;

    LeaderboardScreenPanel* getCurrentPanel() const { return _currentPanel.get(); }
    gx::AnimationQueue* getAnimationQueue() const { return _animationQueue.get(); }

protected:
    LeaderboardScreen(int32_t mode, int32_t playerCount, bool worldwide);
    void _performBack(const std::error_code& error) override;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;

private:
    void _attach(const gx::GXObjectPtr<LeaderboardScreenPanel>& panel);
    static void _detach(const gx::GXObjectPtr<LeaderboardScreenPanel>& panel);
    void _showBackButton(bool shown);

    gx::GXNode* content = nullptr;
    gx::GXNode* panelHost = nullptr;
    gx::GXObjectPtr<LeaderboardScreenPanel> _currentPanel;
    gx::GXNode* backButton = nullptr;
    gx::GXObjectPtr<gx::AnimationQueue> _animationQueue;
    int32_t _openingMode;
    int32_t _openingPlayerCount;
    bool _worldwide;
};

} // namespace kvapp
