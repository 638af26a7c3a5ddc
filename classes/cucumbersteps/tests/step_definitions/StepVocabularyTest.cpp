// The program's step registry as the runner meets it: every step of the
// vocabulary, with its exact pattern, registered once from its step file;
// the sign-in, saved-game and language steps at their fixed lines.
#include "cucumbersteps/kit/StepRegistry.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using cucumber::internal::StepManager;

// One expected step, compared by value with the entry the registry holds. The source takes two
// forms: "settingssteps.cpp" accepts the step at whatever line of that file, while
// "savedgamessteps.cpp:24" also pins the line.
struct Definition {
    std::string pattern;
    std::string source; // the file name, or the file name and line when the line is fixed
};

// Rows are compared with the registry character for character, and their number with its size, so
// a step that is added, removed or reworded needs the same change here. The order of the rows does
// not matter, but each pattern may stand only once. Moving a step inside its file breaks only a
// row that carries a line number.
const std::vector<Definition> kVocabulary = {
    {"^I set the local player color to (Green|Red|Yellow|Blue|Purple)$", "settingssteps.cpp"},
    {"^I move off sound$", "settingssteps.cpp"},
    {"^I move off music$", "settingssteps.cpp"},
    {"^I add to the UserDefault the (.*) key (.*) and set it to (.*)$", "settingssteps.cpp"},
    {"^I remove from the UserDefault the key (.*)$", "settingssteps.cpp"},
    {"^(?:I wait until )?(?:I|[A-E]Player) must choose combo$", "ingamesteps.cpp"},
    {"^I select the combo (1|2|3|4|5|6)$", "ingamesteps.cpp"},
    {"^I choose the combo (1|2|3|4|5|6)$", "ingamesteps.cpp"},
    {"^I attack region ([0-9]{1,2}?)$", "ingamesteps.cpp"},
    {"^I attack region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$", "ingamesteps.cpp"},
    {"^wait until game is ready for action$", "ingamesteps.cpp"},
    {"^wait until animation to complete$", "ingamesteps.cpp"},
    {"^I redeploy from location (-1|[0-9]{1,2}?) to (-1|[0-9]{1,2}?)$", "ingamesteps.cpp"},
    {"^I redeploy from location (.*) to (.*)$", "ingamesteps.cpp"},
    {"^I drop power token on region ([0-9]{1,2}?)$", "ingamesteps.cpp"},
    {"^I drop power token on region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$", "ingamesteps.cpp"},
    {"^I use Sword token on region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$", "ingamesteps.cpp"},
    {"^I use MagicWand token on region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$", "ingamesteps.cpp"},
    {"^I drop HordesOf token on region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$", "ingamesteps.cpp"},
    {"^I use Diplomat token on player ([1-6]{1}?)$", "ingamesteps.cpp"},
    {"^I set the random seed to ([0-9]+)$", "ingamesteps.cpp"},
    {"^I set the random seed to ([0-9]+) and the max turn to ([0-9]+)$", "ingamesteps.cpp"},
    {"^(?:I wait until )?it's my turn$", "ingamesteps.cpp"},
    {"^I wait for the next turn index$", "ingamesteps.cpp"},
    {"^I put in decline", "ingamesteps.cpp"},
    {"^(?:the )(.+) is disabled$", "ingamesteps.cpp"},
    {"^(?:the )(.+) is enabled$", "ingamesteps.cpp"},
    {"^player (0|1|2|3|4|5) have combo (.*)-(.*)$", "ingamesteps.cpp"},
    {"^player (0|1|2|3|4|5) have decline combo (.*)-(.*)$", "ingamesteps.cpp"},
    {"^player (0|1|2|3|4|5) have ([0-9]+) race tokens in hand$", "ingamesteps.cpp"},
    {"^player (0|1|2|3|4|5) have ([0-9]+) power tokens in hand$", "ingamesteps.cpp"},
    {"^current score of player (0|1|2|3|4|5) is ([0-9]+)$", "ingamesteps.cpp"},
    {"^active player is player (0|1|2|3|4|5)$", "ingamesteps.cpp"},
    {"^there are ([0-9]+) race tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$", "ingamesteps.cpp"},
    {"^there are ([0-9]+) power tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$", "ingamesteps.cpp"},
    {"^there are ([0-9]+) ([^?!race|power].*) tokens in region (sea|forest|farm|swamp|hill|mount)([1-9]{1}?)$",
     "ingamesteps.cpp"},
    {"^the game ends$", "ingamesteps.cpp"},
    {"^my final score is (-?[0-9]+)$", "ingamesteps.cpp"},
    {"^I reset the settings$", "screensteps.cpp"},
    {"^I am on the (?:screen )*(.*)$", "screensteps.cpp"},
    {"^I go back to the MainScreen$", "screensteps.cpp"},
    {"^(?:I |[A-E]Player )*waits? until screen transition is complete$", "screensteps.cpp"},
    {"^(?:the )*(.*) is visible$", "screensteps.cpp"},
    {"^(?:the )*(.*) is hidden$", "screensteps.cpp"},
    {"^the version number is correct$", "screensteps.cpp"},
    {"^the message dialog box pops up$", "screensteps.cpp"},
    {"^(?:I|[A-E]Player) press(?:es)? (?:the )*([0-9a-zA-Z_]*)$", "screensteps.cpp"},
    {"^(?:I|[A-E]Player) selects? the cell ([0-9]+) of (?:the )*([0-9a-zA-Z_]*)$", "screensteps.cpp"},
    {"^(?:I|[A-E]Player) switch(?:es)? (?:the )*([0-9a-zA-Z_]*) (on|off)$", "screensteps.cpp"},
    {"^(?:I|[A-E]Player) waits? ([0-9]+) frames?", "screensteps.cpp"},
    {"^(?:I|[A-E]Player) waits? ([0-9]+) seconds?$", "screensteps.cpp"},
    {"^(?:I|[A-E]Player) waits? ([0-9]+) milliseconds?$", "screensteps.cpp"},
    {"^(?:I|[A-E]Player) waits? for the (.+) animations$", "screensteps.cpp"},
    {"^(?:I|[A-E]Player) waits? for the (.+) animation of (.+)$", "screensteps.cpp"},
    {"^the screen resolutions", "screensteps.cpp"},
    {"^I enable the portrait mode$", "screensteps.cpp"},
    {"^I disable the portrait mode$", "screensteps.cpp"},
    {"^I enable the small display$", "screensteps.cpp"},
    {"^I enable the regular display$", "screensteps.cpp"},
    {"^I enable the big display$", "screensteps.cpp"},
    {"^the output directory is (.+)$", "screensteps.cpp"},
    {"^the output prefix is (.+)$", "screensteps.cpp"},
    {"^I enable from UI the expansion (Ashgrove|Tamsvel|Dunmarrow|Quillspire)$", "gamesetupscreensteps.cpp"},
    {"^I disable from UI the expansion (Ashgrove|Tamsvel|Dunmarrow|Quillspire)$", "gamesetupscreensteps.cpp"},
    {"^I set player (0|1|2|3|4) as the first player for a (Solo|F2F|PnP) game$", "gamesetupscreensteps.cpp"},
    {"^I set the player ([1-5]{1}) as first player$", "gamesetupscreensteps.cpp"},
    {"^I clean players for a (Solo|F2F|PnP) game$", "gamesetupscreensteps.cpp"},
    {"^I add bot with color (Green|Red|Yellow|Blue|Purple)$", "gamesetupscreensteps.cpp"},
    {"^I add player (2|3|4|5) as a bot Opponent for a (Solo|F2F|PnP) game$", "gamesetupscreensteps.cpp"},
    {"^I type \"(.+)\" in player ([1-5]{1}) name for a (Solo|F2F|PnP) game$", "gamesetupscreensteps.cpp"},
    {"^I select (SingleSession|TurnBased) game mode$", "gamesetupscreensteps.cpp"},
    {"^I select timeout (0|1|2) for a (SingleSession|TurnBased) game mode$", "gamesetupscreensteps.cpp"},
    {"^I custom timeout to value (0|0.[0-9]|1)$", "gamesetupscreensteps.cpp"},
    {"^I setup (2|3|4|5) players$", "gamesetupscreensteps.cpp"},
    {"^I setup player (0|1|2|3|4|5) as first player$", "gamesetupscreensteps.cpp"},
    {"^I setup min karma to (0|20|40|60|80)$", "gamesetupscreensteps.cpp"},
    {"^I setup ranked to (0|1)$", "gamesetupscreensteps.cpp"},
    {"^I type \"(.+)\" in the game name$", "gamesetupscreensteps.cpp"},
    {"^I type \"(.+)\" in the game password$", "gamesetupscreensteps.cpp"},
    {"^spriteFrameName of (.*) is (.*)$", "gamesetupscreensteps.cpp"},
    {"^participantBannerContainer of player (1|2|3|4|5) have (.*) visible$", "gamesetupscreensteps.cpp"},
    {"^I reset the saved games$", "savedgamessteps.cpp:24"},
    {"^I set the language to (en|fr|de|es|nl|ja|it)$", "localizationsteps.cpp:25"},
    {"^the SSO panel pops up$", "loginsystemsteps.cpp:34"},
    {"^the SSO panel is dismissed$", "loginsystemsteps.cpp:40"},
    {"^I type \"(.+)\" in loginEmailEditBoxHost$", "loginsystemsteps.cpp:46"},
    {"^I type \"(.+)\" in passwordEditBoxHost$", "loginsystemsteps.cpp:59"},
    {"^I disconnect from Pellucor Account$", "loginsystemsteps.cpp:72"},
};

