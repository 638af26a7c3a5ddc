#pragma once
// The statistics panel of the end-of-game screen: it slides in from the
// right edge of the window with one column per player in ranking order.
// Each column shows the player's portrait, name and score, the opponent the
// player attacked most and a table with one row per combo the player
// played (its picture, lowest, highest and total coins per turn, turns
// lived and, for local humans, the time it was active).
//
// Contract:
// - GameStatsPanelController::create answers none for empty statistics;
//   otherwise it loads "GameStatsPanelController" and builds the columns.
//   A player without statistics gets an empty table.
// - open slides the panel into a container (sound "DrawerOpen"), close
//   slides it out and removes it (sound "DrawerClose"); each calls its
//   completion once with the panel, which stays alive until then.
// - A combo whose race or power the game box does not know shows no
//   picture; its numbers still show. Colour indexes outside 0 to 4 count
//   as 0.
// - Avatar profiles come by seat; statistics by player id (the seat).
// - Main thread only.
#include "groundfloor/GXLoadableTableViewCell.h"
#include "groundfloor/NodeController.h"
#include "groundfloor/PresenceIndicator.h"
#include "onlineui/players/TimerIndicatorController.h"

#include "kvdm/RacePowerCombo.h"

#include "gx/GXTypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace gx::extension {
class AvatarProfile;
class GXTableView;
} // namespace gx::extension

namespace VRN {
class PlayerColor;
}

namespace kvdm {
class Game;
class GameBox;
class GameStatistics;
class Player;
struct ComboStatistics;
struct PlayerOutcome;
struct PlayerStatistics;
} // namespace kvdm

namespace kvapp {

class RacePowerComboLayer;

// The column colours by colour index: bright for the lights, light for names.
gx::gxColor3B statsBrightColor(int colorIndex);
gx::gxColor3B statsLightColor(int colorIndex);

class ComboStatsCell : public gx::extension::GXLoadableTableViewCell {
public:
    static ComboStatsCell* create();
    ~ComboStatsCell() override;

    void setup(const kvdm::GameBox& box, const kvdm::ComboStatistics* stats, const VRN::PlayerColor* color,
               bool showLight, bool showTime);

    gx::GXNode* getLightEffect() const { return _lightEffect; }
    RacePowerComboLayer* getComboLayer() const { return _comboLayer.get(); }
    gx::extension::TimerIndicatorController* getTimerIndicator() const { return _timerIndicator.get(); }
    // The label's text for "min", "max", "score" and "turns".
    std::string getText(const std::string& which) const;

protected:
    ComboStatsCell() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void onLayoutLoaded(gx::GXNode* root) override;

private:
    gx::GXNode* _lightEffect = nullptr;
    gx::GXNode* _comboContainer = nullptr;
    gx::GXNode* _minScoreLabel = nullptr;
    gx::GXNode* _maxScoreLabel = nullptr;
    gx::GXNode* _scoreLabel = nullptr;
    gx::GXNode* _nbTurnsLabel = nullptr;
    std::unique_ptr<kvdm::RacePowerCombo> _combo;
    gx::GXObjectPtr<RacePowerComboLayer> _comboLayer;
    gx::GXObjectPtr<gx::extension::TimerIndicatorController> _timerIndicator;
};

class PlayerStatsPanelController : public gx::extension::NodeController, public gx::extension::GXTableViewDataSource {
public:
    static gx::GXObjectPtr<PlayerStatsPanelController>
    create(const kvdm::GameBox& box, const kvdm::PlayerOutcome& result,
           std::shared_ptr<gx::extension::AvatarProfile> avatar,
           const std::shared_ptr<kvdm::PlayerStatistics>& statistics, const kvdm::Player* defender,
           std::shared_ptr<gx::extension::AvatarProfile> defenderAvatar,
           gx::extension::PresenceManager* presenceManager);
    ~PlayerStatsPanelController() override;

    gx::GXSize cellSizeForTable(gx::extension::GXTableView* table) override;
    gx::extension::GXTableViewCell* tableCellAtIndex(gx::extension::GXTableView* table, unsigned int idx) override;
    unsigned int numberOfCellsInTableView(gx::extension::GXTableView* table) override;

    gx::extension::GXTableView* getTableView() const { return _combosTableView; }
    gx::GXNode* getNode(const std::string& name) const;

protected:
    explicit PlayerStatsPanelController(const kvdm::GameBox& box, gx::extension::PresenceManager* presenceManager)
        : _presenceIndicator(presenceManager), _gameBox(box)
    {}
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _fill(const kvdm::PlayerOutcome& result, const kvdm::Player* defender,
               const std::shared_ptr<gx::extension::AvatarProfile>& defenderAvatar);
    void _fillDefender(const kvdm::Player* defender, const std::shared_ptr<gx::extension::AvatarProfile>& avatar);
    void _makeTable();
    void _requestPortrait(gx::GXNode* portrait, const std::shared_ptr<gx::extension::AvatarProfile>& avatar);

    gx::GXNode* _topLightEffect = nullptr;
    gx::GXNode* _bottomLightEffect = nullptr;
    gx::GXNode* _coloredMarker = nullptr;
    gx::GXNode* _winnerSupport = nullptr;
    gx::GXNode* _avatarPortrait = nullptr;
    gx::GXNode* _playerName = nullptr;
    gx::GXNode* _score = nullptr;
    gx::extension::PresenceIndicator _presenceIndicator;
    gx::GXNode* _defenderContainer = nullptr;
    gx::GXNode* _defenderPortrait = nullptr;
    gx::GXNode* _defenderName = nullptr;
    const kvdm::GameBox& _gameBox;
    std::shared_ptr<kvdm::PlayerStatistics> _playerStatistics;
    std::shared_ptr<gx::extension::AvatarProfile> _avatar;
    gx::GXSize _cellSize;
    gx::GXNode* _combosTablePlace = nullptr;
    gx::extension::GXTableView* _combosTableView = nullptr; // retained
};

class GameStatsPanelController : public gx::extension::NodeController {
public:
    using AvatarList = std::vector<std::shared_ptr<gx::extension::AvatarProfile>>;
    using Completion = std::function<void(const gx::GXObjectPtr<GameStatsPanelController>&)>;

    static gx::GXObjectPtr<GameStatsPanelController> create(const std::shared_ptr<kvdm::Game>& game,
                                                            const std::shared_ptr<kvdm::GameStatistics>& statistics,
                                                            const AvatarList& avatars,
                                                            gx::extension::PresenceManager* presenceManager);
    ~GameStatsPanelController() override;

    void open(gx::GXNode* container, Completion completion);
    void close(Completion completion);

    const std::vector<gx::GXObjectPtr<PlayerStatsPanelController>>& getColumns() const { return _columns; }
    gx::GXNode* getColumnsContainer() const { return _playerStatsControllersContainer; }

protected:
    GameStatsPanelController() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;

private:
    std::shared_ptr<gx::extension::AvatarProfile> _avatarOf(int seat) const;
    void _layoutColumns();
    void _addDivider(float x);

    std::shared_ptr<kvdm::Game> _game;
    std::shared_ptr<kvdm::GameStatistics> _statistics;
    AvatarList _avatars;
    gx::extension::PresenceManager* _presenceManager = nullptr;
    gx::GXNode* _playerStatsControllersContainer = nullptr;
    std::vector<gx::GXObjectPtr<PlayerStatsPanelController>> _columns;
    gx::GXPoint _closedPosition;
};

} // namespace kvapp
