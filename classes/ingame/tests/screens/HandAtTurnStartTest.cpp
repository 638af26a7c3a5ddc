// The person's hand across a round on a real game screen, played by the
// drag and drop manager's pointer calls: the person's turn ends after a drag
// that lifted tokens out of the hand (an attack hovered, then let go where
// the rules refuse; a conquest lost to the die, then a token moved from
// the hand onto an own region; or a conquest that takes troops of two kinds,
// one of them only the dragged token), the others play (computer players, or on a
// face-to-face screen the other player, who declines at once), and when the
// person's next turn starts every dock shows the hand the rules hold and no
// stack is left lifted out of a hand. The same holds whenever the screen has
// come to rest during the person's turn.
#include "InGameTestSupport.h"
#include "SettledGame.h"

#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/map/DropRefusal.h"
#include "kvingame/map/GameMap.h"
#include "kvingame/map/MapGameScreen.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/screens/GameScreenFlow.h"

#include "kvdm/Board.h"
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/RulesCore.h"
#include "kvdm/ServerRulesEngine.h"
#include "kvdm/Token.h"

#include "testsupport/NewGame.h"

#include <algorithm>
#include <optional>
#include <sstream>

using namespace gx;
using namespace kvapp;
using DropResult = TokenGroupLayerManager::DropResult;

