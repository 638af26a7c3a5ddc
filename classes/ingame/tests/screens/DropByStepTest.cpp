// A drop on the map of a real game screen does what the player's step lets it
// do: during the conquests a stack from the hand attacks a free or an enemy
// region and is refused on a region the player holds; in the redeployment
// (after "End conquests", or once the rules ended the conquests by
// themselves) a stack lifted from a region the player holds goes to another
// one and is refused, in words, on a free or an enemy region, even where the
// attack gate would plan an attack. One table of step and target, each row
// by the pointer (xdotool) and by the keys (the screen's map targets and
// Return); the saves come from kvplay and random legal play, and a refused
// drop leaves the save as protoc decodes it.
#include "InGameTestSupport.h"
#include "SettledGame.h"

#include "kvingame/core/ComponentUIControllerManager.h"
#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/map/RegionHighlights.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/pieces/TokenGroupLayer.h"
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

#include "groundfloor/ScreenFocusController.h"
#include "gxext/focus/FocusEngine.h"

#include "gx/GXLabelTTF.h"

#include "testsupport/Files.h"
#include "testsupport/Processes.h"
#include "testsupport/RandomPlayDriver.h"

#include <VRN/NotificationCenter.h>
#include <VRN/RandomGenerator.h>

#include <map>
#include <optional>
#include <regex>
#include <set>

