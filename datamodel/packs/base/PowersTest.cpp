// Each base power's own rule, shown changing an outcome.
#include "testsupport/RulesFixture.h"

#include "base/BaseComponents.h"

#include "kvdm/RulesVersion.h"

using namespace kvtest;

TEST(PowersTest, CoinPowers)
{
    struct Case {
        const char* power;
        const char* region;
        int active;   // turn awards with one region held
        int declined; // the same in decline
    };
    for (const Case& c : std::vector<Case>{{"Alchemist", "farm1", 3, 1},
                                           {"Forest", "forest1", 2, 1},
                                           {"Forest", "farm1", 1, 1},
                                           {"Hill", "hill1", 2, 1},
                                           {"Swamp", "swamp1", 2, 1},
                                           {"Merchant", "farm1", 2, 1},
                                           {"Commando", "farm1", 1, 1}}) {
        SCOPED_TRACE(std::string(c.power) + " " + c.region);
        Fixture f;
        RacePowerCombo* combo = f.give(0, "Ratmen", c.power);
        f.place(combo, f.region(c.region), 1);
        EXPECT_EQ(f.awardsTotal(combo), c.active);
        combo->decline();
        EXPECT_EQ(f.awardsTotal(combo), c.declined);
    }
}

TEST(PowersTest, WealthyPaysSevenOnlyInItsFirstTurn)
{
    Fixture f;
    f.state->setTurn(2);
    RacePowerCombo* w = f.give(0, "Ratmen", "Wealthy");
    f.activate(0, w);
    EXPECT_EQ(w->turnBecameActive(), 2);
    EXPECT_EQ(f.awardsTotal(w), 7);
    f.state->setTurn(3);
    EXPECT_EQ(f.awardsTotal(w), 0);
}

