/*
 * Checks the building blocks of the data model: token ids and lists, class tables, error codes,
 * rules versions, game options and game boxes. Many tests first call
 * KVDataModelLib::getInstance(), because type ids and class names are resolved through the
 * library's tables. Several write an object to its protobuf message and read it back, looking at
 * field presence as well as values. The fixed numbers matter beyond the tests, since token type
 * ids are part of the written form.
 */
#include "testsupport/RulesFixture.h"

#include "kvdm/ErrorCodes.h"
#include "kvdm/RulesVersion.h"

#include <VRN/Exception.h>
#include <VRN/Version.h>

#include <google/protobuf/unknown_field_set.h>

using namespace kvtest;

TEST(TokenTest, PackedIdentifierAndWireForm)
{
    KVDataModelLib::getInstance();
    RaceToken token(std::string("RatmenToken"));
    // The id holds the type id above the low byte and the index in it: 3 * 256 + 5 = 0x305.
    EXPECT_EQ(token.setIndex(5), 0x305);
    pb::TokenID id;
    tokenIdToPb(token.id(), id);
    EXPECT_EQ(id.index(), 5);
    EXPECT_EQ(id.token_type_id(), 3);
    EXPECT_EQ(tokenIdFromPb(id), 0x305);
    // Only the low eight bits of the index are kept, so 263 becomes 7 and cannot spill into the
    // type id.
    EXPECT_EQ(token.setIndex(256 + 7), 0x307);
    // An unknown type name counts as type id 0, which leaves the bare index.
    EXPECT_EQ(Token("NoSuchToken").setIndex(4), 4);
}

TEST(TokenTest, NeutralTokensAnswerTheirKind)
{
    Fixture f;
    LostTribeToken tribe;
    MountainToken mountain;
    // A lost tribe belongs to no player, yet counts as an occupier in decline; a mountain is
    // neither.
    EXPECT_TRUE(tribe.isInDecline(*f.state));
    EXPECT_TRUE(tribe.isOccupying());
    EXPECT_FALSE(mountain.isInDecline(*f.state));
    EXPECT_FALSE(mountain.isOccupying());
    EXPECT_TRUE(mountain.isMountain());
    EXPECT_TRUE(tribe.isHostileTo(true));
    EXPECT_FALSE(mountain.isHostileTo(true));
}

TEST(TokensTest, ListOperations)
{
    KVDataModelLib::getInstance();
    Token a("LostTribeToken"), b("MountainToken"), c("DragonToken");
    a.setIndex(1);
    b.setIndex(0);
    c.setIndex(0);
    // difference drops one copy of a, while remove below drops both.
    EXPECT_EQ(Tokens::difference(Tokens{&a, &a, &b}, Tokens{&a}), (Tokens{&a, &b}));
    Tokens removed{&a, &b, &a};
    removed.remove(&a);
    EXPECT_EQ(removed, (Tokens{&b}));
    EXPECT_EQ(Tokens::unionOf(Tokens{&a, &a}, Tokens{&a, &b}), (Tokens{&a, &a, &b}));
    // Given in the order c, a on purpose: the result is sorted by id, so a comes first.
    Tokens inter{&c, &a};
    inter.intersectWith(Tokens{&a, &b, &c});
    EXPECT_EQ(inter, (Tokens{&a, &c})); // a: 0x101, c: 0x1100
    // Type names are compared exactly, including case.
    EXPECT_FALSE(Tokens{&a}.hasType("losttribetoken"));
    EXPECT_TRUE(Tokens{&a}.hasType("LostTribeToken"));
    EXPECT_EQ(Tokens().firstOfType("LostTribeToken"), nullptr);
    EXPECT_FALSE(Tokens().anyOf([](const Token*) { return true; }));
    int tested = 0;
    // The comma expression counts the call and then returns false, so the scan goes on to the end.
    // Three tokens of two types give two calls.
    Tokens{&a, &a, &b}.anyOfEachType([&](const Token*) { return ++tested, false; });
    EXPECT_EQ(tested, 2);
}

TEST(TokensTest, SaveThenLoadChangesNothing)
{
    Fixture f;
    // The tokens are taken from the box because loadFrom turns ids back into pointers through it.
    Tokens list{f.box->tokensOfType("DragonToken")[0], f.box->tokensOfType("LostTribeToken")[3]};
    pb::Tokens message;
    list.saveTo(message);
    Tokens loaded;
    loaded.loadFrom(message, *f.box);
    EXPECT_EQ(loaded, list);
    // An empty message differs in size from the list of two, so the shortcut for equal lists is
    // not taken and the list is emptied.
    loaded.loadFrom(pb::Tokens(), *f.box);
    EXPECT_TRUE(loaded.empty());
}