namespace {

enum class PersonsDrag {
    // An attack hovered, then let go over a region where the rules refuse it.
    RefusedAfterHover,
    // A conquest that needs the die, lost to it, then a token from the hand onto an own region.
    LostToTheDie,
    // A conquest by one token of a kind the hand holds more of, with troops of another kind.
    TwoKindsTaken,
};

struct HandCase {
    const char* name;
    bool faceToFace; // else solo against computer players
    PersonsDrag drag;
    int seed; // of the game and its dice: one whose second turn offers the person's drag
    const char* pack = nullptr;
    const char* pile = nullptr; // the first combo offered, which the person takes
};

void PrintTo(const HandCase& c, std::ostream* out) { *out << c.name; }

const HandCase kCases[] = {
    {"SoloRefusedAfterHover", false, PersonsDrag::RefusedAfterHover, 3},
    {"SoloLostToTheDie", false, PersonsDrag::LostToTheDie, 3},
    {"FaceToFaceRefusedAfterHoverThenTheOtherDeclines", true, PersonsDrag::RefusedAfterHover, 3},
    {"FaceToFaceLostToTheDieThenTheOtherDeclines", true, PersonsDrag::LostToTheDie, 1},
    // Two tokens of a second kind stand in the hand beside the race's own.
    {"SoloTwoKindsTaken", false, PersonsDrag::TwoKindsTaken, 3, "ashgrove", "HordesOf-0"},
};

// A stack of the hand the rules let be taken, and a region it attacks.
struct HandAttack {
    TokenGroupLayer* stack = nullptr;
    const kvdm::Region* region = nullptr;
    int missing = 0; // tokens the die must make up
    size_t cost = 0; // tokens the attack takes
};

class HandAtTurnStart : public ingametest::GameOnMapSceneTest, public ::testing::WithParamInterface<HandCase> {
protected:
    void showGame(const HandCase& c)
    {
        std::vector<std::string> packs;
        if (c.pack)
            packs.push_back(c.pack);
        const std::string pile = c.pile ? c.pile : "";
        game = c.faceToFace ? testsupport::newGame({0, 0}, c.seed, "Player", 0, packs, pile)
                            : testsupport::newGame({0, 2, 2, 2}, c.seed, "Bot", 0, packs, pile);
        const bool faceToFace = c.faceToFace;
        if (!faceToFace) {
            ASSERT_NE(showOnStandardScreen(game, screen), nullptr);
        } else {
            auto made = GameScreenFlow::createForGame(game, std::make_shared<GameModeData>(1));
            screen = GXObjectPtr<GameScreen>(dynamic_cast<GameScreen*>(made.get()));
            ASSERT_TRUE(screen);
            director->replaceScene(screen.get());
        }
        ASSERT_TRUE(pumpUntil([&] { return (manager = screen->getTokenGroupLayerManager()) != nullptr; }));
    }
    // The rules have answered, the screen has shown it and nothing is dragged or flies.
    bool atRest()
    {
        auto* map = dynamic_cast<MapGameScreen*>(screen.get());
        return map && map->isAtRest();
    }
    // The seat's player now (a state the rules send whole brings new players).
    kvdm::Player* seatPlayer(int seat) { return game->getGameState().player(size_t(seat)); }
    bool acts(int seat)
    {
        const kvdm::Player* current = game->getGameState().currentPlayer();
        return current && current->seat() == seat;
    }
    // Until the seat (or any person, -1) is to act with the screen at rest; the computer players are hurried.
    ::testing::AssertionResult restFor(int seat)
    {
        if (pumpUntil(
                [&] {
                    if (!game->isLocalPlayerTurn() && !screen->isHurrying())
                        screen->skipAnimations();
                    return (seat < 0 ? game->isLocalPlayerTurn() : acts(seat)) && atRest();
                },
                std::chrono::seconds(180)))
            return ::testing::AssertionSuccess();
        const kvdm::Player* current = game->getGameState().currentPlayer();
        GXNode* flights = manager->getDragNode();
        return ::testing::AssertionFailure()
               << "seat " << seat << " never came to act at rest: seat " << (current ? current->seat() : -1)
               << " acts in state " << int(game->getGameState().playerState()) << ", " << game->queuedEventCount()
               << " events waiting, ready " << game->isReadyForAction() << ", animation "
               << (screen->getAnimationQueue()->getCurrentAnimation() ? "running" : "none") << ", "
               << screen->getAnimationQueue()->pendingCount() << " queued, "
               << (flights ? flights->getChildrenCount() : 0) << " flying";
    }
    ::testing::AssertionResult restForAPerson() { return restFor(-1); }
    PlayerDockController* dockOf(int seat) { return PlayerDockController::dockOf(*screen, *seatPlayer(seat)); }
    // Where the docks part from the rules: empty when every dock shows the rules' hand, none lifted.
    std::string handsApart()
    {
        std::ostringstream out;
        for (const auto& node : screen->getDocks())
            if (auto* dock = dynamic_cast<PlayerDockController*>(node.get())) {
                const size_t rules = dock->getPlayer()->handTokens().size();
                if (dock->getShownHandCount() != rules)
                    out << " seat " << dock->getPlayer()->seat() << " shows " << dock->getShownHandCount()
                        << " tokens in hand, the rules hold " << rules << ";";
                if (dock->getLiftedLayerCount() > 0)
                    out << " seat " << dock->getPlayer()->seat() << " keeps " << dock->getLiftedLayerCount()
                        << " stacks lifted;";
            }
        return out.str();
    }
    GXPoint regionPoint(const kvdm::Region* region)
    {
        GameMap* map = screen->getMap();
        return map->getTokenNode()->convertToWorldSpace(map->getHighlightPosition(region));
    }
    std::vector<HandAttack> attacks(int seat)
    {
        std::vector<HandAttack> found;
        for (TokenGroupLayer* stack : dockOf(seat)->handStacks()) {
            if (!manager->canDrag(stack))
                continue;
            const kvdm::Token* token = stack->getFirstToken();
            for (const kvdm::Region* region : game->getGameBox()->board().regions())
                if (attacksNow(*game, token, region))
                    if (kvdm::AttackPlan plan = game->getGameState().attackPlan(token, region))
                        found.push_back({stack, region, plan->missing, plan->tokens.size()});
        }
        return found;
    }
    // A region where the rules neither let the token attack nor go.
    const kvdm::Region* refusedRegion(const kvdm::Token* token)
    {
        for (const kvdm::Region* region : game->getGameBox()->board().regions())
            if (!attacksNow(*game, token, region) && !game->canRedeployToken(token, kvdm::Location::makeRegion(region)))
                return region;
        return nullptr;
    }
    // Presses the stack, moves over one region and lets go over another.
    DropResult drag(TokenGroupLayer* stack, const kvdm::Region* over, const kvdm::Region* at, size_t* lifted = nullptr)
    {
        EXPECT_TRUE(manager->tokenGroupLayerDragBegan(stack, stack->getWorldPosition()));
        manager->tokenGroupLayerDragMoved(stack, regionPoint(over));
        if (lifted)
            *lifted = dockOf(kPerson)->getLiftedLayerCount();
        manager->tokenGroupLayerDragEnded(stack, regionPoint(at));
        return manager->getLastDropResult();
    }
    // The seat's steps finished as its button would, until another seat acts.
    void endTurn(int seat)
    {
        for (int step = 0; step < 6; ++step) {
            ASSERT_TRUE(pumpUntil([&] { return !acts(seat) || atRest(); }, std::chrono::seconds(180)));
            if (!acts(seat))
                return;
            ASSERT_TRUE(game->canFinishCurrentState());
            const auto state = game->getGameState().playerState();
            game->finishCurrentState();
            ASSERT_TRUE(pumpUntil([&] { return game->getGameState().playerState() != state || !acts(seat); }));
        }
        ADD_FAILURE() << "seat " << seat << "'s turn never ended";
    }
    void pickIfAsked(int seat)
    {
        ASSERT_TRUE(restFor(seat));
        if (game->getGameState().playerState() == kvdm::EPlayerState::PickCombo) {
            game->pickCombo(*game->getGameState().pile().front(), true);
            ASSERT_TRUE(pumpUntil([&] { return game->getGameState().playerState() != kvdm::EPlayerState::PickCombo; }));
            ASSERT_TRUE(restFor(seat));
        }
    }
    // Conquers with the hand, `count` times at most, the dearest attack that needs no die first
    // (regions of several tokens give troops back to the hand at the next turn start), or the cheapest.
    void conquer(int seat, int count, bool dearest = true)
    {
        for (int i = 0; i < count && game->getGameState().isInConquestPhase(); ++i) {
            std::optional<HandAttack> best;
            for (const HandAttack& a : attacks(seat))
                if (a.missing == 0 && (!best || (dearest ? a.cost > best->cost : a.cost < best->cost)))
                    best = a;
            if (!best)
                return;
            EXPECT_EQ(drag(best->stack, best->region, best->region), DropResult::Attack);
            ASSERT_TRUE(restFor(seat));
            EXPECT_EQ(handsApart(), "") << "after a conquest";
        }
    }