TEST(PowersTest, FortifiedGetsAFortressPerConquestPhaseUpToSix)
{
    Fixture f;
    RacePowerCombo* c = f.give(0, "Ratmen", "Fortified");
    f.activate(0, c);
    for (int i = 0; i < 8; ++i)
        c->onConquestEnd(*f.state);
    EXPECT_EQ(c->player()->handTokens().ofType("FortressToken").size(), 6u);

    f.place(c, f.region("farm1"), 2);
    f.state->setPlayerState(EPlayerState::Redeploy);
    const Token* fortress = c->player()->handTokens().firstOfType("FortressToken");
    EXPECT_TRUE(fortress->canBeTaken(*f.state));
    EXPECT_TRUE(fortress->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    f.state->moveToken(fortress, Location::makeRegion(f.region("farm1")));
    const Token* second = c->player()->handTokens().firstOfType("FortressToken");
    EXPECT_FALSE(second->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
    EXPECT_EQ(f.awardsTotal(c), 2);
    c->decline();
    EXPECT_EQ(f.awardsTotal(c), 1); // the fortress stays but pays nothing
    c->onConquestEnd(*f.state);
    EXPECT_EQ(c->player()->handTokens().ofType("FortressToken").size(), 5u);
}

TEST(PowersTest, EncampmentsAndHeroes)
{
    Fixture f;
    RacePowerCombo* b = f.give(0, "Ratmen", "Bivouacking");
    EXPECT_EQ(b->player()->handTokens().ofType("EncampmentToken").size(), 5u);
    f.place(b, f.region("farm1"), 1);
    f.activate(0, b, EPlayerState::Redeploy);
    Tokens camps = b->player()->handTokens().ofType("EncampmentToken");
    for (const Token* t : camps) {
        ASSERT_TRUE(t->canBePlacedAt(*f.state, Location::makeRegion(f.region("farm1"))));
        f.state->moveToken(t, Location::makeRegion(f.region("farm1")));
    }
    EXPECT_EQ(f.state->regionDefence(f.region("farm1")), 2 + 1 + 5);
    // Conquered: the encampments return to their owner.
    camps[0]->onRegionConquered(*f.state, f.region("farm1"), nullptr);
    EXPECT_EQ(b->player()->handTokens().ofType("EncampmentToken").size(), 5u);

    RacePowerCombo* h = f.give(1, "Human", "Heroic");
    f.place(h, f.region("forest1"), 1);
    f.activate(1, h, EPlayerState::Redeploy);
    Tokens heroes = h->player()->handTokens().ofType("HeroeToken");
    ASSERT_EQ(heroes.size(), 2u);
    f.state->moveToken(heroes[0], Location::makeRegion(f.region("forest1")));
    EXPECT_FALSE(heroes[1]->canBePlacedAt(*f.state, Location::makeRegion(f.region("forest1"))));
    EXPECT_TRUE(f.state->isRegionProtected(f.region("forest1")));
    h->onRegionAbandoned(*f.state, f.region("forest1"));
    EXPECT_FALSE(f.state->isRegionProtected(f.region("forest1")));
}

TEST(PowersTest, DragonIsTakenOnlyInConquestAndComesBackWhenReadied)
{
    Fixture f;
    RacePowerCombo* d = f.give(0, "Ratmen", "DragonMaster");
    const Token* dragon = d->player()->handTokens().firstOfType("DragonToken");
    f.activate(0, d, EPlayerState::Conquer);
    EXPECT_TRUE(dragon->canBeTaken(*f.state));
    f.state->moveToken(dragon, Location::makeRegion(f.region("farm1")));
    EXPECT_FALSE(dragon->canBeTaken(*f.state));
    f.state->setPlayerState(EPlayerState::Redeploy);
    d->collectTokens(*f.state);
    EXPECT_EQ(f.state->tokenLocation(dragon).kind(), Location::PlayerHand);
    EXPECT_FALSE(dragon->canBeTaken(*f.state));
    d->removeTokensOnDecline(*f.state);
    EXPECT_EQ(f.state->tokenLocation(dragon).kind(), Location::None);
}

TEST(PowersTest, DiplomatPartnerIsSomeoneNotAttackedThisTurn)
{
    Fixture f;
    RacePowerCombo* dip = f.give(0, "Ratmen", "Diplomat");
    RacePowerCombo* one = f.give(1, "Human", "Hill");
    RacePowerCombo* two = f.give(2, "Elf", "Forest");
    f.activate(0, dip, EPlayerState::Redeploy);
    const Token* token = dip->player()->handTokens().firstOfType("DiplomatToken");
    f.place(one, f.region("farm1"), 1);
    f.markConquered(f.region("farm1"), f.state->regionTokens(f.region("farm1")));
    EXPECT_FALSE(token->canBePlacedAt(*f.state, Location::makePlayer(one->player())));
    EXPECT_TRUE(token->canBePlacedAt(*f.state, Location::makePlayer(two->player())));
    EXPECT_FALSE(token->canBePlacedAt(*f.state, Location::makePlayer(dip->player())));
    EXPECT_TRUE(token->canBeTaken(*f.state));
    one->decline(); // attacked only in a decline combo: still a partner
    EXPECT_TRUE(token->canBePlacedAt(*f.state, Location::makePlayer(one->player())));
    f.state->setPlayerState(EPlayerState::Conquer);
    EXPECT_FALSE(token->canBeTaken(*f.state));
}

TEST(PowersTest, FlyingLosesItsReachInDecline)
{
    Fixture f;
    RacePowerCombo* c = f.give(0, "Ratmen", "Flying");
    f.activate(0, c);
    EXPECT_TRUE(c->canReachRegion(*f.state, f.region("swamp3")));
    c->decline();
    EXPECT_FALSE(c->canReachRegion(*f.state, f.region("swamp3")));
}

TEST(PowersTest, SeafaringInDeclineFollowsTheFix)
{
    Fixture f;
    RacePowerCombo* c = f.give(0, "Ratmen", "Seafaring");
    EXPECT_FALSE(c->filterForbiddenRegion(*f.state, f.region("sea1")));
    c->decline();
    EXPECT_TRUE(c->filterForbiddenRegion(*f.state, f.region("sea1"))); // fix4275 on
    f.box->getOptions()->rulesVersion = RulesVersion::fromPb(pb::RulesVersion());
    EXPECT_FALSE(c->filterForbiddenRegion(*f.state, f.region("sea1")));
}

TEST(PowersTest, DeclineRelatedPowers)
{
    Fixture f;
    RacePowerCombo* stout = f.give(0, "Ratmen", "Stout");
    f.activate(0, stout, EPlayerState::Redeploy);
    EXPECT_TRUE(f.state->canGoInDecline());
    f.state->setPlayerState(EPlayerState::Scoring);
    EXPECT_FALSE(f.state->canGoInDecline());

    RacePowerCombo* plain = f.give(1, "Human", "Hill");
    f.activate(1, plain, EPlayerState::Redeploy);
    EXPECT_FALSE(f.state->canGoInDecline());
    f.state->setPlayerState(EPlayerState::ConquerOrDeclineOrAbandon);
    EXPECT_TRUE(f.state->canGoInDecline());

    EXPECT_TRUE(f.give(2, "Elf", "Spirit")->allowsExtraDeclineCombo());
    EXPECT_FALSE(plain->allowsExtraDeclineCombo());
    EXPECT_TRUE(f.give(2, "Dwarf", "Berserk")->rollsDieBeforeConquest());
    EXPECT_FALSE(plain->rollsDieBeforeConquest());
}

TEST(PowersTest, TwoPlayerBoxHasNoDiplomat)
{
    auto box = makeBox(2);
    for (const Power* p : box->powers())
        EXPECT_NE(p->getDynClass().name(), "kvdm::DiplomatPower");
    KVDataModelLib::getInstance();
    struct NoOptionsBox : IGameBox {
        std::shared_ptr<GameOptions> getOptions() const override { return nullptr; }
        void addRace(std::unique_ptr<Race>) override { ++races; }
        void addPower(std::unique_ptr<Power>) override { ++powers; }
        int races = 0, powers = 0;
    } display;
    KestrevaleClassicComponentPack().fillGameBox(display);
    EXPECT_EQ(display.races, 14);
    EXPECT_EQ(display.powers, 20);
}
