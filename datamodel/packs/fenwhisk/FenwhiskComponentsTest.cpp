// The Fenwhisk races and powers, each shown changing an outcome.
#include "testsupport/ExpansionFixture.h"

#include "fenwhisk/FenwhiskComponents.h"
#include "fenwhisk/FenwhiskTokens.h"

using namespace kvtest;

// The hooks are called straight on the combo, so the test sets its own order: conquest end,
// awards, decline, then clean-up.
TEST(FenwhiskTest, IceWitchesBringWinterFromMagicSourcesAndScoreUnderIt)
{
    XFixture f;
    RacePowerCombo* witches = f.give(0, "IceWitches", "Hill");
    RacePowerCombo* other = f.give(1, "Ratmen", "Alchemist");
    for (const char* r : {"farm2", "hill1", "hill2", "farm1"}) // three magic sources
        f.place(witches, f.region(r), 1);
    f.activate(0, witches);
    witches->onConquestEnd(*f.state);
    EXPECT_EQ(f.inHand(0, "WinterToken"), 3);

    // Winter spoils a region for everybody but the witches.
    f.place(other, f.region("forest1"), 1);
    // Both totals are taken before winter is laid, so the checks below measure the change it makes
    // and not the base score.
    const int otherPlain = f.awardsTotal(other);
    const int witchesPlain = f.awardsTotal(witches);
    f.put("WinterToken", f.region("forest1"));
    // farm1 is held by the witches, so an unchanged total for them shows that winter on their own
    // region costs them nothing.
    f.put("WinterToken", f.region("farm1"));
    EXPECT_EQ(f.awardsTotal(other), otherPlain - 1);
    EXPECT_EQ(f.awardsTotal(witches), witchesPlain);

    witches->decline();
    // A second conquest end, now after the decline, must not add to the three tokens already in
    // hand.
    witches->onConquestEnd(*f.state);
    EXPECT_EQ(f.inHand(0, "WinterToken"), 3);
    witches->removeTokensOnDecline(*f.state);
    EXPECT_EQ(f.inBox("WinterToken"), 6);
}

TEST(FenwhiskTest, SkagsHideLootPickedByTheShuffleValue)
{
    struct Case {
        int inBox;
        unsigned shuffle;
        int expectedIndex; // index among the hidden loot, -1 for none
    };
    // With four left in the box, the first six lie on hill5 and index 6 is the first candidate.
    // Shuffle 7 expects index 7, in line with 7 / 4 = 1 step past 6; a plain remainder, 7 % 4 = 3,
    // would point to 9. Likewise 20 with ten left expects 20 / 10 = 2. An empty box expects no
    // loot at all.
    for (const Case c : {Case{4, 7, 7}, Case{4, 3, 6}, Case{1, 12345, 9}, Case{0, 7, -1}, Case{10, 20, 2}}) {
        XFixture f;
        RacePowerCombo* skags = f.give(0, "Skags", "Hill");
        // The list is taken before tokens leave the box, so its indexes stay fixed for the
        // comparison at the end.
        Tokens hidden = f.state->tokensInBox("LootToken", 10);
        for (int i = 0; i < 10 - c.inBox; ++i)
            f.state->moveToken(hidden[static_cast<size_t>(i)], Location::makeRegion(f.region("hill5")));
        f.place(skags, f.region("farm1"), 1);
        f.activate(0, skags);
        // The value is set by hand to make the pick repeatable, and it has to be in place before
        // the conquest that uses it.
        f.state->setLootShuffleValue(c.shuffle);
        skags->onRegionConquered(*f.state, f.region("farm1"));
        Tokens placed = f.state->regionTokensOfType(f.region("farm1"), "LootToken");
        if (c.expectedIndex < 0) {
            EXPECT_TRUE(placed.empty());
            continue;
        }
        ASSERT_EQ(placed.size(), 1u) << c.inBox << " " << c.shuffle;
        EXPECT_EQ(placed[0], hidden[static_cast<size_t>(c.expectedIndex)]) << c.inBox << " " << c.shuffle;
    }
}

