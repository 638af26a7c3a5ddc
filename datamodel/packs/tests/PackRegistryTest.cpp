// Every pack, race and power the rules engine numbers is linked in and can be
// made by its class name; each pack registers once, under its folder name.
#include "kvdm/DataModelLib.h"
#include "kvdm/PackRegistry.h"

#include <VRN/VRNObject.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace kvdm;

// Ids start at 1 and slot 0 is not a class, so a table of 6 packs has size 7 and the loop visits
// ids 1 to 6.
TEST(PackRegistryTest, EveryNumberedClassIsMadeByItsName)
{
    const KVDataModelLib& lib = KVDataModelLib::getInstance();
    struct Table {
        const char* kind;
        const NameTable& names;
        size_t count;
    };
    for (const Table& table : {Table{"pack", lib.packTable(), 6}, Table{"race", lib.raceTable(), 30},
                               Table{"power", lib.powerTable(), 38}}) {
        SCOPED_TRACE(table.kind);
        EXPECT_EQ(table.names.size(), table.count + 1);
        for (int id = 1; id < static_cast<int>(table.names.size()); ++id) {
            const std::string& name = table.names.nameOf(id);
            const VRN::DynObjectClass* cls = VRN::DynObjectClass::findByName(name);
            // A missing class stops the test here, since the next step calls through this pointer.
            ASSERT_NE(cls, nullptr) << name;
            std::unique_ptr<VRN::DynObject> made(cls->createInstance());
            ASSERT_NE(made, nullptr) << name;
            // Comparing addresses catches a class whose factory builds an object of some other
            // class.
            EXPECT_EQ(&made->getDynClass(), cls) << name;
        }
    }
}

TEST(PackRegistryTest, EachPackRegistersOnceUnderItsFolderName)
{
    // A multiset keeps duplicates, so a pack registered twice makes the comparison fail, where a
    // set would hide it. It also sorts, so registration order does not matter.
    std::multiset<std::string> names;
    for (const PackRegistrar* pack : PackRegistry::packs())
        names.insert(pack->packName());
    EXPECT_EQ(names,
              (std::multiset<std::string>{"base", "ashgrove", "tamsvel", "dunmarrow", "quillspire", "fenwhisk"}));
}
