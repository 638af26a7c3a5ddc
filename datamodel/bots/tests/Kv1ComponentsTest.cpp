// What the first-generation bot's evaluation makes of particular races, powers and regions.
#include "BotTestSupport.h"
#include "testsupport/ExpansionFixture.h"

#include "kvbots/Kv1Bot.h"

#include <typeinfo>

namespace kvtest {
namespace {

struct Kv1ComponentsTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    // Binds the bot to the state as a decision would.
    void bind(Kv1Bot& bot, Fixture& f) { bot.computeAction(*f.state, PlayerActionType::None); }

    // The first region of that terrain in board order, or null if the board has none; callers
    // assert the result before using it.
    const Region* firstOf(Fixture& f, Region::Terrain terrain)
    {
        for (const Region* r : f.state->board().regions())
            if (r->terrain() == terrain)
                return r;
        return nullptr;
    }
};

TEST_F(Kv1ComponentsTest, StoutDeclinesOnlyWhileRedeploying)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Stout");
    Kv1Bot bot;
    // A bonus of -100 outweighs ordinary reasons to decline, so the power holds the bot back
    // outside redeployment and is neutral during it.
    for (auto row : {std::make_pair(EPlayerState::Conquer, -100.0f), std::make_pair(EPlayerState::Redeploy, 0.0f),
                     std::make_pair(EPlayerState::PickCombo, -100.0f)}) {
        f.activate(0, mine, row.first);
        // Bound again for each row, as the real bot is with each decision, because the answer
        // depends on the phase the state is in.
        bind(bot, f);
        EXPECT_FLOAT_EQ(bot.components().get(f.power("Stout"))->getDeclineBonus(), row.second)
            << static_cast<int>(row.first);
    }
}

TEST_F(Kv1ComponentsTest, ImperialNeedsThreeRegions)
{
    XFixture f(3);
    // Starts from an empty board, so the regions placed below are the only ones that count towards
    // the threshold.
    f.clearBoard();
    RacePowerCombo* mine = f.give(0, "Orc", "Imperial");
    f.activate(0, mine);
    auto regions = landRegions(f, 3);
    Kv1Bot bot;
    f.place(mine, regions[0], 1);
    f.place(mine, regions[1], 1);
    bind(bot, f);
    // Two held regions are not enough: the bonus stays at 0 until the third is placed, when a
    // region counts for 1.
    EXPECT_FLOAT_EQ(bot.components().get(f.power("Imperial"))->getRegionBonus(*f.state, regions[0], mine), 0.0f);
    // No new binding is needed after this: the region bonus is given the state itself and so sees
    // the third region at once.
    f.place(mine, regions[2], 1);
    EXPECT_FLOAT_EQ(bot.components().get(f.power("Imperial"))->getRegionBonus(*f.state, regions[0], mine), 1.0f);
    // Another combo asking gets nothing from it.
    RacePowerCombo* theirs = f.give(1, "Elf", "Flying");
    EXPECT_FLOAT_EQ(bot.components().get(f.power("Imperial"))->getRegionBonus(*f.state, regions[0], theirs), 0.0f);
}

TEST_F(Kv1ComponentsTest, ElvesDefendOnlyWhileActiveAndShrubmenKeepTheirForests)
{
    XFixture f(3);
    f.clearBoard();
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    RacePowerCombo* elves = f.give(1, "Elf", "Flying");
    RacePowerCombo* shrubs = f.give(2, "Shrubmen", "Hill");
    f.activate(0, mine);
    Kv1Bot bot;
    bind(bot, f);
    // The defender bonus is negative, here -1, and disappears once the combo is in decline.
    EXPECT_FLOAT_EQ(bot.components().sumDefenderBonus(elves), -1.0f);
    elves->decline();
    EXPECT_FLOAT_EQ(bot.components().sumDefenderBonus(elves), 0.0f);

    const Region* forest = firstOf(f, Region::Forest);
    ASSERT_NE(forest, nullptr);
    EXPECT_FLOAT_EQ(bot.components().get(f.race("Shrubmen"))->getRegionBonus(*f.state, forest, shrubs), 2.0f);
    // Unlike the Elves' bonus above, the one for forests survives the decline. The last check
    // shows that it still belongs to the asking combo: Orcs get 0 for the same forest.
    shrubs->decline();
    EXPECT_FLOAT_EQ(bot.components().get(f.race("Shrubmen"))->getRegionBonus(*f.state, forest, shrubs), 2.0f);
    EXPECT_FLOAT_EQ(bot.components().get(f.race("Shrubmen"))->getRegionBonus(*f.state, forest, mine), 0.0f);
}

