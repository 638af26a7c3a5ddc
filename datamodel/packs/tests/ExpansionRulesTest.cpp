// Expansion hooks seen through the rules core: extra phases, readying troops
// and the step before a decline.
#include "testsupport/ExpansionFixture.h"

#include "ashgrove/AshgroveComponents.h"
#include "ashgrove/AshgroveTokens.h"
#include "base/BaseComponents.h"
#include "dunmarrow/DunmarrowComponents.h"
#include "dunmarrow/DunmarrowTokens.h"
#include "fenwhisk/FenwhiskComponents.h"
#include "fenwhisk/FenwhiskTokens.h"
#include "quillspire/QuillspireComponents.h"
#include "quillspire/QuillspireTokens.h"
#include "tamsvel/TamsvelComponents.h"
#include "tamsvel/TamsvelTokens.h"

using namespace kvtest;

// Both powers start from the same single farm, so only the power can change the result. After the
// first endConquest, Marauding must be in ExtraConquer while Alchemist is already in Redeploy. The
// second call must move Marauding on to Redeploy and leave Alchemist where it is.
TEST(ExpansionRulesTest, MaraudersConquerTwiceOthersOnce)
{
    for (const char* power : {"Marauding", "Alchemist"}) {
        const bool marauding = std::string(power) == "Marauding";
        XFixture f;
        RacePowerCombo* combo = f.give(0, "Ratmen", power);
        f.place(combo, f.region("farm1"), 1);
        f.activate(0, combo, EPlayerState::Conquer);
        Core c(f, 0);
        c.core.endConquest();
        EXPECT_EQ(c.g().playerState(), marauding ? EPlayerState::ExtraConquer : EPlayerState::Redeploy) << power;
        c.core.endConquest();
        EXPECT_EQ(c.g().playerState(), EPlayerState::Redeploy) << power;
    }
}

// One mountain is held, and one LavaToken is expected in hand during the pause. A second
// endConquest is needed to leave BeforeEndConquer and reach Redeploy.
TEST(ExpansionRulesTest, LavaCombosStopBeforeTheEndOfTheirConquest)
{
    XFixture f;
    RacePowerCombo* combo = f.give(0, "Ratmen", "Lava");
    f.place(combo, f.region("mount1"), 1);
    f.activate(0, combo, EPlayerState::Conquer);
    Core c(f, 0);
    c.core.endConquest();
    EXPECT_EQ(c.g().playerState(), EPlayerState::BeforeEndConquer);
    EXPECT_EQ(c.g().player(0)->handTokens().ofType("LavaToken").size(), 1u);
    c.core.endConquest();
    EXPECT_EQ(c.g().playerState(), EPlayerState::Redeploy);
}

// Four tokens start on farm1 and the power is the same in both runs. Kobold must leave two there,
// so two come off; Ratmen must leave one, so three come off.
TEST(ExpansionRulesTest, KoboldsKeepTwoPerRegionWhenTroopsAreReadied)
{
    for (const char* race : {"Kobold", "Ratmen"}) {
        XFixture f;
        RacePowerCombo* combo = f.give(0, race, "Alchemist");
        f.place(combo, f.region("farm1"), 4);
        f.activate(0, combo, EPlayerState::ConquerOrDeclineOrAbandon);
        Core c(f, 0);
        c.core.readyTroops(combo);
        EXPECT_EQ(c.g().regionTokens(c.g().board().regionByName("farm1")).size(),
                  std::string(race) == "Kobold" ? 2u : 1u)
            << race;
    }
}

// With three Ratmen tokens and one horde on farm1, three of the four must leave. The one that
// stays has to be a Ratmen token, which shows that the horde was not chosen to hold the region.
TEST(ExpansionRulesTest, ReadyingTroopsTakesHordesBackFirstWithTheFix)
{
    XFixture f;
    RacePowerCombo* combo = f.give(0, "Ratmen", "HordesOf");
    Tokens hordes = f.state->player(0)->handTokens().ofType("HordesOfToken");
    f.place(combo, f.region("farm1"), 3);
    f.state->moveToken(hordes[0], Location::makeRegion(f.region("farm1")));
    f.activate(0, combo, EPlayerState::ConquerOrDeclineOrAbandon);
    Core c(f, 0);
    c.core.readyTroops(combo);
    const Tokens& left = c.g().regionTokens(c.g().board().regionByName("farm1"));
    // ASSERT rather than EXPECT, because the next line reads left[0] and an empty region has no
    // such element.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->typeName(), "RatmenToken");
}

// The decline condition is checked first with both tokens on one region. Entering BeforeDecline is
// then enough on its own to put the tower in hand; no decline is carried out here.
TEST(ExpansionRulesTest, PriestessesReceiveTheirTowerBeforeDeclining)
{
    XFixture f;
    RacePowerCombo* combo = f.give(0, "Priestess", "Alchemist");
    f.place(combo, f.region("farm1"), 2);
    f.activate(0, combo, EPlayerState::ConquerOrDeclineOrAbandon);
    EXPECT_TRUE(combo->checkDeclineCondition(*f.state));
    Core c(f, 0);
    c.core.setPlayerState(EPlayerState::BeforeDecline);
    EXPECT_EQ(c.g().player(0)->handTokens().ofType("IvoryTowerToken").size(), 1u);
}
