// What each expansion pack puts in a game box, chosen through the options.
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

#include <set>

using namespace kvtest;

namespace {
// Builds game boxes from chosen options and checks their contents: how many races and powers there
// are, their ids and token numbers, the special tokens, and the errors for pack names that can't
// be used. The box is mostly read through raceById, powerById and tokensOfType and compared with
// tables written out in the tests, while KVDataModelLib supplies the ids that belong to class and
// token type names. A ComponentRow holds the expected numbers of one component; its race flag
// picks the lookup, because race and power ids overlap.
struct ComponentRow {
    const char* className;
    bool race;
    int id;
    int nbrTokens;
    int maxTokens;
};

// Race and power ids run separately, so 21 is both HomunculiRace and AshgrovePower. Powers carry 0
// in the last column, which isn't checked for them. The 16 races and 18 powers here join the base
// game's 14 and 20 to give the totals of 30 and 38 below.
const ComponentRow kComponents[] = {
    {"kvdm::GoblinRace", true, 15, 6, 11},      {"kvdm::KoboldRace", true, 16, 11, 16},
    {"kvdm::AshgrovePower", false, 21, 0, 0},   {"kvdm::RansackingPower", false, 22, 4, 0},
    {"kvdm::HordesOfPower", false, 23, 5, 0},   {"kvdm::MaraudingPower", false, 24, 5, 0},
    {"kvdm::WerePower", false, 25, 4, 0},       {"kvdm::GypsyRace", true, 17, 6, 11},
    {"kvdm::PriestessRace", true, 18, 4, 9},    {"kvdm::WhiteLadyRace", true, 19, 2, 7},
    {"kvdm::HistorianPower", false, 26, 5, 0},  {"kvdm::PeaceLovingPower", false, 27, 4, 0},
    {"kvdm::BarbarianRace", true, 20, 9, 14},   {"kvdm::HomunculiRace", true, 21, 5, 15},
    {"kvdm::LeprechaunRace", true, 22, 6, 11},  {"kvdm::PixyRace", true, 23, 11, 16},
    {"kvdm::PygmyRace", true, 24, 6, 11},       {"kvdm::BarricadePower", false, 28, 4, 0},
    {"kvdm::CatapultPower", false, 29, 4, 0},   {"kvdm::CorruptPower", false, 30, 4, 0},
    {"kvdm::ImperialPower", false, 31, 4, 0},   {"kvdm::MercenaryPower", false, 32, 4, 0},
    {"kvdm::FaunRace", true, 25, 5, 18},        {"kvdm::ShrubmenRace", true, 26, 6, 11},
    {"kvdm::IgorRace", true, 27, 4, 15},        {"kvdm::FireballPower", false, 33, 5, 0},
    {"kvdm::BehemothPower", false, 34, 4, 0},   {"kvdm::AquaticPower", false, 35, 3, 0},
    {"kvdm::IceWitchesRace", true, 28, 5, 10},  {"kvdm::SkagsRace", true, 29, 6, 11},
    {"kvdm::SlingmenRace", true, 30, 5, 10},    {"kvdm::LavaPower", false, 36, 5, 0},
    {"kvdm::CopycatPower", false, 37, 3, 0},    {"kvdm::SoulTouchPower", false, 38, 4, 0},
};
} // namespace

TEST(ExpansionPacksTest, EveryComponentAtItsIdentifierWithItsNumbers)
{
    auto box = makeExpansionBox(3);
    EXPECT_EQ(box->races().size(), 30u);
    EXPECT_EQ(box->powers().size(), 38u);
    for (const ComponentRow& row : kComponents) {
        SCOPED_TRACE(row.className);
        // Race and Power pointers need a cast to their common base, as the two branches must have
        // one type.
        const ComboComponent* c = row.race ? static_cast<const ComboComponent*>(box->raceById(row.id))
                                           : static_cast<const ComboComponent*>(box->powerById(row.id));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getDynClass().name(), row.className);
        // Compares addresses: looking up the name must lead to the very class object that the
        // component reports.
        EXPECT_EQ(VRN::DynObjectClass::findByName(row.className), &c->getDynClass());
        EXPECT_EQ(c->nbrTokens(), row.nbrTokens);
        if (row.race) {
            auto* race = static_cast<const Race*>(c);
            EXPECT_EQ(race->maxTokens(), row.maxTokens);
            EXPECT_EQ(race->raceIndex(), row.id);
            // The box must hold as many tokens of the race as maxTokens says, not nbrTokens: 11
            // for the Goblins, not 6.
            EXPECT_EQ(static_cast<int>(box->tokensOfType(race->getTokenTypeName()).size()), row.maxTokens);
            EXPECT_GT(KVDataModelLib::getInstance().tokenTypeIdOf(race->getTokenTypeName()), 24);
        } else {
            EXPECT_EQ(static_cast<const Power*>(c)->powerIndex(), row.id);
        }
    }
}