// The registered entry with this pattern text; null when there is none or more than one.
const cucumber::internal::StepInfo* entryWithPattern(const std::string& pattern, int* count)
{
    // Holds the last match seen, so it is only meaningful once the count is known to be one.
    const cucumber::internal::StepInfo* found = nullptr;
    *count = 0;
    // Ids start at 1, so the bound is inclusive: three entries are visited as 1, 2 and 3, and an
    // empty registry skips the loop and leaves the count at 0.
    for (int id = 1; id <= static_cast<int>(StepManager::instance().size()); ++id)
        if (const auto* step = StepManager::instance().find(id); step && step->pattern == pattern) {
            // The scan does not stop at a match, because a second entry with the same pattern has
            // to be counted too.
            found = step;
            ++*count;
        }
    // A caller that gets null can tell the reasons apart by the count: 0 for a missing step, 2 or
    // more for a repeated one.
    return *count == 1 ? found : nullptr;
}

// The two checks work together: the loop proves that each row has exactly one entry, and the equal
// sizes then leave no room for a step the table does not list.
TEST(StepVocabulary, EveryStepIsRegisteredOnceWithItsPatternFromItsFile)
{
    // Each test makes this call before it reads the registry, so it can run alone or in a
    // different order. Repeated calls in one process must not add entries again, or the size and
    // the counts below would be off.
    CucumberSteps::linkStepDefinitions();
    // Not fatal on purpose of the loop below, which still runs on a wrong size and names a row
    // that is missing. A step absent from the table shows up only here.
    EXPECT_EQ(StepManager::instance().size(), kVocabulary.size()) << "no step more, none less";
    for (const Definition& d : kVocabulary) {
        // The count check reports bare numbers; the trace adds the pattern they belong to.
        SCOPED_TRACE(d.pattern);
        int count = 0;
        const auto* step = entryWithPattern(d.pattern, &count);
        // Must be fatal, since any other count means a null step, which is dereferenced below. The
        // first bad row therefore ends the test.
        ASSERT_EQ(count, 1);
        const bool withLine = d.source.find(':') != std::string::npos;
        // For a row without a line, the registered source is cut just after its first colon:
        // "settingssteps.cpp:31" has it at index 17, so 18 characters remain,
        // "settingssteps.cpp:". A source with no colon gives npos, and npos + 1 wraps to 0, so the
        // empty result fails the comparison.
        if (withLine)
            EXPECT_EQ(step->source, d.source);
        else
            EXPECT_EQ(step->source.substr(0, step->source.find(':') + 1), d.source + ":");
    }
}