namespace dropbystep {

using kvapp::TokenGroupLayer;
using DropResult = kvapp::TokenGroupLayerManager::DropResult;

enum class Step { Conquest, RedeployAfterEnd, RedeployByItself };
enum class Target { Own, Free, Enemy };
enum class Way { Pointer, Keys };

std::string nameOf(Step step)
{
    switch (step) {
    case Step::Conquest:
        return "Conquest";
    case Step::RedeployAfterEnd:
        return "RedeployAfterEndConquests";
    case Step::RedeployByItself:
        return "RedeployBegunByTheRules";
    }
    return "?";
}

std::string nameOf(Target target)
{
    switch (target) {
    case Target::Own:
        return "OwnRegion";
    case Target::Free:
        return "FreeRegion";
    case Target::Enemy:
        return "EnemyRegion";
    }
    return "?";
}

// A save of one step and where its drops go (region indexes).
struct StepSave {
    std::string file;
    int source = -1; // the region whose stack is lifted; -1: the stack of the hand
    std::string type;
    std::map<Target, int> targets;
};

// A region of that kind for the token, besides one: the player's own (where
// the token may be redeployed, when asked), free or another player's, where
// the attack gate plans an attack with the token; -1 when there is none.
int regionFor(kvdm::Game& game, const kvdm::Token* token, Target target, int besides, bool redeploying)
{
    kvdm::GameState& g = game.getGameState();
    kvdm::RacePowerCombo* mine = g.activeCombo();
    for (const kvdm::Region* r : g.board().regions()) {
        if (r->index() == besides)
            continue;
        kvdm::RacePowerCombo* holder = g.occupyingCombo(r);
        bool fits = false;
        if (target == Target::Own)
            fits = holder == mine && (!redeploying || game.canRedeployToken(token, kvdm::Location::makeRegion(r)));
        else if (target == Target::Free)
            fits = !holder && game.canAttackRegion(token, r, nullptr);
        else
            fits = holder && holder->player() && holder->player() != mine->player() &&
                   game.canAttackRegion(token, r, nullptr);
        if (fits)
            return r->index();
    }
    return -1;
}

bool localPlayerMayAct(kvdm::Game& game)
{
    kvdm::RacePowerCombo* combo = game.getGameState().activeCombo();
    return game.isLocalPlayerTurn() && game.isReadyForAction() && combo && combo->player() == game.currentPlayer();
}

bool fillTargets(kvdm::Game& game, const kvdm::Token* token, bool redeploying, StepSave& save)
{
    for (Target target : {Target::Own, Target::Free, Target::Enemy}) {
        const int at = regionFor(game, token, target, save.source, redeploying);
        if (at < 0)
            return false;
        save.targets[target] = at;
    }
    return true;
}

// In a conquest step with race tokens in hand: the drops of the hand's stack.
std::optional<StepSave> conquestDrops(kvdm::Game& game)
{
    kvdm::GameState& g = game.getGameState();
    if (!localPlayerMayAct(game) || !g.isInConquestPhase())
        return std::nullopt;
    const kvdm::Token* token = game.currentPlayer()->handTokenOfCombo(*g.activeCombo());
    if (!token)
        return std::nullopt;
    StepSave save;
    save.type = token->typeName();
    if (!fillTargets(game, token, false, save))
        return std::nullopt;
    return save;
}

// In the redeployment: the drops of a stack the player may lift from a region held.
std::optional<StepSave> redeployDrops(kvdm::Game& game)
{
    kvdm::GameState& g = game.getGameState();
    if (!localPlayerMayAct(game) || g.playerState() != kvdm::EPlayerState::Redeploy)
        return std::nullopt;
    for (const kvdm::Region* r : g.board().regions()) {
        const kvdm::Token* token = g.raceTokenInRegion(r);
        if (g.occupyingCombo(r) != g.activeCombo() || g.raceTokenCount(r) < 2 || !g.canTakeToken(token))
            continue;
        StepSave save;
        save.source = r->index();
        save.type = token->typeName();
        if (fillTargets(game, token, true, save))
            return save;
    }
    return std::nullopt;
}

// The player presses "End conquests" (again while an extra step of the conquests comes first).
bool endTheConquests(kvdm::Game& game)
{
    for (int press = 0; press < 3 && game.getGameState().playerState() != kvdm::EPlayerState::Redeploy; ++press) {
        if (!game.canFinishCurrentState())
            return false;
        game.finishCurrentState();
        ingametest::settle(game);
    }
    return game.getGameState().playerState() == kvdm::EPlayerState::Redeploy;
}

// The player attacks from the hand, sure attacks first, until the rules end the conquests.
bool attackUntilTheRulesEndTheConquests(kvdm::Game& game)
{
    kvdm::GameState& g = game.getGameState();
    for (int attack = 0; attack < 30 && g.isInConquestPhase() && localPlayerMayAct(game); ++attack) {
        const kvdm::Token* token = game.currentPlayer()->handTokenOfCombo(*g.activeCombo());
        const kvdm::Region* sure = nullptr;
        const kvdm::Region* any = nullptr;
        for (const kvdm::Region* r : g.board().regions()) {
            kvdm::AttackPlan plan = token ? g.attackPlan(token, r) : kvdm::AttackPlan();
            if (plan && !any)
                any = r;
            if (plan && plan->missing == 0 && !sure)
                sure = r;
        }
        if (!any)
            return false;
        game.attackRegion(token, sure ? sure : any, nullptr);
        ingametest::settle(game);
    }
    return g.playerState() == kvdm::EPlayerState::Redeploy;
}

std::optional<StepSave> derive(const std::string& from, bool (*lead)(kvdm::Game&), const std::string& to)
{
    auto game = ingametest::loadSettled(from);
    if (!lead(*game))
        return std::nullopt;
    auto drops = redeployDrops(*game);
    if (drops) {
        game->saveToFile(to);
        drops->file = to;
    }
    return drops;
}

// kvplay's two-player game from turn 2, played on at random until a conquest
// step from which both roads into the redeployment offer every drop.
std::map<Step, StepSave> findStepSaves(const std::string& folder)
{
    const std::string start = folder + "/turn2.pbbin";
    testsupport::runCommand(std::string(KV_KVPLAY) + " --players 2 --seed 11 --quiet --save " + start +
                            " --save-at-turn 2 --stop-after-save");
    auto game = ingametest::loadSettled(start);
    VRN::LCGRandomGenerator random(41);
    for (int actions = 0; game && actions < 800; ++actions) {
        if (auto conquest = conquestDrops(*game)) {
            conquest->file = folder + "/conquest.pbbin";
            game->saveToFile(conquest->file);
            auto ended = derive(conquest->file, endTheConquests, folder + "/ended.pbbin");
            auto byItself = derive(conquest->file, attackUntilTheRulesEndTheConquests, folder + "/by-itself.pbbin");
            if (ended && byItself)
                return {
                    {Step::Conquest, *conquest}, {Step::RedeployAfterEnd, *ended}, {Step::RedeployByItself, *byItself}};
        }
        if (!kvdm::RandomPlayDriver::playOneAction(*game, random))
            break;
        ingametest::settle(*game);
    }
    return {};
}

const std::map<Step, StepSave>& stepSaves()
{
    static testsupport::TempDir folder;
    static const std::map<Step, StepSave> saves = findStepSaves(folder.path());
    return saves;
}

// The program's English text of a key.
std::string textOf(const std::string& key)
{
    const std::string strings =
        testsupport::readFile(std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/localizedStrings.xml");
    std::smatch m;
    return std::regex_search(strings, m, std::regex("<string key=\"" + key + "\">([^<]*)</string>")) ? m[1].str()
                                                                                                     : std::string();
}

struct Row {
    Step step;
    Target target;
    DropResult expected; // Returned: refused
    const char* refusal; // the key of the words of a refused drop
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << nameOf(row.step) << "/" << nameOf(row.target);
}

class DropByStepTest : public ingametest::GameOnMapSceneTest, public ::testing::WithParamInterface<Row> {
protected:
    // The save of the step on a fresh screen, the rules' answers recorded.
    void open(const StepSave& save)
    {
        VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
        center.removeObserver(this);
        if (screen)
            screen->setGame(nullptr);
        game = ingametest::loadSettled(save.file);
        standard = showOnStandardScreen(game, screen);
        ASSERT_NE(standard, nullptr);
        manager = standard->getTokenGroupLayerManager();
        map = standard->getMap();
        ASSERT_TRUE(manager && map);
        ASSERT_TRUE(game->isLocalPlayerTurn());
        attacked.clear();
        redeployedTo.clear();
        center.addObserver(this, kvdm::NotificationNames::AttackingRegion, [this](void*, const VRN::Notification& n) {
            if (auto* attack = dynamic_cast<const kvdm::AttackingRegionNotification*>(&n))
                attacked.insert(attack->region ? attack->region->index() : -1);
        });
        center.addObserver(this, kvdm::NotificationNames::TokenRedeployed, [this](void*, const VRN::Notification& n) {
            if (auto* moved = dynamic_cast<const kvdm::TokenRedeployedNotification*>(&n))
                redeployedTo.insert(moved->to.kind() == kvdm::Location::RegionKind ? moved->to.region()->index() : -1);
        });
        before = decodedSave("before");
    }
    const kvdm::Region* region(int index) { return game->getGameBox()->board().regionAt(index); }
    TokenGroupLayer* sourceStack(const StepSave& save)
    {
        if (save.source >= 0)
            return map->getRegionLayers(region(save.source))->find(save.type);
        kvapp::PlayerDockController* dock = standard->getPlayerDockController(*game->currentPlayer());
        return dock ? dock->getHandLayer(save.type) : nullptr;
    }
    static std::pair<int, int> windowPixel(const gx::GXPoint& world)
    {
        return {int(world.x + 0.5f), int(768 - world.y + 0.5f)};
    }
    std::pair<int, int> regionPixel(const kvdm::Region* r)
    {
        return windowPixel(map->getTokenNode()->convertToWorldSpace(map->getHighlightPosition(r)));
    }
    std::string decodedSave(const std::string& name) { return SceneTest::decodedSave(*game, name); }
    // The words of the refusal the board shows now, empty when none.
    std::string refusalShown() { return ingametest::refusalShown(*map); }
    // The words a refused drop of the token there should say: the race's or power's own, else the key's.
    std::string expectedRefusal(const Row& row, const kvdm::Token* token, const kvdm::Region* r)
    {
        kvapp::ComponentUIControllerManager* components = standard->getComponentUIControllerManager();
        const std::string own = components ? components->refusalOf(token, r) : std::string();
        return own.empty() ? textOf(row.refusal) : own;
    }
    bool settled()
    {
        return pumpUntil([&] {
            return game->queuedEventCount() == 0 && game->isReadyForAction() && !manager->getDraggedLayer() &&
                   !standard->getAnimationQueue()->getCurrentAnimation() &&
                   standard->getAnimationQueue()->pendingCount() == 0;
        });
    }
    gx::extension::FocusEngine* focusEngine() { return gx::extension::focusNavigationEngine(); }
    // The screen's map target of the region, or of the stack of that type on it; none when not offered.
    std::optional<kvapp::MapFocusTarget> targetOn(const kvdm::Region* r, const std::string& stackType = {})
    {
        const std::string id = stackType.empty() ? "region:" + r->name() : "tokens:" + r->name() + ":" + stackType;
        for (const kvapp::MapFocusTarget& target : standard->getMapTargets())
            if (target.identifier == id && !target.objects.empty())
                return target;
        return std::nullopt;
    }

    void dropByPointer(const StepSave& save, const Row& row);
    void dropByKeys(const StepSave& save, const Row& row);
    void expectTheOutcome(const Row& row, const kvdm::Region* target, bool lifted, const std::string& words);

    kvapp::StandardGameScreen* standard = nullptr;
    kvapp::TokenGroupLayerManager* manager = nullptr;
    kvapp::GameMap* map = nullptr;
    std::set<int> attacked, redeployedTo;
    std::string before;
};

void DropByStepTest::dropByPointer(const StepSave& save, const Row& row)
{
    TokenGroupLayer* stack = sourceStack(save);
    ASSERT_NE(stack, nullptr) << "no " << save.type << " stack to lift";
    ASSERT_TRUE(pumpUntil([&] { return standard->isUserInteractionEnabled() && manager->canDrag(stack); }))
        << "the stack cannot be taken";
    const kvdm::Region* target = region(save.targets.at(row.target));
    const kvdm::Token* token = stack->getFirstToken();
    const auto from = windowPixel(stack->getWorldPosition());
    const auto to = regionPixel(target);
    // Pressed, carried over the region and held there.
    std::string steps = "mousemove --window %1 " + std::to_string(from.first) + " " + std::to_string(from.second) +
                        " sleep 0.2 mousedown 1 sleep 0.2";
    for (int i = 1; i <= 8; ++i)
        steps += " mousemove --window %1 " + std::to_string(from.first + (to.first - from.first) * i / 8) + " " +
                 std::to_string(from.second + (to.second - from.second) * i / 8) + " sleep 0.1";
    xdotool(steps);
    ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() && manager->getHoveredRegion() == target; }))
        << "the stack is not held over " << target->name();
    const bool refused = row.expected == DropResult::Returned;
    EXPECT_EQ(map->getRegionHighlights().kindsOf(target),
              unsigned(refused ? kvapp::kHighlightKO : kvapp::kHighlightOK));
    if (refused) {
        EXPECT_EQ(refusalShown(), expectedRefusal(row, token, target)) << "the words while the stack is held there";
        kvapp::PlayerDockController* dock = standard->getPlayerDockController(*game->currentPlayer());
        EXPECT_EQ(dock ? dock->getLiftedLayerCount() : 0u, 0u) << "tokens of an attack are shown lifted";
    }
    screenshot(); // held over the region, for a look (KV_TEST_SHOT_DIR)
    xdotool("mouseup 1");
    ASSERT_TRUE(pumpUntil([&] { return manager->getLastDropResult() != DropResult::None; }));
    const std::string words = refusalShown();
    expectTheOutcome(row, target, true, words);
    if (refused) {
        EXPECT_EQ(words, expectedRefusal(row, token, target));
    }
}

