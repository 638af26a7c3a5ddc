// The simple bot's decisions and the shared turn driver, on small positions.
#include "BotTestSupport.h"

#include "kvbots/SimpleBot.h"

namespace kvtest {
namespace {

// Plain fixture for the TEST_F cases. It holds no game state; every test builds its own Fixture,
// so no board or bot carries over from one test to the next.
struct SimpleBotTest : ::testing::Test {
    void SetUp() override { quietLogs(); }
};

// One starting layout and the first move expected from it. For {4, 1} the 5 tokens split into
// targets 3 and 2, so region 0 has one too many, region 1 one too few, and the move runs from
// index 0 to index 1.
struct RedeployCase {
    std::vector<int> counts; // race tokens on the held regions, board order
    int from;                // index of the expected source, -1: the bot finishes
    int to;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RedeployCase. The case {4, 1}, 0, 1 prints as "4 1 from 0 to 1" in a failure message.
void PrintTo(const RedeployCase& c, std::ostream* os)
{
    for (int n : c.counts)
        *os << n << " ";
    *os << "from " << c.from << " to " << c.to;
}

// TEST_P needs a fixture derived from TestWithParam, which is why this is a second class with the
// same SetUp as SimpleBotTest.
class SimpleRedeploy : public ::testing::TestWithParam<RedeployCase> {
protected:
    void SetUp() override { quietLogs(); }
};

TEST_P(SimpleRedeploy, EvensOutTokensOverHeldRegions)
{
    const RedeployCase& c = GetParam();
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    // The hand is emptied so that the counts placed on the regions are all the bot has to spread.
    f.handSize(combo, 0);
    auto regions = landRegions(f, c.counts.size());
    for (size_t i = 0; i < c.counts.size(); ++i)
        f.place(combo, regions[i], c.counts[i]);
    f.activate(0, combo, EPlayerState::Redeploy);

    SimpleBot bot;
    Answer a = decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Redeploy));
    // A finishing answer names no token or target. The early return also keeps the index -1 from
    // being cast to size_t and used on regions below.
    if (c.from < 0) {
        EXPECT_EQ(a.id, EventId::FinishCurrentState);
        return;
    }
    // A fatal check, because the token and target read below only make sense for a RedeployToken
    // answer.
    ASSERT_EQ(a.id, EventId::RedeployToken);
    // The bot only proposes the event and leaves the state alone, so the token still lies on its
    // source region here.
    EXPECT_EQ(f.state->tokenLocation(a.token).region(), regions[static_cast<size_t>(c.from)]);
    EXPECT_EQ(a.to.region(), regions[static_cast<size_t>(c.to)]);
}

// The remainder goes to the earlier regions. {1, 5, 1} holds 7 tokens, which gives targets 3, 2,
// 2: region 1 has three to spare, region 0 lacks two, and the first move therefore goes from 1 to
// 0.
INSTANTIATE_TEST_SUITE_P(Fixtures, SimpleRedeploy,
                         ::testing::Values(RedeployCase{{4, 1}, 0, 1},    // targets 3 and 2
                                           RedeployCase{{3, 2}, -1, -1},  // already even: finish
                                           RedeployCase{{4, 1, 1}, 0, 1}, // targets 2, 2, 2
                                           RedeployCase{{2, 2}, -1, -1},
                                           RedeployCase{{1, 5, 1}, 1, 0}), // surplus in the middle
                         [](const ::testing::TestParamInfo<RedeployCase>& info) {
                             // The name is built from the counts alone: {4, 1} becomes
                             // "Counts_4_1". GoogleTest requires unique names within a suite, so a
                             // second case with the same counts needs another way to tell them
                             // apart.
                             std::string name = "Counts";
                             for (int n : info.param.counts)
                                 name += "_" + std::to_string(n);
                             return name;
                         });

TEST_F(SimpleBotTest, RedeployStopsOnceEvenAfterTwoMoves)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    f.handSize(combo, 0);
    auto regions = landRegions(f, 3);
    f.place(combo, regions[0], 4);
    f.place(combo, regions[1], 1);
    f.place(combo, regions[2], 1);
    f.activate(0, combo, EPlayerState::Redeploy);
    // One bot answers all three questions, so its redeploy history is live throughout. Each move
    // leads to a board not seen before, and the loop guard must not end the series early.
    SimpleBot bot;
    for (int step = 0; step < 2; ++step) {
        Answer a = decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Redeploy));
        ASSERT_EQ(a.id, EventId::RedeployToken) << step;
        // The test carries out the proposed move itself; without this the bot would be asked about
        // the same board again.
        f.state->moveToken(a.token, a.to);
    }
    // From 4 1 1 two moves reach 2 2 2, so the third question has nothing left to even out.
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Redeploy)).id,
              EventId::FinishCurrentState);
    EXPECT_EQ(f.state->raceTokenCount(regions[0]), 2);
}