TEST(ExpansionPacksTest, SpecialTokensOfEveryPack)
{
    auto box = makeExpansionBox(4);
    const std::pair<const char*, size_t> counts[] = {
        {"HordesOfToken", 2},   {"GypsyCoinToken", 100}, {"IvoryTowerToken", 1},     {"PotOfGoldToken", 16},
        {"CatapultToken", 1},   {"SwordToken", 1},       {"FireballToken", 4},       {"MaleBehemothToken", 6},
        {"FemaleBehemothToken", 6}, {"WinterToken", 6},  {"LootToken", 10},          {"Loot0Token", 2},
        {"Loot1Token", 2},      {"Loot2Token", 2},       {"Loot3Token", 1},          {"LootAttackToken", 3},
        {"LavaToken", 4},       {"CopycatToken", 1}};
    for (const auto& c : counts) {
        EXPECT_EQ(box->tokensOfType(c.first).size(), c.second) << c.first;
        // A token's id holds its type's id above the low eight bits, so a type with id 30 would
        // use 7680 to 7935. That leaves room for 256 tokens of a type; the largest count here is
        // 100.
        for (const Token* t : box->tokensOfType(c.first))
            EXPECT_EQ(t->id() >> 8, KVDataModelLib::getInstance().tokenTypeIdOf(c.first)) << c.first;
    }
    // insert reports false for an id already in the set, so two tokens sharing an id fail the
    // test, across the whole box.
    std::set<int> ids;
    for (const Token* t : box->tokens())
        EXPECT_TRUE(ids.insert(t->id()).second) << t->typeName();
    // The hidden loot in creation order: faces 0 0 1 1 2 2 3, then three traps.
    std::vector<int> values, traps;
    for (const Token* t : box->tokensOfType("LootToken")) {
        auto* loot = dynamic_cast<const LootToken*>(t);
        ASSERT_NE(loot, nullptr);
        // A trap also has value 0, like the first two faces, so the values alone can't tell them
        // apart and isAttack is kept beside them.
        values.push_back(loot->value());
        traps.push_back(loot->isAttack() ? 1 : 0);
        // Id 29 is the Skags race, which owns the loot.
        EXPECT_EQ(t->owner(), box->raceById(29));
    }
    EXPECT_EQ(values, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 0, 0, 0}));
    EXPECT_EQ(traps, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(dynamic_cast<const LootToken*>(box->tokensOfType("Loot3Token")[0])->value(), 3);
    EXPECT_TRUE(dynamic_cast<const LootToken*>(box->tokensOfType("LootAttackToken")[0])->isAttack());
    EXPECT_EQ(box->tokensOfType("HordesOfToken")[0]->owner(), box->powerById(23));
}

TEST(ExpansionPacksTest, PacksComeOnlyThroughTheOptions)
{
    struct Case {
        std::vector<std::string> packs;
        size_t races, powers;
        const char* present;
        const char* absent;
    };
    // The totals are the base game's 14 races and 20 powers plus those of the chosen packs.
    // Fenwhisk brings 3 and 3, Ashgrove 2 and 5, so together they give 19 and 28. The row with no
    // pack shows that expansions stay out unless asked for.
    const Case cases[] = {
        {{}, 14, 20, "kvdm::RatmenRace", "kvdm::GoblinRace"},
        {{"kvdm::AshgroveComponentPack"}, 16, 25, "kvdm::KoboldRace", "kvdm::GypsyRace"},
        {{"kvdm::TamsvelComponentPack"}, 17, 22, "kvdm::WhiteLadyRace", "kvdm::PixyRace"},
        {{"kvdm::DunmarrowComponentPack"}, 19, 25, "kvdm::PygmyRace", "kvdm::FaunRace"},
        {{"kvdm::QuillspireComponentPack"}, 17, 23, "kvdm::IgorRace", "kvdm::SkagsRace"},
        {{"kvdm::FenwhiskComponentPack"}, 17, 23, "kvdm::SkagsRace", "kvdm::GoblinRace"},
        {{"kvdm::FenwhiskComponentPack", "kvdm::AshgroveComponentPack"}, 19, 28, "kvdm::GoblinRace",
         "kvdm::FaunRace"},
    };
    KVDataModelLib& lib = KVDataModelLib::getInstance();
    for (const Case& c : cases) {
        auto box = makeExpansionBox(3, expansionOptions(3, c.packs));
        EXPECT_EQ(box->races().size(), c.races) << c.present;
        EXPECT_EQ(box->powers().size(), c.powers) << c.present;
        // raceIdOf takes the id from the library by class name, not from this box; the box then
        // has to know or not know that id.
        EXPECT_NE(box->raceById(lib.raceIdOf(c.present)), nullptr);
        EXPECT_EQ(box->raceById(lib.raceIdOf(c.absent)), nullptr);
    }
    // Two players: the base game drops the Diplomat, the expansions stay.
    EXPECT_EQ(makeExpansionBox(2)->powers().size(), 37u);
}