void DropByStepTest::dropByKeys(const StepSave& save, const Row& row)
{
    const kvdm::Region* target = region(save.targets.at(row.target));
    ASSERT_TRUE(pumpUntil([&] { return standard->isUserInteractionEnabled() && !standard->getMapTargets().empty(); }))
        << "the map offers nothing to the keys";
    xdotool("key --window %1 Tab");
    ASSERT_TRUE(pumpUntil([&] { return focusEngine() && focusEngine()->isFocusActive(); }));
    const kvdm::Token* token = nullptr;
    if (save.source >= 0) {
        // Return on the stack lifts it where it stands.
        std::optional<kvapp::MapFocusTarget> stack = targetOn(region(save.source), save.type);
        ASSERT_TRUE(stack) << "the stack on " << region(save.source)->name() << " is not offered";
        focusEngine()->focusNode(stack->objects[0]);
        xdotool("key --window %1 Return");
        ASSERT_TRUE(pumpUntil([&] { return manager->getDraggedLayer() != nullptr; })) << "Return lifted nothing";
        token = manager->getDraggedLayer()->getFirstToken();
    }
    const bool refused = row.expected == DropResult::Returned;
    const std::optional<kvapp::MapFocusTarget> offered = targetOn(target);
    EXPECT_EQ(bool(offered), !refused) << target->name() << (refused ? " is offered" : " is not offered");
    if (offered) {
        focusEngine()->focusNode(offered->objects[0]);
        xdotool("key --window %1 Return");
    } else {
        // What Return on the region does, were it focused.
        standard->activateMapTarget(target, "");
    }
    const bool lifted = token != nullptr;
    // From the hand, a region nothing in it can act on lifts nothing, and nothing is dropped.
    ASSERT_TRUE(pumpUntil([&] { return manager->getLastDropResult() != DropResult::None || (!lifted && refused); }));
    const std::string words = refusalShown();
    expectTheOutcome(row, target, lifted, words);
    if (refused && lifted) {
        EXPECT_EQ(words, expectedRefusal(row, token, target));
    }
}

