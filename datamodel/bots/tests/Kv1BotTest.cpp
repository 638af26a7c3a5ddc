// The first-generation bot: its board model, simulations and turn search.
#include "BotTestSupport.h"

#include "kvbots/Kv1Bot.h"

namespace kvtest {
namespace {

struct Kv1BotTest : ::testing::Test {
    // The log filter belongs to the process-wide logging core, so setting it again before each
    // test costs little and lets any test run alone.
    void SetUp() override { quietLogs(); }
};

// The option's value is the region's worth times the chance of the die making up the missing
// tokens. For a worth of 6: none missing gives 6, one gives 3, two give 2, three give 1, and four
// are beyond the die and give 0.
TEST_F(Kv1BotTest, AttackOptionValueFollowsTheDieOdds)
{
    struct Row {
        int missing;
        float value;
        bool needsDie;
    };
    // A negative count is worth 0 as well but needs no die, which sets it apart from the hopeless
    // case of 4 missing.
    for (const Row& r : {Row{0, 6.0f, false}, Row{1, 3.0f, true}, Row{2, 6.0f * 0.33333334f, true},
                         Row{3, 6.0f * 0.16666667f, true}, Row{4, 0.0f, true}, Row{-1, 0.0f, false}}) {
        AttackOption o = AttackOption::attack(nullptr, nullptr, 6.0f, r.missing);
        EXPECT_FLOAT_EQ(o.value, r.value) << r.missing;
        EXPECT_EQ(o.needsDie, r.needsDie) << r.missing;
    }
    // A placement conquers nothing, so it carries no attacking token and never waits for a die.
    AttackOption p = AttackOption::placement(nullptr, nullptr, 0.0f);
    EXPECT_FALSE(p.needsDie);
    EXPECT_EQ(p.token, nullptr);
}

TEST_F(Kv1BotTest, RegionCacheGrowsToTheAskedIndexAndSinglesOutForestOne)
{
    Fixture f(3);
    Kv1Bot bot;
    const Region* seventh = f.state->board().regionAt(7);
    bot.regions().get(seventh);
    // Asking for index 7 makes room for slots 0 to 7, hence 8. The slots below stay unfilled until
    // their own region is asked for.
    EXPECT_EQ(bot.regions().size(), 8u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_FALSE(bot.regions().filled(i)) << i;
    EXPECT_TRUE(bot.regions().filled(7));
    // get() fills the remaining slots as the loop goes. Just one region, matched by name, has a
    // strategic value other than 0.
    for (const Region* r : f.state->board().regions())
        EXPECT_FLOAT_EQ(bot.regions().get(r)->getStrategicValue(), r->name() == "forest1" ? 0.1f : 0.0f) << r->name();
}

TEST_F(Kv1BotTest, TokenRegistryFallsBackByKindOfToken)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    f.activate(0, combo);
    Kv1Bot bot;
    // Asking for no action yields nothing of interest here, so the answer is dropped.
    bot.computeAction(*f.state, PlayerActionType::None); // binds the bot to the state
    const Token* tribe = f.box->tokensOfType("LostTribeToken")[0];
    kv1bot::Kv1Token* model = bot.tokens().get(tribe);
    // Compares the exact class. A dynamic_cast would also accept a derived model and so miss a
    // token that got a special one by mistake.
    EXPECT_EQ(typeid(*model), typeid(kv1bot::Kv1Token));
    EXPECT_TRUE(model->getAttackOptions(0).empty());
    EXPECT_EQ(model->getRedeployLocation().kind(), Location::PlayerHand);
    kv1bot::Kv1Token* race = bot.tokens().get(f.handToken(combo));
    EXPECT_NE(dynamic_cast<kv1bot::Kv1RaceToken*>(race), nullptr);
    EXPECT_EQ(bot.tokens().get(f.handToken(combo)), race); // one model per class, re-bound
}

TEST_F(Kv1BotTest, SimulationChildrenShareTheirParentsSteps)
{
    Fixture f(3);
    const Region* a = f.state->board().regionAt(1);
    const Region* b = f.state->board().regionAt(2);
    const Token* t = f.box->tokensOfType("LostTribeToken")[0];
    auto root = Simulation::root();
    // Scores add up along a branch: 2 here, then 2 + 1 = 3 for left, while the placement under
    // right adds 0.
    auto one = root->child(AttackOption::attack(t, a, 2.0f, 0));
    auto left = one->child(AttackOption::attack(t, b, 1.0f, 0));
    auto right = one->child(AttackOption::placement(t, b, 0.0f));
    // An empty option still makes a child, but no step is recorded, so it keeps its parent's
    // single move.
    auto same = one->child(AttackOption()); // neither attack nor placement
    ASSERT_EQ(left->moves.size(), 2u);
    ASSERT_EQ(right->moves.size(), 2u);
    // Compares pointers: both branches refer to the very same first step, so a deep search does
    // not copy its history for each child.
    EXPECT_EQ(left->moves[0], right->moves[0]);
    EXPECT_EQ(right->moves[1]->kind, BotAction::Redeploy);
    EXPECT_FLOAT_EQ(left->score, 3.0f);
    EXPECT_EQ(same->moves.size(), 1u);
    // Yields a simulation with the coins and the tokens in hand filled in, while the score and the
    // steps carry over from left.
    auto done = left->withOutcome(7, 4);
    EXPECT_EQ(done->coinsGained, 7);
    EXPECT_EQ(done->raceTokensInHand, 4);
    EXPECT_FLOAT_EQ(done->score, left->score);
    EXPECT_EQ(done->moves, left->moves);
}

TEST_F(Kv1BotTest, BeamTrimDropsOnlyTheLowestScore)
{
    std::vector<std::shared_ptr<const Simulation>> level;
    // One entry more than the beam holds. The lowest sits at index 17, in the middle, so a trim
    // that merely cut off the front or the back would keep it and fail.
    for (int i = 0; i < 51; ++i) {
        auto s = std::make_shared<Simulation>();
        s->score = i == 17 ? -5.0f : static_cast<float>(i);
        level.push_back(s);
    }
    SimulationSearch::trim(level, SimulationSearch::kBeamWidth);
    ASSERT_EQ(level.size(), 50u);
    for (const auto& s : level)
        EXPECT_NE(s->score, -5.0f);
}

TEST_F(Kv1BotTest, PicksTheComboThatCarriesTheCoins)
{
    Fixture f(3);
    const char* races[] = {"Orc", "Elf", "Dwarf", "Human"};
    // The same power on all four combos leaves the races and the coins as the only differences
    // between them.
    for (const char* r : races)
        f.state->addComboToPile(RacePowerComboID(f.race(r), f.power("Wealthy")));
    f.state->addCoinsOnCombo(*f.state->pile()[2], 20);
    f.state->setActivePlayer(*f.state->player(1));
    f.state->setPlayerState(EPlayerState::PickCombo);
    // Noted before the bot is asked, so the comparison rests on the pile as it was offered.
    const RacePowerComboID rich = f.state->pile()[2]->comboId();

    Kv1Bot bot;
    auto event = bot.computeAction(*f.state, PlayerActionType::PickCombo);
    ASSERT_TRUE(event);
    // Legality is asserted first, so the decoding below works on an action the rules accept.
    ASSERT_TRUE(isClientActionLegal(*f.state, *event));
    RacePowerComboID picked;
    ClientActionHandlers h;
    // The visitor calls the handler that matches the event. For another kind of action picked
    // stays at its default and the comparison fails.
    h.pickCombo = [&](const RacePowerCombo& c, bool) { picked = c.comboId(); };
    visitClientAction(*f.state, *event, h);
    EXPECT_EQ(picked, rich);
}

// One held region; every neighbour but one is out of reach, so the only
// sensible step is to take that free neighbour.
TEST_F(Kv1BotTest, ConquestTakesTheOnlyRegionWorthTaking)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    std::vector<RacePowerCombo*> theirs{f.give(1, "Elf", "Flying"), f.give(2, "Dwarf", "Hill"),
                                        f.give(1, "Human", "Forest"), f.give(2, "Giant", "Swamp")};
    const Region* home = nullptr;
    const Region* target = nullptr;
    // The board is searched instead of naming regions: home is the first region, neither water nor
    // mountain, that borders a farm or a hill, and that neighbour becomes the target.
    for (const Region* r : f.state->board().regions()) {
        if (r->terrain() == Region::Sea || r->terrain() == Region::Lake || r->terrain() == Region::Mountain)
            continue;
        for (const Region* n : f.state->regionState(r)->neighbours())
            if (n->terrain() == Region::Farm || n->terrain() == Region::Hill) {
                home = r;
                target = n;
                break;
            }
        if (home)
            break;
    }
    ASSERT_TRUE(home && target);
    f.place(mine, home, 2);
    size_t next = 0;
    // Hands the other land neighbours to the rival combos in turn; the modulo starts again at the
    // first after four. Water is skipped.
    for (const Region* n : f.state->regionState(home)->neighbours())
        if (n != target && n->terrain() != Region::Sea && n->terrain() != Region::Lake)
            f.place(theirs[next++ % theirs.size()], n, 4); // lacks 4 tokens: out of reach
    f.handSize(mine, 2);
    f.activate(0, mine, EPlayerState::Conquer);