TEST(ClassTablesTest, FixedNumbering)
{
    auto& lib = KVDataModelLib::getInstance();
    // Ids start at 1, which leaves 0 free to mean that a name is not in that table.
    EXPECT_EQ(lib.raceIdOf("kvdm::RatmenRace"), 1);
    EXPECT_EQ(lib.raceIdOf("kvdm::SorcererRace"), 14);
    EXPECT_EQ(lib.raceIdOf("kvdm::SlingmenRace"), 30);
    EXPECT_EQ(lib.powerIdOf("kvdm::StoutPower"), 20);
    EXPECT_EQ(lib.powerIdOf("kvdm::SoulTouchPower"), 38);
    EXPECT_EQ(lib.packIdOf("kvdm::FenwhiskComponentPack"), 6);
    EXPECT_EQ(lib.tokenTypeIdOf("HolesInTheGroundToken"), 24);
    EXPECT_EQ(lib.tokenTypeIdOf("CopycatToken"), 58);
    // A power's name is not found among the races. The pack name below is likewise without an id,
    // although game options still accept it as an old name.
    EXPECT_EQ(lib.raceIdOf("kvdm::AlchemistPower"), 0);
    EXPECT_EQ(lib.packIdOf("kvdm::ThistlebayComponentPack"), 0);
    // The reverse lookup answers with an empty name on both sides of the valid range, 1 to 30.
    EXPECT_EQ(raceClassNameOf(0), "");
    EXPECT_EQ(raceClassNameOf(31), "");
    EXPECT_EQ(powerClassNameOf(1), "kvdm::AlchemistPower");
    EXPECT_NE(VRN::DynObjectClass::findByName("kvdm::AmazonRace"), nullptr);
    EXPECT_EQ(VRN::DynObjectClass::findByName("kvdm::ComponentPack"), nullptr);
}

TEST(ErrorCodesTest, CategoryMessagesAndVersion)
{
    EXPECT_STREQ(kv_category().name(), "kestrevale");
    // Compares the pointers, not the text: the name must come from one lasting string.
    EXPECT_EQ(kv_category().name(), kv_category().name());
    EXPECT_EQ(make_error_code(16).message(), "Bad version");
    EXPECT_EQ(make_error_code(13).message(),
              "You have reached the maximum number of games allowed.\nPlease finish some of your ongoing games.");
    // Codes outside the table give an empty message and do not fail.
    for (int code : {0, 31, -1})
        EXPECT_EQ(kv_category().message(code), "");
    EXPECT_EQ(make_error_code(20), make_error_code(kGameDataCorrupted));
    // Equal numbers in different categories are different errors.
    EXPECT_NE(make_error_code(20), std::error_code(20, std::generic_category()));
    pb::PlayerVersion version;
    toPlayerVersion(getRulesVersion(), version);
    // minor1 is 0, the same as an unset field would read, so only the presence check proves that
    // it was written.
    EXPECT_TRUE(version.has_major() && version.has_minor1() && version.has_minor2());
    EXPECT_EQ(version.major(), 3);
    EXPECT_EQ(version.minor1(), 0);
    EXPECT_EQ(version.minor2(), 6);
}

TEST(RulesVersionTest, DefaultsAndExactCopies)
{
    RulesVersion all;
    pb::RulesVersion written;
    all.toPb(written);
    // Each flag takes one byte for its tag and one for its value: 10 * 2 = 20.
    EXPECT_EQ(written.ByteSizeLong(), 20u); // ten flags, each present
    EXPECT_TRUE(all.fix4050() && all.fix4265() && all.fix4083());
    // Flags absent from a message read as off, whereas a default-constructed version has them on.
    // Mixing up the two would change the rules of a loaded game.
    auto none = RulesVersion::fromPb(pb::RulesVersion());
    EXPECT_FALSE(none->fix4050() || none->fix4037() || none->fix4045() || none->fix4051() || none->fix4083() ||
                 none->fix4275() || none->fix4287() || none->fix4280() || none->fix4286() || none->fix4265());
    RulesVersion copy(*none);
    EXPECT_FALSE(copy.fix4083());

    pb::RulesVersion newer;
    EXPECT_TRUE(hasNoUnknownFields(newer));
    // Field number 11 is not one the message knows, so it stands in for data written with a newer
    // definition.
    newer.GetReflection()->MutableUnknownFields(&newer)->AddVarint(11, 1);
    EXPECT_FALSE(hasNoUnknownFields(newer));
}