TEST(ExpansionPacksTest, UnknownOrUnlistedPacksFailWithTheirMessage)
{
    // Runs f and returns the message of the VRN::Exception nested in the std::runtime_error it
    // throws. rethrow_if_nested returns quietly when nothing is nested, so the line after the
    // inner try is reached. The two fixed texts tell a missing nested error from no error at all
    // when a comparison fails. Other exception types aren't caught here and would fail the test.
    auto innerMessage = [](const std::function<void()>& f) -> std::string {
        try {
            f();
        } catch (const std::runtime_error& e) {
            try {
                std::rethrow_if_nested(e);
            } catch (const VRN::Exception& inner) {
                return inner.message();
            }
            return "no nested error";
        }
        return "no error";
    };
    // The options choose no pack here, so listing an unknown name in the definition is enough to
    // fail.
    pb::GameBox unknownOptional = expansionDefinition();
    unknownOptional.add_optionalcomponentpackname("kvdm::MistvaleComponentPack");
    EXPECT_EQ(innerMessage([&] { GameBox::createFromDefinition(expansionOptions(3, {}), unknownOptional); }),
              "Could not find class of optional component pack kvdm::MistvaleComponentPack");

    pb::GameBox unknownRequired = classicDefinition();
    unknownRequired.add_requiredcomponentpackname("kvdm::MistvaleComponentPack");
    EXPECT_EQ(innerMessage([&] { GameBox::createFromDefinition(expansionOptions(3, {}), unknownRequired); }),
              "Could not instantiate required component pack of class kvdm::MistvaleComponentPack");

    // The definition must list a pack for the options to use it.
    EXPECT_EQ(innerMessage([&] {
                  GameBox::createFromDefinition(expansionOptions(3, {"kvdm::DunmarrowComponentPack"}),
                                                classicDefinition());
              }),
              "component pack of class kvdm::DunmarrowComponentPack is not supported");
}

TEST(ExpansionPacksTest, PacksAreNamedAndFillingTwiceReplaces)
{
    struct Pack {
        const char* className;
        const char* id;
        int tableId;
    };
    const Pack packs[] = {{"kvdm::AshgroveComponentPack", "Ashgrove", 2},
                          {"kvdm::TamsvelComponentPack", "Tamsvel", 3},
                          {"kvdm::DunmarrowComponentPack", "Dunmarrow", 4},
                          {"kvdm::QuillspireComponentPack", "Quillspire", 5},
                          {"kvdm::FenwhiskComponentPack", "Fenwhisk", 6}};
    KVDataModelLib& lib = KVDataModelLib::getInstance();
    for (const Pack& p : packs) {
        const VRN::DynObjectClass* cls = VRN::DynObjectClass::findByName(p.className);
        ASSERT_NE(cls, nullptr);
        // createInstance hands over a new object, which the unique_ptr deletes; pack just points
        // into it and must not outlive it.
        std::unique_ptr<VRN::DynObject> object(cls->createInstance());
        auto* pack = dynamic_cast<ComponentPack*>(object.get());
        ASSERT_NE(pack, nullptr) << p.className;
        EXPECT_EQ(pack->packId(), p.id);
        EXPECT_EQ(pack->getPackType(), "ComponentPack");
        EXPECT_EQ(&pack->getDynClass(), cls);
        EXPECT_EQ(lib.packIdOf(p.className), p.tableId);
    }

    // The options name no pack, so the packs' content comes from the direct calls alone.
    auto box = std::make_shared<GameBox>(expansionOptions(3, {}));
    QuillspireComponentPack().fillGameBox(*box);
    // Kept for comparing addresses; the second fill replaces the race, so the old pointer must not
    // be followed afterwards.
    const Race* first = box->raceById(27);
    QuillspireComponentPack().fillGameBox(*box);
    // Still 3 and 3, the pack's own numbers, where adding would give 6.
    EXPECT_EQ(box->races().size(), 3u);
    EXPECT_EQ(box->powers().size(), 3u);
    EXPECT_NE(box->raceById(27), first);
}