void DropByStepTest::expectTheOutcome(const Row& row, const kvdm::Region* target, bool lifted, const std::string& words)
{
    const DropResult result = manager->getLastDropResult();
    if (row.expected == DropResult::Returned)
        EXPECT_EQ(result, lifted ? DropResult::Returned : DropResult::None);
    else
        EXPECT_EQ(result, row.expected);
    ASSERT_TRUE(settled()) << "the drop never played out";
    switch (row.expected) {
    case DropResult::Attack:
        EXPECT_EQ(attacked, std::set<int>{target->index()});
        EXPECT_TRUE(words.empty()) << words;
        break;
    case DropResult::Redeploy:
        EXPECT_TRUE(attacked.empty()) << "an attack on region " << *attacked.begin();
        EXPECT_EQ(redeployedTo, std::set<int>{target->index()});
        EXPECT_TRUE(words.empty()) << words;
        break;
    default:
        EXPECT_TRUE(attacked.empty()) << "an attack on region " << *attacked.begin();
        EXPECT_TRUE(redeployedTo.empty());
        EXPECT_EQ(decodedSave("after"), before) << "a refused drop changed the game";
    }
}

TEST_P(DropByStepTest, TheDropDoesWhatTheStepLetsItDoByThePointerAndByTheKeys)
{
    const Row& row = GetParam();
    const auto found = stepSaves().find(row.step);
    ASSERT_TRUE(found != stepSaves().end()) << "no save offers every drop of every step within 800 random actions";
    for (Way way : {Way::Pointer, Way::Keys}) {
        SCOPED_TRACE(way == Way::Pointer ? "by the pointer" : "by the keys");
        ASSERT_NO_FATAL_FAILURE(open(found->second));
        if (way == Way::Pointer)
            ASSERT_NO_FATAL_FAILURE(dropByPointer(found->second, row));
        else
            ASSERT_NO_FATAL_FAILURE(dropByKeys(found->second, row));
    }
}

const Row kRows[] = {
    {Step::Conquest, Target::Own, DropResult::Returned, "DropRefused_OwnRegion"},
    {Step::Conquest, Target::Free, DropResult::Attack, nullptr},
    {Step::Conquest, Target::Enemy, DropResult::Attack, nullptr},
    {Step::RedeployAfterEnd, Target::Own, DropResult::Redeploy, nullptr},
    {Step::RedeployAfterEnd, Target::Free, DropResult::Returned, "DropRefused_OnlyYours"},
    {Step::RedeployAfterEnd, Target::Enemy, DropResult::Returned, "DropRefused_OnlyYours"},
    {Step::RedeployByItself, Target::Own, DropResult::Redeploy, nullptr},
    {Step::RedeployByItself, Target::Free, DropResult::Returned, "DropRefused_OnlyYours"},
    {Step::RedeployByItself, Target::Enemy, DropResult::Returned, "DropRefused_OnlyYours"},
};

INSTANTIATE_TEST_SUITE_P(StepAndTarget, DropByStepTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return nameOf(info.param.step) + "_" + nameOf(info.param.target);
                         });

} // namespace dropbystep