TEST_F(SimpleBotTest, ConquestWithoutDeclineAllowedFinishes)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    f.activate(0, combo, EPlayerState::Conquer);
    // Pins the premise: if declining were allowed here, the expected answer below would not show
    // what the bot does without that choice.
    ASSERT_FALSE(f.state->canGoInDecline());
    SimpleBot bot;
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Conquer)).id, EventId::FinishCurrentState);
}

TEST_F(SimpleBotTest, ConquestWithoutTokensInHandGoesIntoDecline)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    f.handSize(combo, 0);
    f.place(combo, landRegions(f, 1)[0], 3);
    // Unlike plain Conquer in the test above, this state lets the player decline, which the
    // assertion below confirms before the bot is asked.
    f.activate(0, combo, EPlayerState::ConquerOrDeclineOrAbandon);
    ASSERT_TRUE(f.state->canGoInDecline());
    SimpleBot bot;
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Conquer)).id, EventId::PutInDecline);
}

TEST_F(SimpleBotTest, SureAttackKeepsTheComboOutOfDecline)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    // Tokens in hand are what separates this setup from the decline test above: same state and
    // same 3 tokens on one region, but 8 in hand instead of 0.
    f.handSize(combo, 8);
    f.place(combo, landRegions(f, 1)[0], 3);
    f.activate(0, combo, EPlayerState::ConquerOrDeclineOrAbandon);
    SimpleBot bot;
    bot.computeAction(*f.state, PlayerActionType::Conquer); // fixes the seat
    // chooseAttack() takes no state, so it relies on what the computeAction() call before it left
    // in the bot. Swapping the two calls would ask a bot that has not seen a game yet.
    SimpleBot::BestAttack attack = bot.chooseAttack();
    ASSERT_NE(attack.plan, nullptr);
    // A plan with nothing missing is what makes the attack sure.
    EXPECT_EQ(attack.plan->missing, 0);
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Conquer)).id, EventId::FinishCurrentState);
}

TEST_F(SimpleBotTest, PicksTheFirstComboOrTheOneAtThePickIndex)
{
    Fixture f(3);
    f.state->addComboToPile(RacePowerComboID(f.race("Orc"), f.power("Wealthy")));
    f.state->addComboToPile(RacePowerComboID(f.race("Elf"), f.power("Flying")));
    f.state->addComboToPile(RacePowerComboID(f.race("Dwarf"), f.power("Hill")));
    f.state->setActivePlayer(*f.state->player(1));
    f.state->setPlayerState(EPlayerState::PickCombo);
    // The id is copied before any bot runs, so the comparison in the handler below does not depend
    // on the pile afterwards.
    const RacePowerComboID third = f.state->pile()[2]->comboId();

    SimpleBot first;
    auto event = first.computeAction(*f.state, PlayerActionType::PickCombo);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventId(), EventId::PickCombo);
    EXPECT_TRUE(isClientActionLegal(*f.state, *event));

    SimpleBot indexed;
    // The index counts from 0, so 2 means the third combo added, Dwarf with Hill.
    indexed.setPickIndex(2);
    auto picked = indexed.computeAction(*f.state, PlayerActionType::PickCombo);
    ASSERT_TRUE(picked);
    bool sawThird = false;
    ClientActionHandlers h;
    // The flag starts false and only this handler can set it, so an event that decodes to another
    // kind of action fails the test just as a wrong combo does.
    h.pickCombo = [&](const RacePowerCombo& c, bool) { sawThird = c.comboId() == third; };
    visitClientAction(*f.state, *picked, h);
    EXPECT_TRUE(sawThird);
}

TEST_F(SimpleBotTest, PickIndexBeyondThePileAndEmptyPileReadNothingPastTheEnd)
{
    Fixture f(3);
    f.state->addComboToPile(RacePowerComboID(f.race("Orc"), f.power("Wealthy")));
    f.state->setActivePlayer(*f.state->player(0));
    f.state->setPlayerState(EPlayerState::PickCombo);
    SimpleBot beyond;
    // The pile holds one combo, so 0 is the only index that fits.
    beyond.setPickIndex(7);
    auto event = beyond.computeAction(*f.state, PlayerActionType::PickCombo);
    ASSERT_TRUE(event); // the bot's own choice instead
    EXPECT_TRUE(isClientActionLegal(*f.state, *event));

    // A second game without any combo on the pile: the bot then has no event to give and returns
    // null, so callers must check the result before using it.
    Fixture empty(3);
    empty.state->setActivePlayer(*empty.state->player(0));
    empty.state->setPlayerState(EPlayerState::PickCombo);
    SimpleBot none;
    EXPECT_EQ(none.computeAction(*empty.state, PlayerActionType::PickCombo), nullptr);
    // Having nothing to copy is answered differently from having nothing to pick: the bot ends the
    // state instead of returning null.
    empty.state->setPlayerState(EPlayerState::Copy);
    EXPECT_EQ(decode(*empty.state, none.computeAction(*empty.state, PlayerActionType::CopyPower)).id,
              EventId::FinishCurrentState);
}

