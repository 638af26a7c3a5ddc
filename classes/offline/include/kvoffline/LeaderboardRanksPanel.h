#pragma once
// The ranks panels of the leaderboard screen: the entries of one leaderboard
// in a table under the mode's title, with three tabs for the other player
// counts (2 to 5), the current count's image, a spinner and an empty panel.
// LeaderboardRanksPanelOffline shows a local leaderboard.
//
// Contract:
// - create(mode, players, worldwide) gives the offline panel, or with
//   worldwide the online high scores of the same mode
//   (LeaderboardRanksPanelWorldwide, kvoffline/LeaderboardRanksPanelOnline.h).
// - Mode names in image names: "Solo" (0), "Online" (4), "OtherMode" (any
//   other mode).
// - updateDisplay: the table when the leaderboard has entries, else the
//   empty panel, whose message says the scores could not be read when the
//   offline table's file was damaged ("No scores yet" otherwise); the tabs
//   offer the three other counts, ascending.
// - Ranks are positions (first entry rank 1); touching a row does nothing;
//   offline rows are never highlighted.
// - The offline panel keeps its "switch" to the worldwide panel only for
//   solo while the machine is online at load time.
// - Main thread only.
#include "kvoffline/LeaderboardScreen.h"

#include "gxext/scroll/GXTableView.h"

#include <array>
#include <functional>
#include <memory>

namespace VRN {
class Leaderboard;
}
namespace gx {
class GXSpriteFrame;
}

namespace kvapp {

class LeaderboardRanksPanel : public LeaderboardScreenPanel,
                              public gx::extension::GXTableViewDataSource,
                              public gx::extension::GXTableViewDelegate {
public:
    class Tab : public gx::GXObject {
    public:
        ~Tab() override;
        gx::GXNode* tabNode = nullptr;
        gx::GXNode* button = nullptr;
        gx::GXNode* sprite = nullptr;
        int32_t playerCount = -1;
        std::function<void(unsigned int)> select;

        void onGrow(gx::GXObject* sender, unsigned int event);
        void onShrink(gx::GXObject* sender, unsigned int event);
        void onTouchDown(gx::GXObject* sender, unsigned int event);
        void onSelect(gx::GXObject* sender, unsigned int event);
    };

    static gx::GXObjectPtr<LeaderboardScreenPanel> create(int32_t mode, int32_t playerCount, bool worldwide);
    ~LeaderboardRanksPanel() override;

    virtual void loadLeaderboard(int32_t playerCount) = 0;
    virtual void updateDisplay();
    virtual void selectPlayerCount(int32_t playerCount);

    gx::GXSize tableCellSizeForIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    gx::GXSize cellSizeForTable(gx::extension::GXTableView* table) override;
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView* table) override;

    int32_t getMode() const { return _mode; }
    int32_t getPlayerCount() const { return _playerCount; }
    const std::shared_ptr<VRN::Leaderboard>& getLeaderboard() const { return _leaderboard; }
    std::array<int32_t, 3> getTabPlayerCounts() const;
    gx::extension::GXTableView* getTableView() const;
    bool hasSwitch() const { return switchButton != nullptr; }
    bool isShowingEmptyPanel() const;
    static std::string modeName(int32_t mode);

protected:
    explicit LeaderboardRanksPanel(int32_t mode);
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    virtual void _fillTabBindings(gx::extension::GXBBindings& bindings);
    void _didLoad() override;
    static void _showFrame(gx::GXNode* sprite, gx::GXSpriteFrame* frame);
    // The mode's name in the title's picture and text.
    virtual std::string _titleModeName() const { return modeName(_mode); }

    int32_t _mode;
    std::shared_ptr<VRN::Leaderboard> _leaderboard;
    int32_t _playerCount = 0;
    gx::GXNode* gameModeIcon = nullptr;
    gx::GXNode* gameModeLabel = nullptr;
    gx::GXNode* switchButton = nullptr;
    gx::GXNode* spinner = nullptr;
    gx::GXNode* emptyLeaderboardPanel = nullptr;
    gx::GXNode* emptyLeaderboardLabel = nullptr;
    gx::GXNode* unreadableLeaderboardLabel = nullptr;
    bool _unreadable = false; // the table's file exists but could not be read
    gx::GXNode* tableView = nullptr;
    gx::GXSize _cellSize;
    std::array<gx::GXSpriteFrame*, 4> _playerOnFrames{};
    std::array<gx::GXSpriteFrame*, 4> _playerTabFrames{};
    gx::GXNode* nbPlayersSprite = nullptr;
    std::array<gx::GXObjectPtr<Tab>, 3> _tabs;

private:
    void _showModeTitle();
    void _makeTable();
    void _onSwitchDown(gx::GXObject* sender, unsigned int event);
};

class LeaderboardRanksPanelOffline : public LeaderboardRanksPanel {
public:
    static gx::GXObjectPtr<LeaderboardRanksPanelOffline> create(int32_t mode, int32_t playerCount);

    void loadLeaderboard(int32_t playerCount) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;

protected:
    explicit LeaderboardRanksPanelOffline(int32_t mode) : LeaderboardRanksPanel(mode) {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _goToWorldwideCounterpart(gx::GXObject* sender, unsigned int event);
};

} // namespace kvapp
