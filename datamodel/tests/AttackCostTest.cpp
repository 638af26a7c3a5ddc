// canAttackRegion and the cost of an attack, over small fixtures on the
// three-player board with every region emptied first.
#include "testsupport/RulesFixture.h"

using namespace kvtest;

namespace {

// What a setup hands to the test: who attacks, where, and with which token.
struct Attack {
    RacePowerCombo* combo = nullptr;
    const Region* target = nullptr;
    const Token* token = nullptr; // the combo's race token when null
};

// One row of the table. The setup changes only the fixture it is given, so rows do not depend on
// each other.
struct Case {
    const char* name;
    std::function<Attack(Fixture&)> setup;
    int tokens;  // tokens in the plan; -1 when the attack is refused
    int missing; // tokens left to the die
};

// Player 0 attacks with the race and power given; player 1 defends.
Attack attacker(Fixture& f, const char* race, const char* power, const char* target, int hand = 12)
{
    // The default hand of 12 is far above the costs in the table, so nothing is missing unless a
    // case passes a smaller hand.
    RacePowerCombo* c = f.give(0, race, power);
    f.handSize(c, hand);
    f.activate(0, c);
    return Attack{c, f.region(target)};
}

// The tokens placed here raise the cost by one each, on top of the 2 for an empty region.
RacePowerCombo* defender(Fixture& f, const char* race, const char* power, const char* region, int tokens)
{
    RacePowerCombo* d = f.give(1, race, power);
    f.place(d, f.region(region), tokens);
    return d;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"empty region", [](Fixture& f) { return attacker(f, "Ratmen", "Alchemist", "farm1"); }, 2, 0},
        {"lost tribe",
         [](Fixture& f) {
             f.put("LostTribeToken", f.region("farm1"));
             return attacker(f, "Ratmen", "Alchemist", "farm1");
         },
         3, 0},
        {"mountain",
         [](Fixture& f) {
             f.put("MountainToken", f.region("mount1"));
             return attacker(f, "Ratmen", "Alchemist", "mount1");
         },
         3, 0},
        {"mountain and lost tribe",
         [](Fixture& f) {
             // Each token adds one: 2 + 1 + 1 = 4.
             f.put("MountainToken", f.region("mount1"));
             f.put("LostTribeToken", f.region("mount1"));
             return attacker(f, "Ratmen", "Alchemist", "mount1");
         },
         4, 0},
        {"troll with its lair",
         [](Fixture& f) {
             // 2 for the region, 1 for the Troll and 1 for the lair make 4.
             defender(f, "Troll", "Hill", "farm1", 1);
             f.put("TrollLairToken", f.region("farm1"));
             return attacker(f, "Ratmen", "Alchemist", "farm1");
         },
         4, 0},
        {"fortress",
         [](Fixture& f) {
             defender(f, "Human", "Fortified", "farm1", 1);
             f.put("FortressToken", f.region("farm1"));
             return attacker(f, "Ratmen", "Alchemist", "farm1");
         },
         4, 0},
        {"sea is forbidden", [](Fixture& f) { return attacker(f, "Ratmen", "Alchemist", "sea1"); }, -1, 0},
        {"lake is forbidden",
         [](Fixture& f) {
             // Holding hill1 means this is no first conquest, so the rule about starting on the
             // edge cannot be what refuses the attack.
             Attack a = attacker(f, "Ratmen", "Alchemist", "sea2");
             f.place(a.combo, f.region("hill1"), 2);
             return a;
         },
         -1, 0},
        {"seafaring enters the sea", [](Fixture& f) { return attacker(f, "Ratmen", "Seafaring", "sea1"); }, 2, 0},
        {"hero makes its region immune",
         [](Fixture& f) {
             // One Human token alone would make the cost 3, as in the diplomat case further down,
             // so the refusal is due to the hero.
             defender(f, "Human", "Heroic", "farm1", 1);
             f.put("HeroeToken", f.region("farm1"));
             return attacker(f, "Ratmen", "Alchemist", "farm1");
         },
         -1, 0},
        {"dragon makes its region immune",
         [](Fixture& f) {
             defender(f, "Human", "DragonMaster", "farm1", 1);
             f.put("DragonToken", f.region("farm1"));
             return attacker(f, "Ratmen", "Alchemist", "farm1");
         },
         -1, 0},
        {"hole in the ground makes its region immune",
         [](Fixture& f) {
             defender(f, "Halfling", "Hill", "farm1", 1);
             f.put("HolesInTheGroundToken", f.region("farm1"));
             return attacker(f, "Ratmen", "Alchemist", "farm1");
         },
         -1, 0},
        {"own region", [](Fixture& f) {
             // The target is known only once the attack is built, so the attacker's own tokens are
             // placed on it afterwards.
             Attack a = attacker(f, "Ratmen", "Alchemist", "farm1");
             f.place(a.combo, a.target, 2);
             return a;
         }, -1, 0},
        {"commando", [](Fixture& f) { return attacker(f, "Ratmen", "Commando", "farm1"); }, 1, 0},
        {"mounted on a farm", [](Fixture& f) { return attacker(f, "Ratmen", "Mounted", "farm1"); }, 1, 0},
        {"mounted in a forest", [](Fixture& f) { return attacker(f, "Ratmen", "Mounted", "forest1"); }, 2, 0},
        {"underworld into a cavern", [](Fixture& f) { return attacker(f, "Ratmen", "Underworld", "swamp1"); }, 1, 0},
        {"underworld elsewhere", [](Fixture& f) { return attacker(f, "Ratmen", "Underworld", "farm1"); }, 2, 0},
        {"commando and mounted race modifiers add up",
         [](Fixture& f) {
             // Both discounts must count: 2 + 1 for the tribe - 1 for the power - 1 for the race =
             // 1. If only one applied, the result would be 2.
             Attack a = attacker(f, "Giant", "Commando", "farm1");
             f.place(a.combo, f.region("mount1"), 2);
             f.put("LostTribeToken", a.target);
             return a;
         },
         1, 0},
        {"giant next to its mountain",
         [](Fixture& f) {
             // No MountainToken is put on mount1 here, and the discount still applies: 2 - 1 = 1.
             Attack a = attacker(f, "Giant", "Alchemist", "farm1");
             f.place(a.combo, f.region("mount1"), 2);
             return a;
         },
         1, 0},
        {"giant away from mountains",
         [](Fixture& f) {
             // The same race with the same number of tokens, but holding a farm, pays the full 2.
             Attack a = attacker(f, "Giant", "Alchemist", "swamp1");
             f.place(a.combo, f.region("farm1"), 2);
             return a;
         },
         2, 0},
        {"triton on the coast", [](Fixture& f) { return attacker(f, "Triton", "Alchemist", "forest1"); }, 1, 0},
        {"triton inland", [](Fixture& f) { return attacker(f, "Triton", "Alchemist", "farm1"); }, 2, 0},
        {"a combo in decline gets no modifier",
         [](Fixture& f) {
             // Out of decline this attack costs 1, as in the commando case; declining takes the
             // discount away.
             Attack a = attacker(f, "Ratmen", "Commando", "farm1");
             a.combo->decline();
             return a;
         },
         2, 0},
        {"first conquest must start on the edge", [](Fixture& f) { return attacker(f, "Ratmen", "Alchemist", "swamp3"); }, -1, 0},
        {"flying starts anywhere", [](Fixture& f) { return attacker(f, "Ratmen", "Flying", "swamp3"); }, 2, 0},
        {"flying reaches far regions",
         [](Fixture& f) {
             // The combo is already on the board, so this tests the reach of the power and not its
             // free choice of a first region.
             Attack a = attacker(f, "Ratmen", "Flying", "forest3");
             f.place(a.combo, f.region("sea1"), 1);
             f.place(a.combo, f.region("farm1"), 1);
             return a;
         },
         2, 0},
        {"halfling starts anywhere", [](Fixture& f) { return attacker(f, "Halfling", "Alchemist", "swamp3"); }, 2, 0},
        {"neighbour of a held region",
         [](Fixture& f) {
             Attack a = attacker(f, "Ratmen", "Alchemist", "hill1");
             f.place(a.combo, f.region("farm1"), 2);
             return a;
         },
         2, 0},
        {"region out of reach",
         [](Fixture& f) {
             // Differs from the case before only in the target, which shows that the distance
             // causes the refusal.
             Attack a = attacker(f, "Ratmen", "Alchemist", "forest5");
             f.place(a.combo, f.region("farm1"), 2);
             return a;
         },
         -1, 0},
        {"underworld links caverns",
         [](Fixture& f) {
             // The target is reached through the cavern link and also gets the cavern discount,
             // hence 1 and not 2.
             Attack a = attacker(f, "Ratmen", "Underworld", "forest3");
             f.place(a.combo, f.region("swamp1"), 2);
             return a;
         },
         1, 0},
        {"one token short: the die may help", [](Fixture& f) { return attacker(f, "Ratmen", "Alchemist", "farm1", 1); }, 1, 1},
        {"four tokens short: refused",
         [](Fixture& f) {
             // The cost is 2 + 3 = 5 with one token in hand. Four are missing, and no plan is
             // given at all.
             Attack a = attacker(f, "Ratmen", "Alchemist", "farm1", 1);
             for (int i = 0; i < 3; ++i)
                 f.put("LostTribeToken", a.target);
             return a;
         },
         -1, 0},
        {"rolled die lowers the cost",
         [](Fixture& f) {
             // 2 - 2 would be 0, but an attack still takes at least one token.
             Attack a = attacker(f, "Ratmen", "Alchemist", "farm1");
             f.state->setDieValue(2);
             return a;
         },
         1, 0},
        {"after the die no second chance",
         [](Fixture& f) {
             // Again one token short, but a die value of 0 counts as already rolled, unlike the 4
             // that resetDie stores, so nothing can cover the gap.
             Attack a = attacker(f, "Ratmen", "Alchemist", "farm1", 1);
             f.state->setDieValue(0);
             return a;
         },
         -1, 0},
        {"diplomat keeps the peace",
         [](Fixture& f) {
             // The defender's token moves from its hand to the attacking player, so the attacker
             // must exist before the move. Without that move the same attack is allowed at 3, as
             // the next case shows.
             RacePowerCombo* d = defender(f, "Human", "Diplomat", "farm1", 1);
             Attack a = attacker(f, "Ratmen", "Alchemist", "farm1");
             f.state->moveToken(d->player()->handTokens().firstOfType("DiplomatToken"),
                                Location::makePlayer(a.combo->player()));
             return a;
         },
         -1, 0},
        {"diplomat without its token given",
         [](Fixture& f) {
             defender(f, "Human", "Diplomat", "farm1", 1);
             return attacker(f, "Ratmen", "Alchemist", "farm1");
         },
         3, 0},
        {"dragon ignores the defence",
         [](Fixture& f) {
             // With a race token the cost would be 2 + 3 + 1 = 6. The dragon takes the region for
             // 2, so the attack must be made with the DragonToken and not with the default race
             // token.
             Attack a = attacker(f, "Ratmen", "DragonMaster", "farm1");
             for (int i = 0; i < 3; ++i)
                 f.put("LostTribeToken", a.target);
             f.put("FortressToken", a.target);
             a.token = a.combo->player()->handTokens().firstOfType("DragonToken");
             return a;
         },
         2, 0},
    };
    return all;
}

} // namespace

