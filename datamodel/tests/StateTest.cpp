// Game-state set-up, token moves, coins, the row of combos and the queries.
#include "testsupport/RulesFixture.h"

#include "kvdm/Notifications.h"
#include "kvdm/RulesVersion.h"

#include <VRN/Exception.h>

using namespace kvtest;

TEST(StateTest, SetUpPlacesLostTribesAndMountainsWhereTheBoardSays)
{
    Fixture f(3, false);
    for (const Region* r : f.state->board().regions()) {
        const Tokens& t = f.state->regionTokens(r);
        // Comparing the two truths checks both ways: the token is there when the board asks for it
        // and missing when it does not.
        EXPECT_EQ(t.hasType("LostTribeToken"), r->hasFlag(Region::LostTribe)) << r->name();
        EXPECT_EQ(t.hasType("MountainToken"), r->terrain() == Region::Mountain) << r->name();
    }
    // No combo has been laid out yet, so these are the full piles for this set-up.
    EXPECT_EQ(f.state->racePile().size(), 14u);
    EXPECT_EQ(f.state->powerPile().size(), 20u);
}

TEST(StateTest, MovingTokensKeepsIndexListsAndRaceCountsInStep)
{
    Fixture f;
    RacePowerCombo* c = f.give(0, "Ratmen", "Alchemist");
    const Token* t = f.handToken(c);
    // The token came from this hand, so the move leaves it where it is. A hand does not count as
    // being on the board.
    f.state->moveToken(t, Location::makePlayerHand(c->player()));
    EXPECT_EQ(f.state->raceTokensOnBoard(c->race()), 0);
    f.state->moveToken(t, Location::makeRegion(f.region("farm1")));
    EXPECT_EQ(f.state->raceTokensOnBoard(c->race()), 1);
    EXPECT_FALSE(c->player()->handTokens().contains(t));
    // From region to region the count must go down by one and up by one, ending at 1, and the old
    // region must let the token go.
    f.state->moveToken(t, Location::makeRegion(f.region("forest1")));
    EXPECT_EQ(f.state->raceTokensOnBoard(c->race()), 1);
    EXPECT_TRUE(f.state->regionTokens(f.region("farm1")).empty());
    f.state->moveToken(t, Location::makeNone());
    EXPECT_EQ(f.state->raceTokensOnBoard(c->race()), 0);
    EXPECT_EQ(f.state->tokenLocation(t).kind(), Location::None);
    // The index stays in order of token id, whatever order the tokens moved in.
    EXPECT_TRUE(std::is_sorted(f.state->locationIndex().begin(), f.state->locationIndex().end(),
                               [](const auto& a, const auto& b) { return a.tokenId < b.tokenId; }));
}

TEST(StateTest, RollbackReturnsEveryTokenEvenOneMovedTwice)
{
    Fixture f;
    RacePowerCombo* c = f.give(0, "Ratmen", "Alchemist");
    const Token* a = c->player()->handTokens()[0];
    const Token* b = c->player()->handTokens()[1];
    f.state->beginMoveTransaction();
    f.state->moveToken(a, Location::makeRegion(f.region("farm1")));
    f.state->moveToken(b, Location::makeRegion(f.region("forest1")));
    // The second move of a. The log now holds hand to farm1 and farm1 to hill1 for it, and these
    // must be undone last first: undone in the order of logging, a would end on farm1.
    f.state->moveToken(a, Location::makeRegion(f.region("hill1")));
    f.state->moveToken(a, Location::makeRegion(f.region("hill1"))); // same place: not logged
    EXPECT_EQ(f.state->moveTransaction()->size(), 3u);
    f.state->rollbackMoveTransaction();
    // The rollback also closes the transaction.
    EXPECT_FALSE(f.state->hasMoveTransaction());
    EXPECT_EQ(f.state->tokenLocation(a).kind(), Location::PlayerHand);
    EXPECT_EQ(f.state->tokenLocation(b).kind(), Location::PlayerHand);
    EXPECT_EQ(f.state->raceTokensOnBoard(c->race()), 0);
    EXPECT_TRUE(f.state->regionTokens(f.region("hill1")).empty());
}