    Kv1Bot bot;
    auto event = bot.computeAction(*f.state, PlayerActionType::Conquer);
    ASSERT_TRUE(event);
    ASSERT_TRUE(isClientActionLegal(*f.state, *event));
    const Region* attacked = nullptr;
    ClientActionHandlers h;
    // Stays null if the bot does anything but attack, and null never equals target.
    h.attackRegion = [&](const Token&, const Region& r, std::unique_ptr<const AttackModifier>) { attacked = &r; };
    visitClientAction(*f.state, *event, h);
    EXPECT_EQ(attacked, target);
}

// With three tokens on the board but none in hand there is nothing to attack with, so both the
// plan and the final event must end the conquest.
TEST_F(Kv1BotTest, NoUsableTokenFinishesTheConquest)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    f.place(mine, f.state->board().regionAt(3), 3);
    f.handSize(mine, 0);
    f.activate(0, mine, EPlayerState::Conquer);
    Kv1Bot bot;
    // The planner works on the state the bot is bound to, so the bot has to be bound before
    // planConquestAction() is called.
    auto plan = [&] {
        bot.computeAction(*f.state, PlayerActionType::None);
        return planConquestAction(bot);
    }();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->kind, BotAction::Finish);
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Conquer)).id,
              EventId::FinishCurrentState);
}