TEST_F(Kv1ComponentsTest, ComboWorthAddsRaceAndPowerBonuses)
{
    Fixture f(3);
    f.state->addComboToPile(RacePowerComboID(f.race("Dwarf"), f.power("Wealthy")));
    f.state->setActivePlayer(*f.state->player(0));
    Kv1Bot bot;
    bind(bot, f);
    const RacePowerCombo& k = *f.state->pile().front();
    // The Dwarves give 0.2 and Wealthy -3.8, so the combo is worth -3.6. The copy's worth leaves
    // out the race's share and stays at -3.8.
    EXPECT_FLOAT_EQ(bot.getComboWorth(k), 0.2f + -3.8f);
    EXPECT_FLOAT_EQ(bot.getCopyWorth(k), -3.8f);
}

TEST_F(Kv1ComponentsTest, SeaAndProtectedRegionsAreNeverTheWeakest)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    f.activate(0, mine);
    Kv1Bot bot;
    bind(bot, f);
    const Region* sea = firstOf(f, Region::Sea);
    ASSERT_NE(sea, nullptr);
    // 10000 lies far above the value of a region held with two tokens, so a search for the lowest
    // defence passes over the sea.
    EXPECT_FLOAT_EQ(bot.defenceValue(sea, mine), 10000.0f);
    const Region* held = landRegions(f, 1)[0];
    f.place(mine, held, 2);
    EXPECT_LT(bot.defenceValue(held, mine), 10000.0f);
    // The combo holds a single region, which must therefore be the weakest. That region has race
    // tokens on it, so the search for one without them finds nothing.
    EXPECT_EQ(bot.findWeakestRegion(mine), held);
    EXPECT_EQ(bot.findRegionWithoutToken(mine, mine->raceTokenType()), nullptr);
}

// Two regions that differ only in who holds them are compared, so the difference in value comes
// from ownership alone.
TEST_F(Kv1ComponentsTest, OwnRegionIsWorthOneLessThanAnEmptyOne)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Human", "Wealthy");
    f.activate(0, mine);
    // Two regions of the same kind, one of them held.
    const Region* a = nullptr;
    const Region* b = nullptr;
    for (const Region* r : f.state->board().regions()) {
        // Water and mountains are left out, and so is forest1, whose strategic value of 0.1 would
        // spoil an exact difference of 1.
        if (r->terrain() == Region::Sea || r->terrain() == Region::Lake || r->terrain() == Region::Mountain ||
            r->name() == "forest1")
            continue;
        for (const Region* q : f.state->board().regions())
            if (q != r && q->terrain() == r->terrain() && q->flags() == r->flags() && q->name() != "forest1") {
                a = r;
                b = q;
                break;
            }
        if (a)
            break;
    }
    ASSERT_TRUE(a && b);
    f.place(mine, a, 1);
    Kv1Bot bot;
    bind(bot, f);
    EXPECT_FLOAT_EQ(bot.regionValue(a, mine), bot.regionValue(b, mine) - 1.0f);
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

struct Kv1SpecialMovesTest : ::testing::Test {
    void SetUp() override { quietLogs(); }

    // The seat's combo in redeployment, holding the given land regions with 2 tokens each.
    RacePowerCombo* redeploying(Fixture& f, const std::string& power, size_t regions)
    {
        // The combo belongs to seat 0, the seat toHand() also gives its tokens to.
        RacePowerCombo* combo = f.give(0, "Orc", power);
        for (const Region* r : landRegions(f, regions))
            f.place(combo, r, 2);
        f.activate(0, combo, EPlayerState::Redeploy);
        return combo;
    }
    // Takes the first token of the type that is not in play and gives it to seat 0. Tokens already
    // on the board or in a hand are passed over, so the prepared position is not disturbed.
    void toHand(Fixture& f, const std::string& type)
    {
        for (const Token* t : f.box->tokensOfType(type))
            if (f.state->tokenLocation(t).kind() == Location::None) {
                f.state->moveToken(t, Location::makePlayerHand(f.state->player(0)));
                return;
            }
        // A fatal failure only leaves this helper, not the calling test, and needs a function that
        // returns void.
        FAIL() << "no " << type << " left in the box";
    }
    void makeLastTurn(Fixture& f)
    {
        f.state->setFirstPlayer(1);
        f.state->setTurn(f.state->maxNbrTurns());
        // Confirms that the settings above really produce the last turn, since the tests that
        // follow would prove nothing otherwise.
        ASSERT_TRUE(f.state->isLastTurn());
    }
};