TEST(GameOptionsTest, PlayerNamePresets)
{
    KVDataModelLib::getInstance();
    GameOptions options(gameFamilyId(), nullptr);
    // The first argument is a seat counted from 0, while the default names count from 1, so seat 1
    // becomes "Player 2".
    EXPECT_EQ(options.parsePlayerName(1, "  Alice  "), "Alice");
    EXPECT_EQ(options.parsePlayerName(1, " \t "), "");
    EXPECT_EQ(options.parsePlayerName(1, "Pick-2"), "Player 2");
    EXPECT_EQ(options.getPickIndex().value_or(-1), 2);
    // Several presets can be joined with a semicolon. Each gives a component and its position, and
    // the text is then replaced by the default name.
    EXPECT_EQ(options.parsePlayerName(0, "Amazon-0;Flying-3"), "Player 1");
    EXPECT_EQ(options.componentPositions.at(VRN::DynObjectClass::findByName("kvdm::AmazonRace")), 0u);
    EXPECT_EQ(options.componentPositions.at(VRN::DynObjectClass::findByName("kvdm::FlyingPower")), 3u);
    GameOptions other(gameFamilyId(), nullptr);
    // Text shaped like a preset that names no known component still yields the default name, but
    // must leave no positions or pick index behind.
    EXPECT_EQ(other.parsePlayerName(2, "Red-Fox"), "Player 3");
    EXPECT_EQ(other.parsePlayerName(1, "Jean-Luc"), "Player 2");
    EXPECT_TRUE(other.componentPositions.empty());
    EXPECT_FALSE(other.getPickIndex().has_value());
}

TEST(GameOptionsTest, MessageRoundTripAndPresence)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = 4;
    options->seed = 77;
    pb::GameOptions message;
    options->toMessage(message);
    // A turn limit of 0 is left out of the message and comes back as 0.
    EXPECT_FALSE(message.has_max_nbr_turns());
    EXPECT_TRUE(message.has_rules_version());
    auto back = GameOptions::createFromMessage(message);
    EXPECT_EQ(back->matchId, options->matchId);
    EXPECT_EQ(back->nbrPlayers, 4);
    EXPECT_EQ(back->maxNbrTurns, 0);

    // An absent match id is replaced by a new one, not left empty.
    message.clear_match_id();
    // The version message stays present with a single flag set, so the other flags read as off.
    // Removing the whole message below brings the defaults back, with fix4083 on.
    message.mutable_rules_version()->Clear();
    message.mutable_rules_version()->set_fix4045(true);
    auto partial = GameOptions::createFromMessage(message);
    EXPECT_FALSE(partial->matchId.empty());
    EXPECT_TRUE(partial->rules().fix4045());
    EXPECT_FALSE(partial->rules().fix4083());
    message.clear_rules_version();
    EXPECT_TRUE(GameOptions::createFromMessage(message)->rules().fix4083());
}

TEST(GameOptionsTest, UnparsableBytesAreReportedNotDefaulted)
{
    std::vector<uint8_t> garbage{0x0A, 0xFF, 0xFF, 0xFF};
    try {
        GameOptions::createFromSerialized(garbage);
        // Without this, a call that quietly returned default options would pass the test.
        FAIL() << "garbage accepted";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), make_error_code(kGameDataCorrupted));
    }
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = 5;
    EXPECT_EQ(GameOptions::createFromSerialized(options->serialize())->nbrPlayers, 5);
}