TEST(StateTest, CoinsNeverGoBelowZero)
{
    Fixture f;
    Player& p0 = *f.state->player(0);
    Player& p1 = *f.state->player(1);
    p0.setCoins(3);
    // The transfer stops at what the payer has and returns the amount moved: 3 of the 5 asked for.
    // The other player goes from 5 to 8.
    EXPECT_EQ(f.state->transferCoins(p0, p1, 5, nullptr), 3);
    EXPECT_EQ(p0.getCoins(), 0);
    EXPECT_EQ(p1.getCoins(), 8);
    // A negative amount must not turn the transfer round; nothing moves.
    EXPECT_EQ(f.state->transferCoins(p0, p1, -4, nullptr), 0);
    EXPECT_EQ(p1.getCoins(), 8);
    f.state->addCoins(p1, -10, nullptr);
    EXPECT_EQ(p1.getCoins(), 0);
    // 8 - 10 was cut to 0 and no debt is kept, so adding 4 gives 4 and not 2.
    f.state->addCoins(p1, 4, nullptr);
    EXPECT_EQ(p1.getCoins(), 4);
}

// A payment needs the right player state, a kept attack plan, an amount the player has, and no
// target place. The refusals below break these one at a time.
TEST(StateTest, PayingCoinsNeedsTheFailedLastAttackAndTheCoins)
{
    Fixture f;
    RacePowerCombo* c = f.give(0, "Ratmen", "Alchemist");
    f.activate(0, c, EPlayerState::MercenaryAfterFailedReinforcement);
    EXPECT_FALSE(f.state->canPayCoins(1, Location::makeNone())); // no plan kept
    AttackPlanData plan;
    plan.region = f.region("farm1");
    f.state->setLastAttackPlan(plan);
    EXPECT_TRUE(f.state->canPayCoins(2, Location::makeNone()));
    // The player starts with 5 coins, so 5 is the most that can be paid.
    EXPECT_TRUE(f.state->canPayCoins(5, Location::makeNone()));
    EXPECT_FALSE(f.state->canPayCoins(6, Location::makeNone()));
    EXPECT_FALSE(f.state->canPayCoins(-1, Location::makeNone()));
    EXPECT_FALSE(f.state->canPayCoins(1, Location::makeRegion(f.region("farm1"))));
    // The plan is still kept, so the state alone makes the difference.
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(f.state->canPayCoins(1, Location::makeNone()));
}

TEST(StateTest, PickCostAndCoinsOnTheRow)
{
    Fixture f;
    for (int i = 0; i < 6; ++i)
        f.state->addComboToPile(f.state->nextComboId());
    ASSERT_EQ(f.state->pile().size(), 6u);
    const RacePowerCombo& first = *f.state->pile()[0];
    const RacePowerCombo& third = *f.state->pile()[2];
    // No combo is passed, as the player is about to pick one.
    f.activate(0, nullptr, EPlayerState::PickCombo);
    // Without coins, what can be picked depends on the price alone.
    f.state->player(0)->setCoins(0);
    EXPECT_EQ(f.state->netPickCost(first), 0);
    EXPECT_TRUE(f.state->canPickCombo(first));
    EXPECT_FALSE(f.state->canPickCombo(third));
    f.state->addCoinsOnCombo(third, 3);
    // Two combos come before the third, at a coin each, and three coins lie on it: 2 - 3 = -1. A
    // negative price is a gain, so a player with no coins can take it.
    EXPECT_EQ(f.state->netPickCost(third), -1);
    EXPECT_TRUE(f.state->canPickCombo(third));
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(f.state->canPickCombo(first));
}

