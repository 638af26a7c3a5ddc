/*
 * Builds XML settings texts out of very many tiny entries, some far over 1 MiB and some just under
 * it. Each comes with a label and the name of its first generated entry. The identifier follows
 * the long run of entries, so a reader has to get through them to reach it.
 */
#include "testsupport/OversizedSettings.h"

namespace testsupport {

namespace {
// The range excludes its end: "e" from 0 to 2 gives e0 and e1.
std::string shortEntries(const char* name, std::size_t from, std::size_t to, const char* indent, const char* end)
{
    std::string text;
    for (std::size_t i = from; i < to; ++i)
        text += indent + ("<" + (name + std::to_string(i)) + ">v</" + name + std::to_string(i) + ">") + end;
    return text;
}
} // namespace

std::vector<OversizedSettings> oversizedSettings(const std::string& leading, const std::string& identifier)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n" + leading;
    const std::string tail = "    " + identifier + "\n</userDefaultRoot>\n";
    // 1,047,900 bytes or a little more as read, under the 1 MiB the file holds.
    std::string compact = head + shortEntries("e", 0, 52400, "", "") + identifier;
    // The filler follows the identifier and uses another letter, so no name repeats an earlier "e"
    // entry.
    for (std::size_t i = 0; compact.size() < 1047900; ++i)
        compact += shortEntries("f", i, i + 1, "", "");
    compact += "</userDefaultRoot>";
    // Written as the program prints them, and as many as leave the file under its 1 MiB.
    const char* pattern = "xGameSetupScreen_";
    std::string within = head;
    // The size is checked before each entry is added. An entry with a five-digit number takes 55
    // bytes, so the text ends at 1,048,554 bytes at most, under the 1,048,576 of 1 MiB.
    for (std::size_t i = 0; within.size() + tail.size() < 1048500; ++i)
        within += shortEntries(pattern, i, i + 1, "    ", "\n");
    return {{"60,000 short entries", head + shortEntries("e", 0, 60000, "    ", "\n") + tail, "e0"},
            {"the identifier last of 6 MB", head + shortEntries("e", 0, 270000, "    ", "\n") + tail, "e0"},
            {"one compact line within the bound as read", compact, "e0"},
            {"60,000 entries of an own key pattern", head + shortEntries(pattern, 0, 60000, "    ", "\n") + tail,
             "xGameSetupScreen_0"},
            {"entries of an own key pattern within the bound as read", within + tail, "xGameSetupScreen_0"}};
}

} // namespace testsupport
