// The repo's feature files run by Debian's cucumber against the program,
// as a tester would run them.
#include "AutomatedProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace {

using cucumbertest::AutomatedProgram;

const std::string kFeatures = KV_FEATURES_DIR;

class ProgramFeatures : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("DISPLAY"); }
    testsupport::TempDir scratch;

    // A feature written by the test, run with the repo's wire file.
    std::string feature(const std::string& name, const std::string& text)
    {
        const std::string path = scratch.file(name);
        testsupport::writeFile(path, text);
        return path;
    }
};

#define START_PROGRAM(program)                                                                                         \
    ASSERT_TRUE(program.display()) << program.displayError();                                                          \
    ASSERT_TRUE(program.started());                                                                                    \
    ASSERT_TRUE(program.portAnswers()) << "nothing listened on " << program.cucumberPort << "\n" << program.log()

TEST_F(ProgramFeatures, SettingsAndScreensPassAndTheSettingsAreStored)
{
    AutomatedProgram program;
    START_PROGRAM(program);
    std::string output;
    ASSERT_EQ(program.cucumber(kFeatures + "/settings.feature " + kFeatures + "/screens.feature", output), 0) << output;
    EXPECT_NE(output.find("2 scenarios (2 passed)"), std::string::npos) << output;
    EXPECT_EQ(program.setting("string(/userDefaultRoot/playerColor)"), "4");
    EXPECT_EQ(program.setting("number(/userDefaultRoot/musicVolume) = 0"), "true");
    EXPECT_EQ(program.setting("string(/userDefaultRoot/automationCount)"), "12");
    EXPECT_EQ(program.setting("string(/userDefaultRoot/automationName)"), "Élodie");
    EXPECT_EQ(program.setting("count(/userDefaultRoot/automationGone)"), "0");
}

TEST_F(ProgramFeatures, AValueThatIsNoNumberFailsItsStepAndChangesNothing)
{
    AutomatedProgram program;
    START_PROGRAM(program);
    const std::string bad =
        feature("bad.feature", "Feature: bad values\n"
                               "  Scenario: letters for an integer\n"
                               "    Given I add to the UserDefault the int key automationCount and set it to abc\n"
                               "  Scenario: an unknown type\n"
                               "    Given I add to the UserDefault the Int key automationCount and set it to 3\n");
    std::string output;
    EXPECT_EQ(program.cucumber(bad, output), 1) << output;
    EXPECT_NE(output.find("invalid stoi argument"), std::string::npos) << output;
    EXPECT_NE(output.find("unknown user-default type 'Int'"), std::string::npos) << output;
    EXPECT_EQ(program.setting("count(/userDefaultRoot/automationCount)"), "0");
}

TEST_F(ProgramFeatures, TheSoloGameEndsWithTheSameScoreOnTwoFreshRuns)
{
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        AutomatedProgram program;
        START_PROGRAM(program);
        std::string output;
        EXPECT_EQ(program.cucumber(kFeatures + "/solo.feature", output), 0) << output;
        EXPECT_NE(output.find("1 scenario (1 passed)"), std::string::npos) << output;
    }
}

TEST_F(ProgramFeatures, AWrongFinalScoreFailsWithGoogletestsReport)
{
    std::string text = testsupport::readFile(kFeatures + "/solo.feature");
    text = std::regex_replace(text, std::regex("my final score is [0-9]+"), "my final score is 1234");
    const std::string wrong = feature("wrong.feature", text);
    AutomatedProgram program;
    START_PROGRAM(program);
    std::string output;
    EXPECT_EQ(program.cucumber(wrong, output), 1) << output;
    EXPECT_NE(output.find("Value of: myScore"), std::string::npos) << output;
    EXPECT_NE(output.find("Expected: is equal to 1234"), std::string::npos) << output;
}

TEST_F(ProgramFeatures, WhatNeverComesFailsWithinItsLimitAndTheNextScenarioRuns)
{
    AutomatedProgram program(cucumbertest::Settings{{"cucumberStepTimeLimit", "5"}});
    START_PROGRAM(program);
    const std::string never = feature("never.feature", "Feature: what never comes\n"
                                                       "  Scenario: a screen\n"
                                                       "    Given I am on the NeverScreen\n"
                                                       "  Scenario: the sign-in panel\n"
                                                       "    Given the SSO panel pops up\n"
                                                       "  Scenario: the next one\n"
                                                       "    Given I am on the MainScreen\n");
    std::string output;
    EXPECT_EQ(program.cucumber(never, output), 1) << output;
    EXPECT_NE(output.find("gave up after 5 s waiting for the screen NeverScreen; the running screen is MainScreen"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("panel->isVisibleOnScreen()"), std::string::npos) << output;
    EXPECT_NE(output.find("3 scenarios (2 failed, 1 passed)"), std::string::npos) << output;
}

} // namespace