TEST(FenwhiskTest, SkagsCashTheirLootAtEveryDeclineAndLastInTheFinalTurn)
{
    XFixture f;
    RacePowerCombo* skags = f.give(0, "Skags", "Hill");
    RacePowerCombo* other = f.give(1, "Ratmen", "Alchemist");
    f.place(skags, f.region("farm1"), 1);
    f.place(skags, f.region("forest1"), 1);
    f.place(other, f.region("mount1"), 1);
    Tokens hidden = f.state->tokensInBox("LootToken", 10);                    // faces 0 0 1 1 2 2 3 ...
    f.state->moveToken(hidden[4], Location::makeRegion(f.region("farm1")));   // 2
    f.state->moveToken(hidden[6], Location::makeRegion(f.region("forest1"))); // 3
    f.state->moveToken(hidden[5], Location::makeRegion(f.region("mount1")));  // 2, not the Skags'
    f.activate(1, other);

    // The visit pays 2 from farm1 and 3 from forest1, so 5 on top of the starting 5. The 2 on
    // mount1 lies under another race and is left out.
    skags->onComboVisited(*f.state, *other);
    EXPECT_EQ(f.coins(0), 5 + 5);
    // Loot stays on the board after a visit, so a second visit pays the same 5 again.
    skags->onComboVisited(*f.state, *other);
    EXPECT_EQ(f.coins(0), 5 + 10);
    auto notes = f.all<LootDeclineNotification>();
    ASSERT_EQ(notes.size(), 2u);
    // The notice names player 1, whose combo is visited, and not player 0, who gets the coins.
    EXPECT_EQ(notes[0]->player(), f.state->player(1));
    EXPECT_EQ(f.on("farm1", "LootToken"), 1);

    f.activate(0, skags, EPlayerState::Redeploy);
    // One turn short of the last, the end of the Skags' turn pays nothing and removes nothing.
    f.state->setTurn(f.state->maxNbrTurns() - 1);
    skags->onTurnEnding(*f.state);
    EXPECT_EQ(f.coins(0), 15);
    EXPECT_EQ(f.on("farm1", "LootToken"), 1);

    f.state->setTurn(f.state->maxNbrTurns());
    // In the last turn 2 + 3 is paid once more, taking 15 to 20, and this time the paid tokens
    // leave their regions.
    skags->onTurnEnding(*f.state);
    EXPECT_EQ(f.coins(0), 20);
    EXPECT_EQ(f.on("farm1", "LootToken"), 0);
    EXPECT_EQ(f.on("forest1", "LootToken"), 0);
    EXPECT_EQ(f.on("mount1", "LootToken"), 1);
    EXPECT_EQ(f.all<LootDeclineNotification>().size(), 3u);
}

TEST(FenwhiskTest, SlingmenReachOverLandAndEarnForEveryConquestAtRange)
{
    XFixture f(4);
    RacePowerCombo* sling = f.give(0, "Slingmen", "Hill");
    f.activate(0, sling);
    // A first conquest from the edge earns nothing.
    f.place(sling, f.region("forest1"), 1);
    sling->onRegionConquered(*f.state, f.region("forest1"));
    EXPECT_EQ(f.coins(0), 5);

    EXPECT_EQ(f.cost(sling, f.region("farm3")), 2);  // two steps over farm2 / hill1
    // A cost of -1 stands for a region that cannot be attacked from here.
    EXPECT_EQ(f.cost(sling, f.region("farm1")), -1); // only over the sea
    EXPECT_EQ(f.cost(sling, f.region("farm2")), 2);  // next door

    f.place(sling, f.region("farm3"), 2);
    sling->onRegionConquered(*f.state, f.region("farm3"));
    EXPECT_EQ(f.coins(0), 6);
    auto bonus = f.all<BonusNotification>();
    ASSERT_EQ(bonus.size(), 1u);
    EXPECT_EQ(bonus[0]->bonuses[0]->region, f.region("farm3"));

    // By now farm2 touches regions the Slingmen hold, so this conquest is not at range and the
    // coins stay at 6.
    f.place(sling, f.region("farm2"), 2);
    sling->onRegionConquered(*f.state, f.region("farm2"));
    EXPECT_EQ(f.coins(0), 6);
}