TEST(StateTest, APickedComboLeavesNothingForTheSamePairLater)
{
    Fixture f;
    f.state->addComboToPile(f.state->nextComboId());
    RacePowerCombo* combo = f.state->pile()[0].get();
    RacePowerComboID id = combo->comboId();
    f.state->addCoinsOnCombo(*combo, 4);
    // A token of the combo's race is put on the combo in the row, beside the coins, so that both
    // kinds of leftovers can be looked for later.
    const Token* extra = f.fromBox(combo->raceTokenType());
    f.state->moveToken(extra, Location::makeCombo(combo));
    f.state->giveComboToPlayer(combo, *f.state->player(0));
    EXPECT_EQ(f.state->tokenLocation(extra).kind(), Location::PlayerHand);
    // Looked up on the player, by id, now that the combo has left the row.
    RacePowerCombo* owned = f.state->player(0)->liveComboById(id);
    ASSERT_NE(owned, nullptr);
    // Discarded, its race and power return and pair again.
    f.state->discardCombo(owned);
    // The id is given outright instead of taken from nextComboId, to get the same pair back.
    f.state->addComboToPile(id);
    const RacePowerCombo& again = *f.state->pile().back();
    EXPECT_EQ(again.comboId(), id);
    // Coins and tokens belong to a combo's stay in the row and not to its id, or the 4 coins would
    // turn up here.
    EXPECT_EQ(f.state->coinsOnCombo(again), 0);
    EXPECT_TRUE(f.state->comboTokens(again).empty());
    pb::GameState message;
    f.state->exportTo(message);
    // With no coins on the combo the field is left out and not written as 0.
    EXPECT_FALSE(message.available_combo(0).has_nbrcoins());
}

TEST(StateTest, PresetLookingNamesNeverBreakTheStart)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = 3;
    // The seat's default name comes back in place of the typed one, numbered from 1 while seats
    // count from 0. The three forms are a position beyond the pile, a hyphen with no number, and
    // two presets in one name.
    EXPECT_EQ(options->parsePlayerName(0, "Amazon-99"), "Player 1");
    EXPECT_EQ(options->parsePlayerName(1, "Jean-Luc"), "Player 2");
    EXPECT_EQ(options->parsePlayerName(2, "Flying-1;Ratmen-0"), "Player 3");
    auto box = GameBox::createFromDefinition(options, classicDefinition());
    auto state = GameState::create(box);
    VRN::LCGRandomGenerator generator(42);
    state->shufflePiles(generator);
    // Runs after the shuffle, which would otherwise mix the placed entries again. Amazon asks for
    // place 99, far past the end of the pile, and that must not stop the game from starting.
    EXPECT_NO_THROW(state->applyComponentPositions());
    // Positions count from 0: Ratmen-0 is the first race and Flying-1 the second power.
    EXPECT_EQ(state->racePile()[0]->getDynClass().name(), "kvdm::RatmenRace");
    EXPECT_EQ(state->powerPile()[1]->getDynClass().name(), "kvdm::FlyingPower");
}

TEST(StateTest, ExactPresetMakesThePile)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = 2;
    auto single = std::make_unique<SingleDeviceGameOptions>(SingleDeviceGameOptions::PlayerList{});
    single->racePreset = {"kvdm::TrollRace", "kvdm::ElfRace"};
    // Limits the race pile to the preset. The power pile is not limited in this way, so Hill comes
    // first and other powers follow it.
    single->exactRacePile = true;
    single->powerPreset = {"kvdm::HillPower"};
    // The presets have to be filled in before this line, as the move leaves single null.
    options->setSingleDeviceOptions(std::move(single));
    auto state = GameState::create(GameBox::createFromDefinition(options, classicDefinition()));
    VRN::LCGRandomGenerator generator(7);
    state->shufflePiles(generator);
    ASSERT_EQ(state->racePile().size(), 2u);
    EXPECT_EQ(state->racePile()[0]->getDynClass().name(), "kvdm::TrollRace");
    EXPECT_EQ(state->racePile()[1]->getDynClass().name(), "kvdm::ElfRace");
    EXPECT_EQ(state->powerPile().size(), 19u);
    EXPECT_EQ(state->powerPile()[0]->getDynClass().name(), "kvdm::HillPower");
}

