// The generated texts and pictures checked against the rules engine's own
// tables: every race and power that a linked pack registers has its display
// name in the English strings file, its short and its full rules page and
// its pictures.
#include <kvdm/DataModelLib.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kRoot = KV_GENERATED_RESOURCES_DIR;

// Maps each key to its text. A file that fails to load or has no strings root gives an empty map,
// which SetUp reports. An element without a key is skipped, one without text is kept as "", and
// the last of two equal keys wins.
std::map<std::string, std::string> readStrings(const std::string& path)
{
    std::map<std::string, std::string> strings;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        return strings;
    const tinyxml2::XMLElement* root = doc.FirstChildElement("strings");
    for (auto* e = root ? root->FirstChildElement("string") : nullptr; e; e = e->NextSiblingElement("string")) {
        const char* key = e->Attribute("key");
        if (key)
            strings[key] = e->GetText() ? e->GetText() : "";
    }
    return strings;
}

// Ids start at 1 because 0 is the answer for an unknown name, as the last test relies on. Ids with
// an empty name are passed over, so the result can be shorter than the table.
std::vector<std::string> classNames(const kvdm::NameTable& table)
{
    std::vector<std::string> names;
    for (size_t id = 1; id < table.size(); ++id)
        if (!table.nameOf(static_cast<int>(id)).empty())
            names.push_back(table.nameOf(static_cast<int>(id)));
    return names;
}

// Turns a class name into the form used in file names: "kvdm::ShadowRace" becomes
// "kvdm_ShadowRace". The search goes on from the replaced spot, so "a::::b" ends as "a__b".
std::string classKey(std::string name)
{
    for (size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at))
        name.replace(at, 2, "_");
    return name;
}

// The strings are read anew for each test, so an entry that operator[] adds in one test is not
// seen by the next.
class GeneratedTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        strings = readStrings(kRoot + "/en.lproj/localizedStrings.xml");
        // A fatal failure here keeps the test body from running, so no test passes on an empty
        // map.
        ASSERT_FALSE(strings.empty()) << "no strings in " << kRoot << "/en.lproj/localizedStrings.xml";
    }

    // Looks up the string under the unchanged class name but the files under classKey: "kvdm::X"
    // needs the key "kvdm::X_Name" and files such as "kvdm_X.html" and "kvdm_XInDecline.png". The
    // checks do not stop at the first gap, so one run lists them all.
    void expectNamesAndPages(const kvdm::NameTable& table, size_t expectedCount)
    {
        const std::vector<std::string> names = classNames(table);
        // Without the count an empty table would pass, as the loop would have nothing to check.
        // The numbers given by the callers must change along with the tables.
        EXPECT_EQ(names.size(), expectedCount);
        for (const std::string& name : names) {
            auto it = strings.find(name + "_Name");
            EXPECT_TRUE(it != strings.end() && !it->second.empty()) << name << "_Name has no text";
            const std::string page =
                kRoot + "/compendium/" + strings["RulesLanguage"] + "-short/" + classKey(name) + ".html";
            EXPECT_TRUE(std::filesystem::is_regular_file(page)) << page << " is missing";
            const std::string fullPage =
                kRoot + "/compendium/" + strings["RulesLanguage"] + "/" + classKey(name) + ".html";
            EXPECT_TRUE(std::filesystem::is_regular_file(fullPage)) << fullPage << " is missing";
            for (const char* suffix : {".png", "InDecline.png"}) {
                const std::string picture = kRoot + "/" + classKey(name) + suffix;
                EXPECT_TRUE(std::filesystem::is_regular_file(picture)) << picture << " is missing";
            }
        }
    }

    std::map<std::string, std::string> strings;
};

TEST_F(GeneratedTexts, RulesLanguageIsEnglish) { EXPECT_EQ(strings["RulesLanguage"], "en"); }

TEST_F(GeneratedTexts, EveryRaceOfEveryPackHasItsNameAndPage)
{
    expectNamesAndPages(kvdm::KVDataModelLib::getInstance().raceTable(), 30u);
}

TEST_F(GeneratedTexts, EveryPowerOfEveryPackHasItsNameAndPage)
{
    expectNamesAndPages(kvdm::KVDataModelLib::getInstance().powerTable(), 38u);
}

TEST_F(GeneratedTexts, SharedPicturesOfRacesAndPowersExist)
{
    for (const char* name : {"NeutralPowerInDecline.png", "kvdm_ShadowRace-right.png", "kvdm_ShadowRace-left.png",
                             "kvdm_ShadowPowerLeft.png", "kvdm_ShadowPowerRight.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(kRoot + "/" + name)) << name << " is missing";
}

// The reverse of expectNamesAndPages: it starts from the strings and finds names left behind when
// a class is gone from both tables.
TEST_F(GeneratedTexts, NoNameKeyForAClassTheRulesDoNotKnow)
{
    const auto& lib = kvdm::KVDataModelLib::getInstance();
    const std::string suffix = "_Name";
    for (const auto& [key, text] : strings) {
        // rfind limited to position 0 is a prefix test. For "kvdm::X_Name", 12 characters long,
        // the suffix is compared from position 7 and the name left is "kvdm::X".
        if (key.rfind("kvdm::", 0) != 0 || key.size() <= suffix.size() ||
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string name = key.substr(0, key.size() - suffix.size());
        EXPECT_TRUE(lib.raceIdOf(name) != 0 || lib.powerIdOf(name) != 0) << key << " names no race or power";
    }
}

} // namespace