TEST(AttackCostTest, Table)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row, so dice, tokens and combos do not carry over.
        Fixture f;
        Attack a = c.setup(f);
        ASSERT_NE(a.combo, nullptr);
        const Token* token = a.token ? a.token : f.handToken(a.combo);
        ASSERT_NE(token, nullptr);
        // These starting values are what a refused attack is expected to leave: no missing tokens
        // and a count of -1.
        int missing = 0;
        int tokens = -1;
        {
            // The plan borrows a record from the pool and gives it back when it goes out of scope.
            // The inner block makes that happen before lent() is checked below.
            AttackPlan plan = f.state->attackPlan(token, a.target);
            if (plan) {
                tokens = static_cast<int>(plan->tokens.size());
                missing = plan->missing;
            }
        }
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_EQ(missing, c.missing);
        // The yes-or-no answer must agree with the plan, including plans that still need the die.
        EXPECT_EQ(f.state->canAttackRegion(token, a.target, nullptr), c.tokens >= 0);
        EXPECT_EQ(f.state->attackPlanPool().lent(), 0) << "plan record not given back";
    }
}

TEST(AttackCostTest, RegionDefence)
{
    Fixture f;
    const Region* r = f.region("mount1");
    // The defence equals the cost for an attacker without modifiers: 2 when empty, then 2 + 1 + 1
    // = 4 with both tokens.
    EXPECT_EQ(f.state->regionDefence(r), 2);
    f.put("MountainToken", r);
    f.put("LostTribeToken", r);
    EXPECT_EQ(f.state->regionDefence(r), 4);
}