TEST(StateTest, TurnsAndLimits)
{
    // The number of turns falls as players are added: 10 for two or three, 9 for four and 8 for
    // five or six.
    EXPECT_EQ(GameState::defaultMaxNbrTurns(2), 10);
    EXPECT_EQ(GameState::defaultMaxNbrTurns(3), 10);
    EXPECT_EQ(GameState::defaultMaxNbrTurns(4), 9);
    EXPECT_EQ(GameState::defaultMaxNbrTurns(5), 8);
    EXPECT_EQ(GameState::defaultMaxNbrTurns(6), 8);
    Fixture f(4);
    f.state->setFirstPlayer(0);
    f.state->setTurn(8);
    // With seat 0 first, seat 3 is the last of the four to play. Turn 9 is the limit for four, and
    // isLastTurn holds when this seat plays it, not when seat 2 does.
    f.state->setActivePlayer(*f.state->player(3));
    EXPECT_FALSE(f.state->isLastTurn());
    f.state->setTurn(9);
    EXPECT_TRUE(f.state->isLastTurn());
    f.state->setActivePlayer(*f.state->player(2));
    EXPECT_FALSE(f.state->isLastTurn());
    // Counting the turn of seat 2 leaves the number alone; it goes up when the first player comes
    // round again, from 9 to 10.
    f.state->countTurnOf(*f.state->player(2));
    EXPECT_EQ(f.state->turn(), 9);
    f.state->countTurnOf(*f.state->player(0));
    EXPECT_EQ(f.state->turn(), 10);
}

TEST(StateTest, DeclineAndFinishQueries)
{
    Fixture f;
    // A blank message gives a version without fix4083, which the decline query below depends on.
    f.box->getOptions()->rulesVersion = RulesVersion::fromPb(pb::RulesVersion());
    // The combo is given but not activated, and the active combo is what the decline query goes by
    // here.
    f.give(0, "Ratmen", "Alchemist");
    f.state->setActivePlayer(*f.state->player(0));
    f.state->setPlayerState(EPlayerState::ConquerOrDeclineOrAbandon);
    EXPECT_FALSE(f.state->canGoInDecline()); // without fix4083 the active combo decides
    f.state->setPlayerState(EPlayerState::DefeatedRedeploy);
    EXPECT_FALSE(f.state->canFinishCurrentState());
    // In DefeatedRedeploy the state can be finished once the current player is another than the
    // active one, here seat 1 against seat 0.
    f.state->setCurrentPlayer(f.state->player(1));
    EXPECT_TRUE(f.state->canFinishCurrentState());
    f.state->setPlayerState(EPlayerState::Copy);
    // The same null is passed in both copy queries, so the player state makes the difference.
    EXPECT_TRUE(f.state->canCopyPower(nullptr));
    f.state->setPlayerState(EPlayerState::BeforeEndConquer);
    EXPECT_FALSE(f.state->canCopyPower(nullptr));
}

TEST(StateTest, ComboOfTokensLooksAtTheFirstRaceTokenOnly)
{
    Fixture f;
    RacePowerCombo* held = f.give(0, "Ratmen", "Alchemist");
    const Token* unheld = f.box->tokensOfType("ElfToken")[0];
    // The lost tribe is passed over, as it is not a race token. The elf is next and belongs to no
    // combo, so the answer is null, though a held token follows.
    Tokens list{f.box->tokensOfType("LostTribeToken")[0], unheld, f.handToken(held)};
    EXPECT_EQ(f.state->comboOfTokens(list), nullptr);
    // With the held token first, it decides, and the elf behind it does not matter.
    EXPECT_EQ(f.state->comboOfTokens(Tokens{f.handToken(held), unheld}), held);
}

