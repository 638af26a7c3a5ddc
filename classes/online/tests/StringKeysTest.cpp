// Every text key the program's screens look up has its English text: the
// keys the sources pass to the lookups (and the key tables of buttons and
// message boxes), the layouts' "localizedStringKey" properties, and the
// families of keys that are put together at run time, read against the
// string table the build generates from assets/texts/en.
#include "testsupport/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

std::set<std::string> tableKeys()
{
    std::set<std::string> keys;
    const std::string table =
        testsupport::readFile(std::string(KV_GENERATED_RESOURCES_DIR) + "/en.lproj/localizedStrings.xml");
    const std::regex entry("<string key=\"([^\"]+)\"");
    for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it)
        keys.insert((*it)[1]);
    return keys;
}

// Key-like literals: a capital, a word, an underscore and more.
const char* const kKey = "\"([A-Z][A-Za-z0-9]*_[A-Za-z0-9_]*[A-Za-z0-9])\"";

// The keys one source file hands to a text lookup: the literals among a lookup's arguments, and the
// {node, "Key"} pairs of the tables that give buttons their titles.
std::set<std::string> keysOfSource(const std::string& text)
{
    std::set<std::string> found;
    const std::regex key(kKey);
    const std::regex call(
        "\\b(?:localized|onlineText|buddyText|text|stdStringForKey|findStringForKey|"
        "localizeButtonTitle|showTwoButtonBox|showMessageBox|partnerText)\\s*\\(([^;]*?)\\)\\s*[;,)]");
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
        const std::string arguments = (*it)[1];
        for (std::sregex_iterator k(arguments.begin(), arguments.end(), key); k != end; ++k) {
            // A literal followed by "+" is the start of a key made at run time.
            const std::string rest = k->suffix().str();
            const std::size_t next = rest.find_first_not_of(" \t\n");
            if (next == std::string::npos || rest[next] != '+')
                found.insert((*k)[1]);
        }
    }
    const std::regex pair(std::string("\\{\\s*[A-Za-z_][A-Za-z0-9_>.-]*\\s*,\\s*") + kKey + "\\s*\\}");
    for (std::sregex_iterator it(text.begin(), text.end(), pair), end; it != end; ++it)
        found.insert((*it)[1]);
    return found;
}

// Where each missing key is used.
using Missing = std::map<std::string, std::string>;

void checkSources(const std::string& folder, const std::set<std::string>& keys, Missing& missing)
{
    for (const auto& entry : fs::recursive_directory_iterator(std::string(KV_SOURCE_ROOT) + "/" + folder)) {
        const std::string path = entry.path().string();
        const bool source = entry.path().extension() == ".cpp" && path.find("/src/") != std::string::npos;
        if (!source || path.find("/cucumbersteps/") != std::string::npos)
            continue;
        for (const std::string& key : keysOfSource(testsupport::readFile(path)))
            if (!keys.count(key))
                missing.emplace(key, path);
    }
}

TEST(StringKeys, TheLookupsFindTheirKeysInTheTable)
{
    // The scan sees the keys it should: a file with a lookup, a ternary and a title table.
    const std::set<std::string> sample =
        keysOfSource("box(localized(a ? \"First_Title\" : \"Second_Title\"), text(\"Plain_Message\"));\n"
                     "const T titles[] = {{resumeButton, \"Screen_Resume\"}};\nlog(\"Not_AKey\");\n"
                     "localized(\"Made_Prefix\" + name);\n");
    EXPECT_EQ((std::set<std::string>{"First_Title", "Second_Title", "Plain_Message", "Screen_Resume"}), sample);

    const std::set<std::string> keys = tableKeys();
    ASSERT_GT(keys.size(), 300u);
    Missing missing;
    for (const char* folder : {"classes", "vrn-groundfloor", "web-services/src"})
        checkSources(folder, keys, missing);
    for (const auto& entry : fs::directory_iterator(std::string(KV_SOURCE_ROOT) + "/assets/layouts")) {
        const std::string text = testsupport::readFile(entry.path().string());
        const std::regex property("localizedStringKey:\\s*\"?([A-Za-z0-9_]+)");
        for (std::sregex_iterator it(text.begin(), text.end(), property), end; it != end; ++it)
            if (!keys.count((*it)[1]))
                missing.emplace((*it)[1], entry.path().string());
    }
    for (const auto& [key, where] : missing)
        ADD_FAILURE() << key << " has no English text (used in " << where << ")";
}

TEST(StringKeys, KeysMadeAtRunTimeHaveTheirTexts)
{
    const std::set<std::string> keys = tableKeys();
    std::vector<std::string> wanted;
    // The online client's failures told in words, the computer players named by colour, the partners' buttons.
    for (int code : {3, 4, 5, 7, 27, 35, 55, 57, 58, 59, 60})
        wanted.push_back("OnlineError_" + std::to_string(code));
    for (const char* colour : {"Green", "Red", "Yellow", "Blue", "Purple"})
        wanted.push_back(std::string("BotName_") + colour);
    for (int score = 0; score <= 4; ++score)
        wanted.push_back("PasswordStrength_" + std::to_string(score) + "_Label");
    for (const char* key : {"LoginSettingsPanel_UnlinkButtonSteam", "ConnectionError_Title"})
        wanted.push_back(key);
    for (const std::string& key : wanted)
        EXPECT_TRUE(keys.count(key)) << key;
}

} // namespace