namespace {
// Counts how often the rules ask it for a plan. The counter is mutable because getAttackPlan is
// const. The plan it returns names the region but lists no tokens, and is still accepted.
struct CountingToken : Token {
    CountingToken() : Token("RatmenToken") {}
    mutable int asked = 0;
    AttackPlan getAttackPlan(GameState& state, const Region* region) const override
    {
        ++asked;
        AttackPlan plan = state.newAttackPlan();
        plan->region = region;
        return plan;
    }
};
} // namespace

TEST(AttackCostTest, ImmuneRegionIsRefusedBeforeTheAttackerIsAsked)
{
    Fixture f;
    RacePowerCombo* d = f.give(1, "Human", "Heroic");
    f.place(d, f.region("farm1"), 1);
    RacePowerCombo* a = f.give(0, "Ratmen", "Alchemist");
    f.activate(0, a);
    CountingToken token;
    // An ordinary region first, to show that the counter does move when the attacker is asked.
    EXPECT_TRUE(f.state->canAttackRegion(&token, f.region("forest1"), nullptr));
    EXPECT_EQ(token.asked, 1);
    f.put("HeroeToken", f.region("farm1"));
    // Coins do not buy a way past immunity, and the unchanged count shows that the refusal came
    // before the token was consulted.
    EXPECT_FALSE(f.state->canAttackRegion(&token, f.region("farm1"), AttackModifier::withCoins(3)));
    EXPECT_EQ(token.asked, 1);
}