TEST_F(Kv1BotTest, DecisionsLeaveTheGivenStateUnchanged)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    f.place(mine, f.state->board().regionAt(3), 3);
    f.handSize(mine, 6);
    f.activate(0, mine, EPlayerState::Conquer);
    pb::GameState before;
    // The whole state is compared in exported form, so a change in any exported field would show,
    // not just in tokens or coins.
    f.state->exportTo(before);
    Kv1Bot bot;
    bot.computeAction(*f.state, PlayerActionType::Conquer);
    pb::GameState after;
    f.state->exportTo(after);
    EXPECT_EQ(before.SerializeAsString(), after.SerializeAsString());
    // Compares addresses: once the decision is made the bot must refer to the given state again,
    // not to a state used while simulating.
    EXPECT_EQ(&bot.workingState(), f.state.get());
}

TEST_F(Kv1BotTest, RandomEngineIsTheMinimalStandardOneAndRepeats)
{
    MinStdRandom a, b;
    // The generator starts at 1 and multiplies by 48271 modulo 2^31 - 1. The second value is 48271
    // * 48271 = 2330089441, less 2147483647, which leaves 182605794.
    EXPECT_EQ(a.next(), 48271u);
    EXPECT_EQ(a.next(), 182605794u);
    // Brings b to the point a has reached, since the two must agree draw by draw from here on.
    b.next();
    b.next();
    for (int i = 0; i < 100; ++i) {
        const uint32_t x = a.uniform(3);
        EXPECT_LT(x, 3u);
        EXPECT_EQ(x, b.uniform(3));
    }
}

TEST_F(Kv1BotTest, DefeatedRedeployWithoutPlaceableTokenFinishes)
{
    Fixture f(3);
    RacePowerCombo* mine = f.give(0, "Orc", "Wealthy");
    f.handSize(mine, 0);
    f.activate(0, mine, EPlayerState::DefeatedRedeploy);
    // The current player is set apart from the active one. A defeated player has to redeploy
    // during someone else's turn, so the seat being asked is named explicitly.
    f.state->setCurrentPlayer(f.state->player(0));
    Kv1Bot bot;
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::DefeatedRedeploy)).id,
              EventId::FinishCurrentState);
}

} // namespace
} // namespace kvtest