    void hoverThenRefused()
    {
        const std::vector<HandAttack> options = attacks(kPerson);
        ASSERT_FALSE(options.empty()) << "no attack from the hand";
        const HandAttack& a = options.front();
        const kvdm::Region* refused = refusedRegion(a.stack->getFirstToken());
        ASSERT_NE(refused, nullptr);
        size_t lifted = 0;
        EXPECT_EQ(drag(a.stack, a.region, refused, &lifted), DropResult::Returned);
        EXPECT_GT(lifted, 0u) << "the hovered attack lifted nothing out of the hand";
        ASSERT_TRUE(restFor(kPerson));
        EXPECT_EQ(handsApart(), "") << "after the refused drop";
        conquer(kPerson, 2);
    }
    void lostToTheDie()
    {
        // The die shows no help from now on.
        kvdm::SingleDeviceGameEngine* engine = ingametest::engineOf(*game);
        ASSERT_NE(engine, nullptr);
        engine->runOnWorker([engine] { engine->serverRules()->rulesCore().dieProvider = [] { return 0; }; });
        std::optional<HandAttack> withDie;
        for (int i = 0; i < 8 && !withDie && game->getGameState().isInConquestPhase(); ++i) {
            for (const HandAttack& a : attacks(kPerson))
                if (a.missing > 0 && a.cost > 1)
                    withDie = a;
            // The cheapest conquests first, so that the die is needed while tokens are left to lift.
            if (!withDie)
                conquer(kPerson, 1, false);
            if (HasFatalFailure())
                return;
        }
        ASSERT_TRUE(withDie) << "no conquest that needs the die; state " << int(game->getGameState().playerState())
                             << ", " << attacks(kPerson).size() << " attacks, hand "
                             << seatPlayer(kPerson)->handTokens().size() << " stacks "
                             << dockOf(kPerson)->handStacks().size();
        conquerThenEnd(*withDie, "after the conquest lost to the die");
        if (HasFatalFailure())
            return;
        // A token of the hand onto a region of the person's.
        for (TokenGroupLayer* stack : dockOf(kPerson)->handStacks())
            for (const kvdm::Region* region : game->getGameBox()->board().regions())
                if (manager->canDrag(stack) &&
                    game->canRedeployToken(stack->getFirstToken(), kvdm::Location::makeRegion(region))) {
                    EXPECT_EQ(drag(stack, region, region), DropResult::Redeploy);
                    ASSERT_TRUE(restFor(kPerson));
                    EXPECT_EQ(handsApart(), "") << "after a token went from the hand onto an own region";
                    return;
                }
        ADD_FAILURE() << "no token of the hand could go onto a region of the person's";
    }
    void twoKindsTaken()
    {
        std::optional<HandAttack> mixed;
        for (const HandAttack& a : attacks(kPerson)) {
            const std::string& kind = a.stack->getTypeName();
            const kvdm::AttackPlan plan = game->getGameState().attackPlan(a.stack->getFirstToken(), a.region);
            const auto ofKind = std::count_if(plan->tokens.begin(), plan->tokens.end(),
                                              [&](const kvdm::Token* t) { return t->typeName() == kind; });
            if (a.missing == 0 && a.stack->count() > 1 && ofKind == 1 && plan->tokens.size() > 1)
                mixed = a;
        }
        ASSERT_TRUE(mixed) << "no conquest by one token of a kind with troops of another; hand "
                           << seatPlayer(kPerson)->handTokens().size() << " tokens in "
                           << dockOf(kPerson)->handStacks().size() << " stacks";
        conquerThenEnd(*mixed, "after the conquest by troops of two kinds");
        EXPECT_EQ(handsApart(), "") << "once the conquests ended";
    }
    // The person's attack, dragged over its region and dropped there; then the conquests end.
    void conquerThenEnd(const HandAttack& a, const char* after)
    {
        size_t lifted = 0;
        EXPECT_EQ(drag(a.stack, a.region, a.region, &lifted), DropResult::Attack);
        EXPECT_GT(lifted, 0u) << "the hovered attack lifted nothing out of the hand";
        ASSERT_TRUE(restFor(kPerson));
        EXPECT_EQ(handsApart(), "") << after;
        if (game->getGameState().isInConquestPhase())
            endConquests();
    }
    // Ends the conquests, as End conquests does.
    void endConquests()
    {
        ASSERT_TRUE(game->canFinishCurrentState());
        game->finishCurrentState();
        ASSERT_TRUE(pumpUntil([&] { return !game->getGameState().isInConquestPhase(); }));
        ASSERT_TRUE(restFor(kPerson));
    }