TEST(GameOptionsTest, UnknownExpansionFailsRenamedOneResolves)
{
    KVDataModelLib::getInstance();
    // The rules' own refusal, which readers of options from other machines catch; a name that is
    // not UTF-8 comes back repaired in its words.
    const std::pair<std::string, std::string> unknown[] = {{"kvdm::NoSuchComponentPack", "kvdm::NoSuchComponentPack"},
                                                           {"kvdm::Bad\xFF\xC0Pack\xE2\x82", "kvdm::BadPack"}};
    for (const auto& [name, shown] : unknown) {
        pb::GameOptions message;
        message.add_optional_component_pack_ids(name);
        try {
            GameOptions::createFromMessage(message);
            // ADD_FAILURE lets the loop go on to the second name, where FAIL would leave the test.
            ADD_FAILURE() << shown;
        } catch (const VRN::Exception& e) {
            EXPECT_EQ(e.message(), "Could find expansion " + shown + " when resuming game");
        }
    }
    pb::GameOptions renamed;
    // The old name resolves to the pack under its present name, which is also the name the options
    // then hold.
    renamed.add_optional_component_pack_ids("kvdm::ThistlebayComponentPack");
    auto options = GameOptions::createFromMessage(renamed);
    ASSERT_EQ(options->optionalComponentPacks.size(), 1u);
    EXPECT_EQ(options->optionalComponentPacks[0]->name(), "kvdm::QuillspireComponentPack");
}

TEST(GameBoxTest, BaseGameContentsByPlayerCount)
{
    auto two = makeBox(2);
    EXPECT_EQ(two->races().size(), 14u);
    EXPECT_EQ(two->powers().size(), 19u);
    // The power with id 17 is the one that makes the difference between 19 powers for two players
    // and 20 for three.
    EXPECT_EQ(two->powerById(17), nullptr);
    auto three = makeBox(3);
    EXPECT_EQ(three->powers().size(), 20u);
    EXPECT_EQ(three->tokensOfType("LostTribeToken").size(), 18u);
    EXPECT_EQ(three->tokensOfType("MountainToken").size(), 9u);
    EXPECT_EQ(three->tokensOfType("SkeletonToken").size(), 20u);
    EXPECT_EQ(three->tokensOfType("TrollLairToken").size(), 10u);
    // A type with no tokens in this box gives an empty list, not an error.
    EXPECT_TRUE(three->tokensOfType("GoblinToken").empty());
    std::set<int> ids;
    for (const Token* t : three->tokens()) {
        // insert reports false for a repeated id. Unique ids that lead back to the same pointer
        // are what Tokens::loadFrom depends on.
        EXPECT_TRUE(ids.insert(t->id()).second);
        EXPECT_EQ(three->tokenById(t->id()), t);
    }
    // The position in the list of a type equals the token's index, from 0 to 17.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(three->tokensOfType("LostTribeToken")[static_cast<size_t>(i)]->index(), i);
    EXPECT_EQ(three->board().regions().size(), 30u);
}

TEST(GameBoxTest, LoadingFailuresAreNestedInOneError)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = 6;
    try {
        GameBox::createFromDefinition(options, classicDefinition());
        FAIL();
    } catch (const std::runtime_error& e) {
        // rfind limited to position 0 is a test for the prefix; the options printed after it are
        // not compared.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create Gamebox with options ", 0), 0u);
        try {
            // Does nothing when no error is nested, so the FAIL after it catches a lost inner
            // cause.
            std::rethrow_if_nested(e);
            FAIL();
        } catch (const VRN::Exception& inner) {
            EXPECT_EQ(inner.message(), "No standard map available for 6 players");
        }
    }
    // Back to a supported player count, so that the failure now comes from the pack and not from
    // the missing map.
    options->nbrPlayers = 3;
    options->addOptionalComponentPack(VRN::DynObjectClass::findByName("kvdm::KestrevaleClassicComponentPack"));
    try {
        GameBox::createFromDefinition(options, classicDefinition());
        FAIL();
    } catch (const std::runtime_error& e) {
        try {
            std::rethrow_if_nested(e);
        } catch (const VRN::Exception& inner) {
            EXPECT_EQ(inner.message(), "component pack of class kvdm::KestrevaleClassicComponentPack is not supported");
        }
    }
}

TEST(GameBoxTest, CreatedFromTheLibraryDefinition)
{
    KVDataModelLib::getInstance();
    auto options = GameOptions::create(gameFamilyId());
    options->nbrPlayers = 4;
    auto box = GameBox::create(options);
    EXPECT_EQ(box->races().size(), 14u);
    EXPECT_EQ(box->board().regions().size(), 39u);

    // An expansion the definition allows adds its races and powers.
    options->addOptionalComponentPack(VRN::DynObjectClass::findByName("kvdm::AshgroveComponentPack"));
    // The same options with one more pack: the races grow from 14 to 16.
    auto expanded = GameBox::create(options);
    EXPECT_EQ(expanded->races().size(), 16u);
    EXPECT_EQ(expanded->powers().size(), 25u);
}