TEST_F(SimpleBotTest, DefaultDecisionsOfTheTurnDriver)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    f.activate(0, combo, EPlayerState::MustAbandon);
    SimpleBot bot;
    // No region holds the race: nothing to abandon.
    EXPECT_EQ(bot.computeAction(*f.state, PlayerActionType::Abandon), nullptr);
    const Region* r = landRegions(f, 1)[0];
    // The placement comes after the first question on purpose: the same bot and state go from
    // nothing to abandon to a region with 2 tokens.
    f.place(combo, r, 2);
    Answer a = decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Abandon));
    ASSERT_EQ(a.id, EventId::RedeployToken);
    // Abandoning is expressed as a RedeployToken event whose target is the player's hand.
    EXPECT_EQ(a.to.kind(), Location::PlayerHand);
    EXPECT_EQ(f.state->tokenLocation(a.token).region(), r);

    // The state is still MustAbandon for the remaining questions, so these answers follow the
    // action type passed in, not the player state.
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::PayReinforcement)).id, EventId::PayCoin);
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::RollOrDecline)).id, EventId::RollDie);
    EXPECT_EQ(bot.computeAction(*f.state, static_cast<PlayerActionType>(12)), nullptr);
    EXPECT_EQ(bot.computeAction(*f.state, PlayerActionType::None), nullptr);
}

// A region's lone token cannot be taken back while abandoning: the bot takes
// from the next region that can spare one.
TEST_F(SimpleBotTest, AbandonsOnlyATokenThePlayerMayTake)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    f.activate(0, combo, EPlayerState::MustAbandon);
    const auto regions = landRegions(f, 2);
    f.place(combo, regions[0], 1);
    f.place(combo, regions[1], 2);
    // Makes sure the first region really is refused. Otherwise taking its token would be a legal
    // answer and the test would prove nothing about skipping it.
    ASSERT_FALSE(f.state->canTakeToken(f.state->raceTokenInRegion(regions[0])));
    SimpleBot bot;
    Answer a = decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Abandon));
    ASSERT_EQ(a.id, EventId::RedeployToken);
    EXPECT_EQ(f.state->tokenLocation(a.token).region(), regions[1]);
    EXPECT_TRUE(f.state->canTakeToken(a.token));
}

TEST_F(SimpleBotTest, RedeployLoopGuardFinishesOnARepeatedBoard)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    f.handSize(combo, 0);
    auto regions = landRegions(f, 2);
    f.place(combo, regions[0], 3);
    f.place(combo, regions[1], 1);
    f.activate(0, combo, EPlayerState::Redeploy);
    SimpleBot bot;
    Answer a = decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Redeploy));
    ASSERT_EQ(a.id, EventId::RedeployToken);
    // The board is recorded when a move is proposed, before anyone carries it out.
    EXPECT_EQ(bot.redeployHistorySize(), 1u);
    // The token comes back: the board of the first question is seen again.
    const Location back = f.state->tokenLocation(a.token);
    // Out and back again leaves 3 and 1 as before. Going by the counts alone, the bot would
    // propose the same move once more, and the exchange could go on forever.
    f.state->moveToken(a.token, a.to);
    f.state->moveToken(a.token, back);
    EXPECT_EQ(decode(*f.state, bot.computeAction(*f.state, PlayerActionType::Redeploy)).id,
              EventId::FinishCurrentState);
    // Finishing empties the history, so a later redeployment does not start with boards remembered
    // from this one.
    EXPECT_EQ(bot.redeployHistorySize(), 0u);
}

TEST_F(SimpleBotTest, FallbackFindsALegalActionInEveryCommonState)
{
    Fixture f(3);
    RacePowerCombo* combo = f.give(0, "Orc", "Wealthy");
    f.place(combo, landRegions(f, 1)[0], 2);
    // One game is moved through the four states in turn, and actionTypeOf() supplies the action
    // type that belongs to each. The state's number is added to the failure text to show which
    // round failed.
    for (EPlayerState s : {EPlayerState::Conquer, EPlayerState::Redeploy, EPlayerState::ConquerOrDeclineOrAbandon,
                           EPlayerState::RollOrDecline}) {
        f.activate(0, combo, s);
        auto event = fallbackAction(*f.state, actionTypeOf(s));
        ASSERT_TRUE(event) << static_cast<int>(s);
        EXPECT_TRUE(isClientActionLegal(*f.state, *event)) << static_cast<int>(s);
    }
}

} // namespace
} // namespace kvtest