    static constexpr int kPerson = 0, kOther = 1;
    TokenGroupLayerManager* manager = nullptr;
};

TEST_P(HandAtTurnStart, EveryDockShowsTheRulesHandAndNothingStaysLifted)
{
    const HandCase& c = GetParam();
    showGame(c);
    if (HasFatalFailure())
        return;
    // A first round: every player takes a combo, the person two regions. It ends as the person's
    // second turn begins.
    bool personPlayed = false;
    for (int turns = 0; !(personPlayed && acts(kPerson)); ++turns) {
        ASSERT_LT(turns, 4) << "the person's second turn never came";
        ASSERT_TRUE(restForAPerson());
        const int seat = game->getGameState().currentPlayer()->seat();
        pickIfAsked(seat);
        if (seat == kPerson) {
            conquer(kPerson, 2);
            personPlayed = true;
        }
        endTurn(seat);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(restForAPerson());
    }
    if (c.drag == PersonsDrag::RefusedAfterHover)
        hoverThenRefused();
    else if (c.drag == PersonsDrag::LostToTheDie)
        lostToTheDie();
    else
        twoKindsTaken();
    if (HasFatalFailure())
        return;
    endTurn(kPerson);
    if (c.faceToFace) {
        // The other player declines at once: the person's turn follows.
        ASSERT_TRUE(restFor(kOther));
        ASSERT_TRUE(game->canGoInDecline());
        game->goInDecline();
    }
    ASSERT_TRUE(restFor(kPerson));
    const int turn = game->getGameState().turn();
    EXPECT_EQ(handsApart(), "") << "at the person's turn " << turn << " start";
    // The troops the turn start gathered stand in the hand: the rules hold some.
    EXPECT_GT(seatPlayer(kPerson)->handTokens().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rounds, HandAtTurnStart, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HandCase>& info) { return info.param.name; });

} // namespace