TEST(StateTest, NotificationsGoToTheSink)
{
    Fixture f;
    std::vector<std::string> names;
    EPlayerState previous = EPlayerState::BeforeStart;
    // The sink owns the notification and lets it go on return, so the name is copied out.
    f.state->setNotificationSink([&](std::unique_ptr<VRN::Notification> n) {
        names.push_back(n->getName());
        // The cast gives null for notifications of other types. A later change overwrites an
        // earlier one, so previous ends up as the state before the last change.
        if (auto* p = dynamic_cast<PlayerStateChangedNotification*>(n.get()))
            previous = p->previous;
    });
    f.state->setPlayerState(EPlayerState::Redeploy);
    f.state->setPlayerState(EPlayerState::PickCombo);
    EXPECT_EQ(previous, EPlayerState::Redeploy);
    f.give(0, "Ratmen", "Alchemist");
    // Seat 0 already has a player, so this renames that player and sends an attribute change.
    f.state->addPlayers({PlayerInfo{0, "Ann"}});
    EXPECT_EQ(names, (std::vector<std::string>{"PlayerStateChanged", "PlayerStateChanged", "ComboAdded",
                                               "PlayerAttributesDidChange"}));
    EXPECT_EQ(f.state->player(0)->name(), "Ann");
}

TEST(StateTest, PlayerStatePrintsItsName)
{
    // Takes an int so that numbers outside the named states can be tried too.
    auto text = [](int v) {
        std::ostringstream os;
        os << static_cast<EPlayerState>(v);
        return os.str();
    };
    EXPECT_EQ(text(13), "MercenaryAfterFailedReinforcement");
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(text(18), "");
}

TEST(StateTest, EndOfGameRanking)
{
    Fixture f(5);
    // Turns a list of results, one per seat from 0 up, into pairs of seat and rank in the order of
    // the outcome. A result is a score, a second number that breaks ties, and a flag that puts the
    // player behind those without it.
    auto rank = [&](std::vector<std::tuple<int, int, bool>> results) {
        std::vector<std::unique_ptr<PlayerOutcome>> in;
        int i = 0;
        for (auto& r : results)
            in.push_back(PlayerOutcome::make(f.state->player(i++), std::get<0>(r), std::get<1>(r), std::get<2>(r)));
        auto outcome = EndOfGameOutcome::create(std::move(in));
        std::vector<std::pair<int, unsigned>> out;
        for (const auto& r : outcome->results())
            out.emplace_back(r->player->seat(), r->ranking);
        return out;
    };
    using R = std::vector<std::pair<int, unsigned>>;
    // Equal results share a rank and the next rank is skipped: 1, 2, 2, 4.
    EXPECT_EQ(rank({{30, 0, false}, {25, 0, false}, {25, 0, false}, {20, 0, false}}), (R{{0, 1}, {1, 2}, {2, 2}, {3, 4}}));
    // Both have 25, so the second number decides and 8 beats 5.
    EXPECT_EQ(rank({{25, 5, false}, {25, 8, false}}), (R{{1, 1}, {0, 2}}));
    // The flag outweighs the score: 40 with it ranks behind 10 without.
    EXPECT_EQ(rank({{40, 0, true}, {10, 0, false}}), (R{{1, 1}, {0, 2}}));
    // Among flagged players the score decides again, 9 ahead of 5.
    EXPECT_EQ(rank({{5, 0, true}, {9, 0, true}, {1, 0, false}}), (R{{2, 1}, {1, 2}, {0, 3}}));
}