TEST(ExpansionPacksTest, ClassAndTokenTypeQueries)
{
    XFixture f;
    // Faces 0 to 3 have a type of their own. Values outside that range, tested on both sides with
    // 4 and -1, fall back to the plain LootToken.
    EXPECT_EQ(LootToken::typeNameForValue(0), "Loot0Token");
    EXPECT_EQ(LootToken::typeNameForValue(3), "Loot3Token");
    EXPECT_EQ(LootToken::typeNameForValue(4), "LootToken");
    EXPECT_EQ(LootToken::typeNameForValue(-1), "LootToken");
    EXPECT_EQ(LootToken::tokenTypeName(), "LootToken");
    EXPECT_EQ(LootAttackToken::tokenTypeName(), "LootAttackToken");
    EXPECT_EQ(IvoryTowerToken::tokenTypeName(), "IvoryTowerToken");
    EXPECT_EQ(DiplomatToken::tokenTypeName(), "DiplomatToken");
    EXPECT_EQ(f.race("Priestess")->getTokenTypeName(), "PriestessToken");
    EXPECT_EQ(f.race("Sorcerer")->getTokenTypeName(), "SorcererToken");

    const Token* tower = f.box->tokensOfType("IvoryTowerToken")[0];
    const Token* catapult = f.box->tokensOfType("CatapultToken")[0];
    const Token* sword = f.box->tokensOfType("SwordToken")[0];
    const Token* fireball = f.box->tokensOfType("FireballToken")[0];
    EXPECT_TRUE(IvoryTowerToken::isInstance(tower));
    EXPECT_FALSE(IvoryTowerToken::isInstance(sword));
    EXPECT_TRUE(CatapultToken::isInstance(catapult));
    EXPECT_TRUE(SwordToken::isInstance(sword));
    EXPECT_FALSE(SwordToken::isInstance(nullptr));
    EXPECT_TRUE(FireballToken::isInstance(fireball));
    EXPECT_FALSE(MagicWandToken::isInstance(fireball));
    // Asks about the class, not an instance, so a class object is enough.
    EXPECT_TRUE(PygmyRace::isPygmyClass(&f.race("Pygmy")->getDynClass()));
    EXPECT_FALSE(PygmyRace::isPygmyClass(&f.race("Goblin")->getDynClass()));
    EXPECT_TRUE(BerserkPower::isBerserkClass(&f.power("Berserk")->getDynClass()));

    // Kind tests and defence counts.
    EXPECT_TRUE(tower->isIvoryTowerToken());
    EXPECT_TRUE(sword->isSwordToken());
    const Token* male = f.box->tokensOfType("MaleBehemothToken")[0];
    // A behemoth passes both combined tests, though it isn't a race token itself.
    EXPECT_TRUE(male->isBehemothOrEncampment());
    EXPECT_TRUE(male->isBehemothOrRaceToken());
    EXPECT_FALSE(male->isRaceToken());
    EXPECT_TRUE(f.box->tokensOfType("LavaToken")[0]->isLavaToken());
    EXPECT_TRUE(f.box->tokensOfType("WinterToken")[0]->isWinterToken());
    EXPECT_TRUE(f.box->tokensOfType("CopycatToken")[0]->isCopycatToken());
    for (const char* type : {"LootToken", "Loot0Token", "Loot1Token", "Loot2Token", "Loot3Token", "LootAttackToken"}) {
        EXPECT_TRUE(f.box->tokensOfType(type)[0]->isLootToken()) << type;
        // Loot adds nothing to a count, whatever its face, while the sword below counts 1.
        EXPECT_EQ(f.box->tokensOfType(type)[0]->getCount(), 0) << type;
    }
    EXPECT_EQ(f.box->tokensOfType("PotOfGoldToken")[0]->getCount(), 0);
    EXPECT_EQ(sword->getCount(), 1);
    const Token* hordes = f.box->tokensOfType("HordesOfToken")[0];
    // The token belongs to a power but passes as an occupying race token. Whether it is hostile
    // turns on the flag: it is for false and not for true.
    EXPECT_TRUE(hordes->isRaceToken());
    EXPECT_TRUE(hordes->isOccupying());
    EXPECT_TRUE(hordes->isHostileTo(false));
    EXPECT_FALSE(hordes->isHostileTo(true));
}