TEST_F(Kv1SpecialMovesTest, HeroesGoToTheWeakestRegionExceptInTheLastTurn)
{
    Fixture f(3);
    RacePowerCombo* combo = redeploying(f, "Heroic", 2);
    // Giving the combo may already have put one in the hand, so another is taken from the box only
    // if needed.
    if (f.state->player(0)->handTokens().firstOfType("HeroeToken") == nullptr)
        toHand(f, "HeroeToken");
    Kv1Bot bot;
    bot.computeAction(*f.state, PlayerActionType::None);
    // The suggestion is examined by itself first; the decision below then has to turn it into a
    // legal event.
    auto move = bot.components().specialMove(combo);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->kind, kv1bot::Kv1RedeployMove::FromHand);
    EXPECT_EQ(move->typeName, "HeroeToken");
    EXPECT_EQ(move->target, bot.findWeakestRegion(combo));

    Answer a = decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Redeploy));
    ASSERT_EQ(a.id, EventId::RedeployToken);
    EXPECT_EQ(a.token->typeName(), "HeroeToken");
    // The state's own rule is asked whether the decoded token may go to the decoded place.
    EXPECT_TRUE(f.state->canRedeployToken(a.token, a.to));

    makeLastTurn(f);
    // Binds the bot again now that the turn has changed. The hero is still in the hand, so the
    // missing move comes from the last turn and not from a lack of tokens.
    bot.computeAction(*f.state, PlayerActionType::None);
    EXPECT_EQ(bot.components().specialMove(combo), nullptr);
}

TEST_F(Kv1SpecialMovesTest, FortressSkipsRegionsThatHaveOneAndStillMovesInTheLastTurn)
{
    Fixture f(3);
    RacePowerCombo* combo = redeploying(f, "Fortified", 2);
    auto regions = landRegions(f, 2);
    // With one fortress standing on the first of the two held regions, the second is the only
    // target left.
    f.put("FortressToken", regions[0]);
    if (f.state->player(0)->handTokens().firstOfType("FortressToken") == nullptr)
        toHand(f, "FortressToken");
    // Set before the bot is asked. Unlike a hero, a fortress must still be suggested in the last
    // turn.
    makeLastTurn(f);
    Kv1Bot bot;
    bot.computeAction(*f.state, PlayerActionType::None);
    auto move = bot.components().specialMove(combo);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->target, regions[1]);
}

TEST_F(Kv1SpecialMovesTest, CatapultIsPlacedOnlyFromTheHandAndOnlyEarlyInTheTurn)
{
    XFixture f(3);
    f.clearBoard();
    RacePowerCombo* combo = f.give(0, "Orc", "Catapult");
    f.place(combo, landRegions(f, 1)[0], 2);
    f.activate(0, combo, EPlayerState::Conquer);
    const Token* catapult = f.box->tokensOfType("CatapultToken")[0];
    f.state->moveToken(catapult, Location::makePlayerHand(f.state->player(0)));
    Kv1Bot bot;
    bot.computeAction(*f.state, PlayerActionType::None);
    // Counts the legal places by the state's own rule, so the expected number of options follows
    // the board and is not fixed in the test.
    size_t legal = 0;
    for (const Region* r : f.state->board().regions())
        legal += f.state->canRedeployToken(catapult, Location::makeRegion(r)) ? 1 : 0;
    // Without this check a board with no legal place would let the comparisons below pass on empty
    // lists.
    EXPECT_GT(legal, 0u);
    kv1bot::Kv1Token* model = bot.tokens().get(catapult);
    // Depths 0 and 1 both offer one option per legal region, while depth 2 offers none.
    for (int depth : {0, 1}) {
        auto options = model->getAttackOptions(depth);
        EXPECT_EQ(options.size(), legal) << depth;
        for (const auto& o : options) {
            // The catapult travels as the placed token and the attacking token stays null. The
            // value of 0 shows that placing it earns nothing by itself.
            EXPECT_EQ(o.token, nullptr);
            EXPECT_EQ(o.placedToken, catapult);
            EXPECT_FLOAT_EQ(o.value, 0.0f);
        }
    }
    EXPECT_TRUE(model->getAttackOptions(2).empty());
    // The same token at depth 0, but standing on a region: being out of the hand is enough to
    // withdraw its options.
    f.state->moveToken(catapult, Location::makeRegion(landRegions(f, 1)[0]));
    EXPECT_TRUE(bot.tokens().get(catapult)->getAttackOptions(0).empty());
}

} // namespace
} // namespace kvtest

