/*
 * Checks the run-time class records of DynObject: lookup by registered name, creation of
 * instances, short names and the text that describes an object. The sample classes supply the
 * records, and each lookup test first registers what it looks up, because registrations are shared
 * and a later one replaces an earlier one of the same name.
 */
#include "VRN/VRNObject.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

class SampleRace : public VRN::DynObject {
    VRN_DECLARE_DYNCLASS
};
VRN_IMPLEMENT_DYNCLASS(SampleRace, "kvdmtest::SampleRace")

class OtherRace : public VRN::DynObject {
    VRN_DECLARE_DYNCLASS
};
// Takes SampleRace's name on purpose, so that two records compete for one entry.
VRN_IMPLEMENT_DYNCLASS(OtherRace, "kvdmtest::SampleRace")

class AbstractThing : public VRN::DynObject {
    VRN_DECLARE_DYNCLASS
};
VRN_IMPLEMENT_ABSTRACT_DYNCLASS(AbstractThing, "Achievement")

TEST(DynObjectClass, CreatesRegisteredClassesByExactNameOnly)
{
    SampleRace::dynClass().registerClass();
    const VRN::DynObjectClass* record = VRN::DynObjectClass::findByName("kvdmtest::SampleRace");
    // Compares addresses: the lookup must return the class's own record, not an equal one.
    ASSERT_EQ(record, &SampleRace::dynClass());
    EXPECT_EQ(VRN::DynObjectClass::findByName("SampleRace"), nullptr);
    EXPECT_EQ(VRN::DynObjectClass::findByName("kvdmtest::samplerace"), nullptr);

    std::unique_ptr<VRN::DynObject> made(record->createInstance());
    ASSERT_NE(dynamic_cast<SampleRace*>(made.get()), nullptr);
}

TEST(DynObjectClass, LaterRegistrationWins)
{
    // The order matters, as the second call has to displace the first.
    SampleRace::dynClass().registerClass();
    OtherRace::dynClass().registerClass();
    EXPECT_EQ(VRN::DynObjectClass::findByName("kvdmtest::SampleRace"), &OtherRace::dynClass());
}

TEST(DynObjectClass, AbstractRecordsCreateNothing)
{
    AbstractThing::dynClass().registerClass();
    EXPECT_EQ(VRN::DynObjectClass::findByName("Achievement")->createInstance(), nullptr);
    EXPECT_EQ(VRN::DynObject::dynClass().createInstance(), nullptr);
    // The C++ class itself can still be constructed; it is the record that creates nothing.
    AbstractThing thing;
    EXPECT_EQ(thing.getDynClass().name(), "Achievement");
}

TEST(DynObjectClass, ShortNames)
{
    // Just the part up to the first "::" goes, so "a::b::C" keeps "b::C", and a single colon is no
    // separator.
    struct Case { const char* name; const char* shortName; };
    for (const Case& c : {Case{"Achievement", "Achievement"}, Case{"kvapp::ComponentUIController", "ComponentUIController"},
                          Case{"a::b::C", "b::C"}, Case{":", ":"}, Case{"::", ""}}) {
        EXPECT_EQ(VRN::DynObjectClass(c.name).getShortName(), c.shortName) << c.name;
    }
}

TEST(VRNObject, DescriptionsNameClassAndAddress)
{
    VRN::VRNObject plain;
    SampleRace race;
    std::ostringstream expectedPlain, expectedRace;
    // The address is expected as a decimal number, which is how a stream prints uintptr_t.
    expectedPlain << "[VRNObject:" << reinterpret_cast<std::uintptr_t>(&plain) << "]";
    expectedRace << "[kvdmtest::SampleRace:" << reinterpret_cast<std::uintptr_t>(&race) << "]";
    EXPECT_EQ(plain.description(), expectedPlain.str());
    EXPECT_EQ(race.description(), expectedRace.str());
    std::ostringstream streamed;
    streamed << race;
    EXPECT_EQ(streamed.str(), expectedRace.str());
}

} // namespace
