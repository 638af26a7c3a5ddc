// Return on a region of the map of a real game screen, in a conquest step,
// always does something the player sees: a region the keys offer is taken
// or rolls the die (a lost tribe, an enemy stack larger than the hand, a
// mountain with a short hand), and a region the focus stayed on once the
// rules took it away (a protected region, one the hand cannot take) shows
// why in words. The saves come from kvplay and random legal play.
#include "InGameTestSupport.h"
#include "SettledGame.h"

#include "kvingame/core/ComponentUIControllerManager.h"
#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/screens/StandardGameScreen.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Notifications.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include "gxext/focus/FocusEngine.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"

#include <VRN/NotificationCenter.h>
#include <VRN/RandomGenerator.h>

#include <algorithm>
#include <map>
#include <optional>

namespace returnonaregion {

enum class Kind { LostTribe, LargerEnemy, ShortHandMountain, Protected, BeyondTheHand, KeptHand };

std::string nameOf(Kind kind)
{
    switch (kind) {
    case Kind::LostTribe:
        return "ALostTribe";
    case Kind::LargerEnemy:
        return "AnEnemyStackLargerThanTheHand";
    case Kind::ShortHandMountain:
        return "AMountainWithAShortHand";
    case Kind::Protected:
        return "AProtectedRegion";
    case Kind::BeyondTheHand:
        return "ARegionTheHandCannotTake";
    case Kind::KeptHand:
        return "ARegionOnlyAHandTheRulesKeepCouldAttack";
    }
    return "?";
}

// The hand's token of the acting combo, when the local player may conquer
// now; for a hand the rules keep, one they do not let be taken.
const kvdm::Token* conqueringToken(kvdm::Game& game, Kind kind)
{
    kvdm::GameState& g = game.getGameState();
    kvdm::RacePowerCombo* combo = g.activeCombo();
    if (!game.isLocalPlayerTurn() || !game.isReadyForAction() || !g.isInConquestPhase() || !combo ||
        combo->player() != game.currentPlayer())
        return nullptr;
    if (kind == Kind::KeptHand) {
        for (const kvdm::Token* t : game.currentPlayer()->handTokens())
            if (!g.canTakeToken(t))
                return t;
        return nullptr;
    }
    const kvdm::Token* token = game.currentPlayer()->handTokenOfCombo(*combo);
    return token && g.canTakeToken(token) ? token : nullptr;
}

bool holds(kvdm::GameState& g, const kvdm::Region* r, const std::function<bool(const kvdm::Token*)>& test)
{
    for (const kvdm::Token* t : g.regionTokens(r))
        if (test(t))
            return true;
    return false;
}

// Whether the region is one of the kind for the hand's token now.
bool isOfKind(kvdm::Game& game, const kvdm::Token* token, const kvdm::Region* r, Kind kind)
{
    kvdm::GameState& g = game.getGameState();
    kvdm::AttackPlan plan = g.attackPlan(token, r);
    const bool offered = kvapp::attacksNow(game, token, r);
    const int hand = int(game.currentPlayer()->handTokens().size());
    kvdm::RacePowerCombo* holder = g.occupyingCombo(r);
    switch (kind) {
    case Kind::LostTribe:
        return offered && holds(g, r, [](const kvdm::Token* t) { return t->typeName() == kvdm::kLostTribeTokenType; });
    case Kind::LargerEnemy:
        return offered && plan && plan->missing > 0 && holder && holder->player() &&
               holder->player() != game.currentPlayer() && g.raceTokenCount(r) + 2 > hand;
    case Kind::ShortHandMountain:
        return offered && plan && plan->missing > 0 &&
               holds(g, r, [](const kvdm::Token* t) { return t->isMountain(); });
    case Kind::Protected:
        return holder != g.activeCombo() &&
               holds(g, r, [&](const kvdm::Token* t) { return t->makesRegionImmune(g, r); });
    case Kind::BeyondTheHand:
        return !offered && holder != g.activeCombo() && !kvapp::refusalOf(game, token, r).empty();
    case Kind::KeptHand:
        // Nothing of the hand the rules let be taken could act there.
        return offered && !g.canTakeToken(token) &&
               std::none_of(game.currentPlayer()->handTokens().begin(), game.currentPlayer()->handTokens().end(),
                            [&](const kvdm::Token* t) {
                                return g.canTakeToken(t) && (kvapp::attacksNow(game, t, r) ||
                                                             game.canRedeployToken(t, kvdm::Location::makeRegion(r)));
                            });
    }
    return false;
}

struct Found {
    std::string file;
    int region = -1;
};

// Random legal play from kvplay's turn 2 (base game, then every pack) until
// a conquest step offers a region of the kind.
Found find(Kind kind, const std::string& folder)
{
    const std::string packs[] = {"", "Ashgrove,Tamsvel,Dunmarrow,Quillspire,Fenwhisk"};
    for (int seed = 11; seed < 21; ++seed)
        for (const std::string& pack : packs) {
            const std::string start =
                folder + "/start-" + std::to_string(seed) + (pack.empty() ? "" : "-all") + ".pbbin";
            if (testsupport::runCommand(std::string(KV_KVPLAY) + " --players 2 --seed " + std::to_string(seed) +
                                        (pack.empty() ? "" : " --packs " + pack) + " --quiet --save " + start +
                                        " --save-at-turn 2 --stop-after-save") != 0)
                continue;
            auto game = ingametest::loadSettled(start);
            VRN::LCGRandomGenerator random(uint32_t(seed * 31 + int(kind)));
            for (int actions = 0; game && actions < 800; ++actions) {
                if (const kvdm::Token* token = conqueringToken(*game, kind))
                    for (const kvdm::Region* r : game->getGameBox()->board().regions())
                        if (isOfKind(*game, token, r, kind)) {
                            const std::string file = folder + "/" + nameOf(kind) + ".pbbin";
                            game->saveToFile(file);
                            return {file, r->index()};
                        }
                if (!kvdm::RandomPlayDriver::playOneAction(*game, random))
                    break;
                ingametest::settle(*game);
            }
        }
    return {};
}

const Found& saveOf(Kind kind)
{
    static testsupport::TempDir folder;
    static std::map<Kind, Found> found;
    if (!found.count(kind))
        found[kind] = find(kind, folder.path());
    return found[kind];
}

struct Row {
    Kind kind;
    bool offered; // the keys offer it; else the focus stayed on it
};

std::ostream& operator<<(std::ostream& out, const Row& row) { return out << nameOf(row.kind); }

class ReturnOnARegionTest : public ingametest::GameOnMapSceneTest, public ::testing::WithParamInterface<Row> {
protected:
    gx::extension::FocusEngine* focusEngine() { return gx::extension::focusNavigationEngine(); }
};

TEST_P(ReturnOnARegionTest, ReturnTakesTheRegionRollsTheDieOrSaysWhyNot)
{
    const Row& row = GetParam();
    const Found& save = saveOf(row.kind);
    ASSERT_FALSE(save.file.empty()) << "no conquest step with " << nameOf(row.kind) << " within the random plays";
    game = ingametest::loadSettled(save.file);
    kvapp::StandardGameScreen* standard = showOnStandardScreen(game, screen);
    ASSERT_NE(standard, nullptr);
    kvapp::GameMap* map = standard->getMap();
    const kvdm::Region* region = game->getGameBox()->board().regionAt(save.region);
    const kvdm::Token* token = conqueringToken(*game, row.kind);
    ASSERT_TRUE(token && region);
    ASSERT_TRUE(isOfKind(*game, token, region, row.kind)) << "the screen's game is not the saved one";
    int attacked = 0, rolled = 0;
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    center.addObserver(this, kvdm::NotificationNames::AttackingRegion,
                       [&](void*, const VRN::Notification&) { ++attacked; });
    center.addObserver(this, kvdm::NotificationNames::DieRolled, [&](void*, const VRN::Notification&) { ++rolled; });
    const kvdm::EPlayerState step = game->getGameState().playerState();

    ASSERT_TRUE(pumpUntil([&] { return standard->isUserInteractionEnabled() && !standard->getMapTargets().empty(); }))
        << "the map offers nothing to the keys";
    bool offered = false;
    for (const kvapp::MapFocusTarget& target : standard->getMapTargets())
        offered = offered || target.identifier == "region:" + region->name();
    EXPECT_EQ(offered, row.offered) << region->name();
    xdotool("key --window %1 Tab");
    ASSERT_TRUE(pumpUntil([&] { return focusEngine() && focusEngine()->isFocusActive(); }));
    gx::GXNode* node = map->getRegionFocusNode(region);
    ASSERT_NE(node, nullptr);
    focusEngine()->focusNode(node);
    ASSERT_EQ(focusEngine()->getFocusedNode(), node) << "the region cannot hold the focus";
    const std::string expected = [&] {
        kvapp::ComponentUIControllerManager* components = standard->getComponentUIControllerManager();
        const std::string own = components ? components->refusalOf(token, region) : std::string();
        // A hand the rules keep says so in the words of whichever of its stacks comes first.
        return !own.empty() || row.kind == Kind::KeptHand ? own : kvapp::refusalOf(*game, token, region);
    }();

    xdotool("key --window %1 Return");
    ASSERT_TRUE(pumpUntil([&] {
        return attacked > 0 || rolled > 0 || game->getGameState().playerState() != step ||
               !ingametest::refusalShown(*map).empty();
    })) << "Return on "
        << region->name() << " did nothing";
    screenshot(); // what the player sees, for a look (KV_TEST_SHOT_DIR)
    if (row.offered) {
        EXPECT_EQ(attacked, 1) << "the region was not attacked";
        EXPECT_EQ(ingametest::refusalShown(*map), "");
    } else {
        EXPECT_EQ(attacked, 0);
        EXPECT_FALSE(ingametest::refusalShown(*map).empty());
        if (row.kind != Kind::KeptHand) {
            EXPECT_EQ(ingametest::refusalShown(*map), expected);
        }
    }
}

const Row kRows[] = {{Kind::LostTribe, true},  {Kind::LargerEnemy, true},    {Kind::ShortHandMountain, true},
                     {Kind::Protected, false}, {Kind::BeyondTheHand, false}, {Kind::KeptHand, false}};

INSTANTIATE_TEST_SUITE_P(Region, ReturnOnARegionTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return nameOf(info.param.kind); });

} // namespace returnonaregion
