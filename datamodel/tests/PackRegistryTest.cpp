// The registry through which content packs reach the rules engine: late
// packs register at once, a registrar counts once, names are unique.
#include "kvdm/DataModelLib.h"
#include "kvdm/PackRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace kvdm;

namespace {
int lateRegistrations = 0;
void registerLate() { ++lateRegistrations; }
void registerNothing() {}
} // namespace

TEST(PackRegistryTest, APackAddedAfterTheLibraryLoadedRegistersAtOnceAndOnce)
{
    KVDataModelLib::getInstance();
    static const FunctionPackRegistrar late("test-late", &registerLate);
    EXPECT_EQ(lateRegistrations, 1);
    PackRegistry::add(late);
    EXPECT_EQ(lateRegistrations, 1);
    const auto packs = PackRegistry::packs();
    EXPECT_EQ(std::count(packs.begin(), packs.end(), &late), 1);
}

TEST(PackRegistryTest, TwoPacksCannotShareAName)
{
    static const FunctionPackRegistrar first("test-twin", &registerNothing);
    const size_t before = PackRegistry::packs().size();
    EXPECT_THROW(FunctionPackRegistrar("test-twin", &registerNothing), std::logic_error);
    EXPECT_EQ(PackRegistry::packs().size(), before);
}