TEST(StateTest, StatisticsCountCoinsPerTurn)
{
    Fixture f;
    auto stats = GameStatistics::create(3, nullptr);
    // Set before the combo is given, so that the statistics can record it.
    f.state->setStatistics(stats);
    f.state->setTurn(1);
    RacePowerCombo* c = f.give(0, "Ratmen", "Alchemist");
    f.activate(0, c);
    f.state->addCoins(*f.state->player(0), 6, c);
    // Jumps over turn 2, which must still get an entry of 0 in the list.
    f.state->setTurn(3);
    f.state->addCoins(*f.state->player(0), 2, c);
    const auto& record = *stats->playerStatistics(0)->combos.front();
    // The first entry is 11 although 6 coins were added in turn 1; the other 5 equal a player's
    // starting coins.
    EXPECT_EQ(record.scorePerTurn, (std::vector<int32_t>{11, 0, 2}));
    // Counts turns 1 to 3, the one without coins too.
    EXPECT_EQ(record.turnsPlayed(), 3);
    EXPECT_EQ(record.elapsedActivationTime, 0);
    pb::GameStatistics message;
    stats->toMessage(message);
    pb::GameStatistics again;
    GameStatistics::fromMessage(message, nullptr)->toMessage(again);
    // Going from message to object and back must lose nothing that the message holds.
    EXPECT_EQ(message.SerializeAsString(), again.SerializeAsString());
}

TEST(StateTest, MoveToAPlaceThatDoesNotExistIsRefused)
{
    Fixture f;
    f.state->addComboToPile(f.state->nextComboId());
    pb::Location elsewhere;
    // A pair that is not in the row. Reading the location goes through; the refusal comes with the
    // move.
    RacePowerComboID(1, 99).toPb(*elsewhere.mutable_combo_id());
    Location nowhere = Location::fromPb(*f.state, elsewhere);
    const Token* t = f.box->tokensOfType("LostTribeToken")[17];
    EXPECT_THROW(f.state->moveToken(t, nowhere), VRN::Exception);
    // The refused move leaves the token where it was, out of play.
    EXPECT_EQ(f.state->tokenLocation(t).kind(), Location::None);
}

TEST(StateTest, DefeatedPlayerMayRedeployOnlyWhereItStillHolds)
{
    Fixture f;
    RacePowerCombo* attacker = f.give(0, "Ratmen", "Alchemist");
    RacePowerCombo* defender = f.give(1, "Human", "Hill");
    f.activate(0, attacker, EPlayerState::DefeatedRedeploy);
    f.place(defender, f.region("farm1"), 2);
    // A copy, so the two tokens are still known after they leave the region.
    Tokens lost = f.state->regionTokens(f.region("farm1"));
    // Marks the region as conquered with these tokens in it, before they go to the hand.
    f.markConquered(f.region("farm1"), lost);
    for (const Token* t : lost)
        f.state->moveToken(t, Location::makePlayerHand(defender->player()));
    f.state->setCurrentPlayer(defender->player());
    // Nothing left on the board to go back to.
    EXPECT_FALSE(f.state->canRedeployDefeatedTroops(*defender->player()));
    // One token on the board gives the defender a region to return to.
    f.place(defender, f.region("forest1"), 1);
    EXPECT_TRUE(f.state->canRedeployDefeatedTroops(*defender->player()));
    // It is the attacker's turn, but the attacker is not the one who was driven out.
    EXPECT_FALSE(f.state->canRedeployDefeatedTroops(*attacker->player()));
    EXPECT_TRUE(f.state->canTakeToken(lost[0]));
    EXPECT_TRUE(f.state->canRedeployToken(lost[0], Location::makeRegion(f.region("forest1"))));
    // The defender has no token on hill1, so it is no place to go back to.
    EXPECT_FALSE(f.state->canRedeployToken(lost[0], Location::makeRegion(f.region("hill1"))));
    // Special tokens are not redeployed by a defeated player.
    const Token* lair = f.box->tokensOfType("TrollLairToken")[0];
    // The lair is in the defender's hand like the race tokens, so its kind is what rules it out.
    f.state->moveToken(lair, Location::makePlayerHand(defender->player()));
    EXPECT_FALSE(f.state->canTakeToken(lair));
}
