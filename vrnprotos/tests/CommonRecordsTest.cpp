/*
 * Pins the wire bytes and the parse rules of the shared records and the achievement records. The
 * tests fill a message and compare its hex dump with the expected bytes, or feed handwritten bytes
 * to the parser and read the result through the accessors. Messages are local to their test, so
 * the tests share no state and can run in any order.
 */
#include "ProtoTestSupport.h"

#include <achievement.pb.h>
#include <common.pb.h>
#include <game.pb.h>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <gtest/gtest.h>

using namespace com::vornhale;
using prototest::bytes;
using prototest::hex;
using prototest::serialized;

TEST(CommonRecords, PartnerTokenStartsAtFieldThree)
{
    async::PartnerToken token;
    token.set_sessiontoken("abc");
    // A tag is field number times 8 plus wire type: 1A is 3*8+2, a length-delimited field 3. The
    // 22 below is field 4, whose length 03 covers the whole nested record 0A 01 73.
    EXPECT_EQ(hex(serialized(token)), "1A 03 61 62 63");

    token.mutable_partner_user()->set_partner_id("s");
    EXPECT_EQ(hex(serialized(token)), "1A 03 61 62 63 22 03 0A 01 73");
}

TEST(CommonRecords, ContactListIsWrittenOneEntryPerId)
{
    async::ContactList list;
    list.add_contact(5);
    list.add_contact(300);
    // 300 needs two varint bytes: its low seven bits, 2C, gain the continuation bit and become AC,
    // then 300>>7 gives 02.
    EXPECT_EQ(hex(serialized(list)), "08 05 08 AC 02");

    // The same ids in packed form, under one tag with a byte length. The parser accepts both
    // layouts, but writing returns to one tag per id.
    async::ContactList packed;
    ASSERT_TRUE(packed.ParseFromString(bytes("0A 03 05 AC 02")));
    EXPECT_EQ(serialized(packed), serialized(list));
}

TEST(CommonRecords, EmbeddedPayloadNeedsSerializerAndPayload)
{
    async::EmbeddedPayload payload;
    payload.set_serializerid(2);
    EXPECT_FALSE(payload.IsInitialized());
    async::EmbeddedPayload parsed;
    EXPECT_FALSE(parsed.ParseFromString(serialized(payload)));
    // Presence is what counts for a required field, so an empty string is enough.
    payload.set_payload("");
    EXPECT_TRUE(parsed.ParseFromString(serialized(payload)));
}

TEST(CommonRecords, PlayerSessionWithoutContactsReadsEmptyLists)
{
    async::PlayerSession session;
    ASSERT_TRUE(session.ParseFromString(bytes("10 07")));
    EXPECT_EQ(session.session(), 7);
    EXPECT_FALSE(session.has_contacts());
    // Reading through unset submessages yields default instances and creates nothing, unlike the
    // mutable_ call below.
    EXPECT_EQ(session.contacts().buddies().contact_size(), 0);
    EXPECT_EQ(session.contacts().ignores().contact_size(), 0);

    session.mutable_player()->set_name("a");
    EXPECT_FALSE(session.IsInitialized());
}

TEST(AchievementsCache, IdentifiersAreLengthPrefixedEntriesOfFieldOne)
{
    AchievementsCache cache;
    cache.add_achievement_id("a");
    cache.add_achievement_id("b");
    EXPECT_EQ(hex(serialized(cache)), "0A 01 61 0A 01 62");

    AchievementsCache longOne;
    longOne.add_achievement_id(std::string(200, 'x'));
    // Length 200 exceeds 127, so the prefix takes two bytes: 200&7F is 48, with the continuation
    // bit C8, then 01.
    EXPECT_EQ(hex(serialized(longOne).substr(0, 3)), "0A C8 01");
}

TEST(AchievementsCache, ReadsAWholeStream)
{
    const std::string file = bytes("0A 01 61 0A 01 62 0A 01 61");
    google::protobuf::io::ArrayInputStream in(file.data(), static_cast<int>(file.size()));
    AchievementsCache cache;
    ASSERT_TRUE(cache.ParseFromZeroCopyStream(&in));
    ASSERT_EQ(cache.achievement_id_size(), 3);
    EXPECT_EQ(cache.achievement_id(2), "a");

    AchievementsCache empty;
    EXPECT_TRUE(empty.ParseFromString(""));
    EXPECT_EQ(empty.achievement_id_size(), 0);

    AchievementsCache broken;
    // The length claims five bytes but one follows, so parsing fails.
    EXPECT_FALSE(broken.ParseFromString(bytes("0A 05 61")));
}

TEST(AchievementRecords, PropertyWithoutKeyMakesEveryHolderIncomplete)
{
    AchievementsReporter report;
    report.set_map_id("m");
    auto* object = report.add_achievement();
    object->set_class_name("kvapp::Conqueror");
    auto* property = object->mutable_properties()->add_properties();
    property->set_int_value(3);
    EXPECT_FALSE(property->IsInitialized());
    EXPECT_FALSE(object->IsInitialized());
    EXPECT_FALSE(report.IsInitialized());
    // Still written without complaint.
    EXPECT_EQ(hex(serialized(*property)), "10 03");

    // The pointer still refers to the property inside the report, so setting the key here
    // completes the property, its achievement and the report together.
    property->set_key("count");
    EXPECT_TRUE(report.IsInitialized());
}