// The other tests walk the ids from 1 to the size, which reaches every entry only if the ids have
// no gaps and find returns the entry that carries the id asked for.
TEST(StepVocabulary, IdsRunFromOneInRegistrationOrder)
{
    CucumberSteps::linkStepDefinitions();
    // Holds whole source strings, file and line together, so steps in different files may share a
    // line number.
    std::set<std::string> sources;
    for (int id = 1; id <= static_cast<int>(StepManager::instance().size()); ++id) {
        const auto* step = StepManager::instance().find(id);
        ASSERT_NE(step, nullptr) << id;
        EXPECT_EQ(step->id, id);
        // insert reports false when the string is already in the set, so a definition registered
        // twice from the same place fails at its second entry.
        EXPECT_TRUE(sources.insert(step->source).second) << "two definitions at " << step->source;
    }
}

// Patterns compile when first matched: a broken one must show here, not in a run.
TEST(StepVocabulary, EveryPatternIsARegularExpressionAndAStepTextFindsItsArguments)
{
    CucumberSteps::linkStepDefinitions();
    for (int id = 1; id <= static_cast<int>(StepManager::instance().size()); ++id) {
        const auto* step = StepManager::instance().find(id);
        ASSERT_NE(step, nullptr) << id;
        SCOPED_TRACE(step->pattern);
        // Only the compilation that the call triggers matters, so the match result is dropped. The
        // check is not fatal, which lets one run report every broken pattern, each under its own
        // trace.
        EXPECT_NO_THROW(step->matches("a text no step is written for"));
    }
    int count = 0;
    // The text must equal the registered pattern exactly, as the lookup compares strings and does
    // not match expressions.
    const auto* combo = entryWithPattern("^I choose the combo (1|2|3|4|5|6)$", &count);
    ASSERT_NE(combo, nullptr);
    // The single group captures the digit, so this text should give one argument, "4".
    const auto match = combo->matches("I choose the combo 4");
    // Fatal because the optional is dereferenced next.
    ASSERT_TRUE(match.has_value());
    // Guards the index below, and shows that the arguments hold the captured group alone, without
    // the whole matched text.
    ASSERT_EQ(match->args.size(), 1u);
    // The argument's value is itself optional; the fallback turns an unset one into an ordinary
    // mismatch with "4".
    EXPECT_EQ(match->args[0].value.value_or(""), "4");
}

} // namespace