namespace kvtest {
namespace {

// Tokens on the two held regions and whether a move between them is expected.
struct RedeployMoveCase {
    int strong;
    int weak;
    bool moves;
};

// Shown when a case fails, for instance "4 vs 2".
void PrintTo(const RedeployMoveCase& c, std::ostream* os) { *os << c.strong << " vs " << c.weak; }

class Kv1RedeployMove : public ::testing::TestWithParam<RedeployMoveCase> {
protected:
    void SetUp() override { quietLogs(); }
};

// Each extra token adds one to a region's defence value: a gap of exactly 1.0 is not worth a move.
TEST_P(Kv1RedeployMove, MovesFromTheStrongestToTheWeakestOnlyBeyondOnePoint)
{
    const RedeployMoveCase& c = GetParam();
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    // An empty hand leaves shifting tokens between regions as the only kind of move.
    f.handSize(mine, 0);
    auto regions = landRegions(f, 2);
    f.place(mine, regions[0], c.strong);
    f.place(mine, regions[1], c.weak);
    f.activate(0, mine, EPlayerState::Redeploy);
    Kv1Bot bot;
    bot.computeAction(*f.state, PlayerActionType::None);
    // Checked so that terrain or other defences do not distort the case: with 4 and 2 tokens the
    // gap has to be exactly 2.
    const float gap = bot.defenceValue(regions[0], mine) - bot.defenceValue(regions[1], mine);
    EXPECT_FLOAT_EQ(gap, static_cast<float>(c.strong - c.weak));
    auto move = bot.chooseRedeployMove(mine);
    // No move is reported as null, which is the expected answer when the gap is 1 or less.
    EXPECT_EQ(move != nullptr, c.moves);
    if (move) {
        EXPECT_EQ(move->kind, kv1bot::Kv1RedeployMove::BetweenRegions);
        EXPECT_EQ(move->source, regions[0]);
        EXPECT_EQ(move->target, regions[1]);
        EXPECT_EQ(move->typeName, mine->raceTokenType());
    }
}

// The cases stand on both sides of the limit: 3 against 2 is a gap of exactly 1 and stays put, 4
// against 2 is a gap of 2 and moves.
INSTANTIATE_TEST_SUITE_P(Gaps, Kv1RedeployMove,
                         ::testing::Values(RedeployMoveCase{3, 2, false}, RedeployMoveCase{4, 2, true},
                                           RedeployMoveCase{2, 2, false}, RedeployMoveCase{6, 1, true}));

// Each pack's races, powers and special tokens get the bot's answers for them,
// and a class no pack answers for gets the plain one.
TEST_F(Kv1ComponentsTest, EveryPackAnswersForItsOwnRacesAndPowers)
{
    XFixture f(3);
    // The three combos give the table's region bonuses an owner to ask for: Ransacking is asked
    // for seat 0 and Behemoth for seat 2, while the Pygmies of seat 1 hold the region to be
    // ransacked.
    RacePowerCombo* mine = f.give(0, "Orc", "Ransacking");
    RacePowerCombo* theirs = f.give(1, "Pygmy", "Hill");
    RacePowerCombo* shrubs = f.give(2, "Shrubmen", "Behemoth");
    f.activate(0, mine);
    const Region* held = landRegions(f, 1)[0];
    const Region* swamp = firstOf(f, Region::Swamp);
    ASSERT_NE(swamp, nullptr);
    f.place(theirs, held, 2);
    Kv1Bot bot;
    bind(bot, f);
    // Both helpers look a model up by name, so each row below can state its question in one
    // expression.
    auto race = [&](const char* name) { return bot.components().get(f.race(name)); };
    auto power = [&](const char* name) { return bot.components().get(f.power(name)); };
    struct Row {
        const char* what;
        float answer;
        float expected;
    };
    // The answers are computed while the list is built, before the first comparison, so a wrong
    // one does not stop the other rows from being checked. The last row covers a race without an
    // entry of its own, which gives 0.
    for (const Row& row : {
             Row{"base: Amazons decline", race("Amazon")->getDeclineBonus(), 3.0f},
             Row{"base: Ghouls decline", race("Ghoul")->getDeclineBonus(), 10.0f},
             Row{"base: Dwarves' combo", race("Dwarf")->getComboBonus(), 0.2f},
             Row{"base: Wealthy combo", power("Wealthy")->getComboBonus(), -3.8f},
             Row{"ashgrove: Ransacking a held region", power("Ransacking")->getRegionBonus(*f.state, held, mine), 1.5f},
             Row{"tamsvel: White Ladies decline", race("WhiteLady")->getDeclineBonus(), 3.0f},
             Row{"dunmarrow: active Pygmies defend", race("Pygmy")->getDefenderBonus(), -1.0f},
             Row{"quillspire: Behemoths' swamps", power("Behemoth")->getRegionBonus(*f.state, swamp, shrubs), 2.0f},
             Row{"fenwhisk: Soul-touch declines", power("SoulTouch")->getDeclineBonus(), 3.0f},
             Row{"no answer of its own: Ratmen", race("Ratmen")->getDeclineBonus(), 0.0f},
         })
        EXPECT_FLOAT_EQ(row.answer, row.expected) << row.what;
}

TEST_F(Kv1ComponentsTest, EveryPackGivesItsSpecialTokensTheirModels)
{
    XFixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    f.activate(0, mine);
    Kv1Bot bot;
    bind(bot, f);
    struct Row {
        const char* type;
        // A reference suffices because type_info objects last until the program ends.
        const std::type_info& model;
    };
    // The table includes both ends of the lookup: tokens with a model of their own, and the Gypsy
    // coin, which gets the plain base model. The two Behemoth tokens share one class.
    for (const Row& row : {
             Row{"DragonToken", typeid(kv1bot::Kv1Dragon)},
             Row{"HeroeToken", typeid(kv1bot::Kv1HeroeToken)},
             Row{"MagicWandToken", typeid(kv1bot::Kv1MagicWand)},
             Row{"HordesOfToken", typeid(kv1bot::Kv1RaceToken)},
             Row{"GypsyCoinToken", typeid(kv1bot::Kv1Token)},
             Row{"CatapultToken", typeid(kv1bot::Kv1CatapultToken)},
             Row{"SwordToken", typeid(kv1bot::Kv1Sword)},
             Row{"FireballToken", typeid(kv1bot::Kv1FireballToken)},
             Row{"MaleBehemothToken", typeid(kv1bot::Kv1BehemothToken)},
             Row{"FemaleBehemothToken", typeid(kv1bot::Kv1BehemothToken)},
             Row{"LavaToken", typeid(kv1bot::Kv1LavaToken)},
             Row{"WinterToken", typeid(kv1bot::Kv1WinterToken)},
         }) {
        const auto tokens = f.box->tokensOfType(row.type);
        // Stops before tokens[0] is read from an empty list, and names the missing type.
        ASSERT_FALSE(tokens.empty()) << row.type;
        kv1bot::Kv1Token* model = bot.tokens().get(tokens[0]);
        ASSERT_NE(model, nullptr) << row.type;
        // Exact classes again, since a special model also counts as its base in a cast and would
        // hide a wrong entry.
        EXPECT_EQ(typeid(*model), row.model) << row.type;
    }
}

// Three regions tie for weakest, so the bot has to draw among them. Each new bot must draw in the
// same order, which keeps its play repeatable.
TEST(Kv1RedeployChoice, EqualWeakRegionsAreDrawnTheSameWayByEveryNewBot)
{
    quietLogs();
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    f.handSize(mine, 0);
    auto regions = landRegions(f, 4);
    // Six tokens against one leaves a gap of 5, well past the limit of one point, so a move is due
    // on each request.
    f.place(mine, regions[0], 6);
    for (size_t i = 1; i < 4; ++i)
        f.place(mine, regions[i], 1);
    f.activate(0, mine, EPlayerState::Redeploy);
    auto targets = [&] {
        // A fresh bot for each call, so its draws start from the beginning and not where an
        // earlier bot stopped.
        Kv1Bot bot;
        bot.computeAction(*f.state, PlayerActionType::None);
        std::vector<const Region*> out;
        // The moves are chosen but not carried out, so the same three-way tie is offered eight
        // times and the whole sequence of draws can be compared.
        for (int i = 0; i < 8; ++i) {
            auto move = bot.chooseRedeployMove(mine);
            // A missing move is recorded as null, which the final loop rejects because it matches
            // none of the three weak regions.
            out.push_back(move ? move->target : nullptr);
        }
        return out;
    };
    const auto first = targets();
    EXPECT_EQ(first, targets());
    for (const Region* r : first)
        EXPECT_TRUE(r == regions[1] || r == regions[2] || r == regions[3]);
}

} // namespace
} // namespace kvtest