TEST(FenwhiskTest, LavaComesFromMountainsAndLastsUntilTheNextTurn)
{
    XFixture f;
    RacePowerCombo* lava = f.give(0, "Ratmen", "Lava");
    EXPECT_TRUE(lava->hasBeforeEndConquerPhase());
    f.place(lava, f.region("mount1"), 1);
    f.place(lava, f.region("mount2"), 1);
    f.activate(0, lava, EPlayerState::Conquer);
    EXPECT_EQ(lava->getExtraPhaseName(*f.state), "BeforeEndConquerPhase");
    f.state->setPlayerState(EPlayerState::BeforeEndConquer);
    // Once the state is BeforeEndConquer the name must be empty, so the phase does not announce
    // itself again.
    EXPECT_EQ(lava->getExtraPhaseName(*f.state), "");
    // Two held mountains give two tokens a call. Three calls would come to six, but the hand stops
    // at four.
    lava->onBeforeEndConquer(*f.state);
    EXPECT_EQ(f.inHand(0, "LavaToken"), 2);
    lava->onBeforeEndConquer(*f.state);
    lava->onBeforeEndConquer(*f.state); // the box is empty now
    EXPECT_EQ(f.inHand(0, "LavaToken"), 4);

    const Token* l = f.state->player(0)->handTokens().firstOfType("LavaToken");
    f.state->moveToken(l, Location::makeRegion(f.region("farm1")));
    // Three tokens are still in hand and one is on farm1, so a box count of four means that
    // collecting clears both places.
    lava->collectTokens(*f.state);
    EXPECT_EQ(f.inBox("LavaToken"), 4);
}

TEST(FenwhiskTest, CopycatHandsOutItsTokenToCopyWith)
{
    XFixture f;
    RacePowerCombo* copycat = f.give(0, "Ratmen", "Copycat");
    EXPECT_TRUE(copycat->copiesPowers());
    const Token* token = f.state->player(0)->handTokens().firstOfType("CopycatToken");
    ASSERT_NE(token, nullptr);
    f.activate(0, copycat, EPlayerState::Copy);
    EXPECT_TRUE(token->canBeTaken(*f.state));
    EXPECT_TRUE(token->canBePlacedAt(*f.state, Location::makePower(f.power("Hill"))));
    EXPECT_FALSE(token->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    f.state->moveToken(token, Location::makePower(f.power("Hill")));
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(token->canBeTaken(*f.state));
    // The token lies on a power, not on a region, and collecting must bring it back from there to
    // the hand.
    copycat->collectTokens(*f.state);
    EXPECT_EQ(f.inHand(0, "CopycatToken"), 1);
    copycat->decline();
    copycat->removeTokensOnDecline(*f.state);
    EXPECT_EQ(f.inBox("CopycatToken"), 1);
}

TEST(FenwhiskTest, SoulTouchKeepsTheOlderDeclinedRaceInPlay)
{
    XFixture f;
    RacePowerCombo* older = f.give(0, "Dwarf", "Hill");
    f.place(older, f.region("farm1"), 2);
    // The older combo has to be in decline before the second one is given, or there would be no
    // declined race to keep.
    older->decline();
    RacePowerCombo* soul = f.give(0, "Ratmen", "SoulTouch");
    EXPECT_TRUE(soul->keepsPreviousDeclineCombos());
    f.activate(0, soul);
    soul->setDeclining();
    soul->removeTokensOnDecline(*f.state);
    const ComboList& live = f.state->player(0)->liveCombos();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].get(), soul);
    EXPECT_EQ(live[1].get(), older);
    // A place in the live list does not make the combo active again: its state stays Declined
    // while both its tokens remain on the board.
    EXPECT_EQ(older->state(), RacePowerCombo::Declined);
    EXPECT_EQ(f.state->raceTokensOnBoard(older->race()), 2);

    // The declining Soul-touch combo itself is never the one moved.
    XFixture g;
    RacePowerCombo* alone = g.give(0, "Ratmen", "SoulTouch");
    g.activate(0, alone);
    alone->setDeclining();
    alone->removeTokensOnDecline(*g.state);
    EXPECT_EQ(alone->state(), RacePowerCombo::Declining);
}
