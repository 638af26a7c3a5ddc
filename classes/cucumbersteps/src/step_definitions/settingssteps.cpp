// Steps that prepare the player's stored preferences: colour, sound and
// music volume, and any user-default key.
#include "cucumbersteps/bridge/MainThread.h"
#include "cucumbersteps/kit/Steps.h"
#include "cucumbersteps/step_definitions/StepDefinitions.h"

#include "kvapp/ApplicationBase.h"

#include "gx/GXUserDefault.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace CucumberSteps {

// Each step reads its arguments on the step thread and then writes the preference on the main
// thread, waiting until that is done. The values go either through ApplicationBaseSettings or
// straight into the user defaults under a key. Text that has to become a number is converted
// before the write, and a conversion that throws there fails the step.
void linkSettingsSteps() {}

namespace {

gx::GXUserDefault* settingsDefaults() { return gx::GXUserDefault::sharedUserDefault(); }

// Takes the leading integer, so "12abc" gives 12, while "abc" or an empty text throws. The
// exceptions are thrown again with fixed texts because the wording of stoi's own differs between
// standard libraries, and the text ends up in the step's failure.
int toInt(const std::string& value)
{
    try {
        return std::stoi(value);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

// Same rules as toInt: "0.5" gives 0.5, an empty text is an invalid argument, and "1e50" is out of
// range for float.
float toFloat(const std::string& value)
{
    try {
        return std::stof(value);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stof argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stof argument out of range");
    }
}

// Converts first, so that a value that does not convert leaves the key as it was.
void addUserDefault(const std::string& type, const std::string& key, const std::string& value)
{
    // Only the exact text "true" stores true; "True", "1" or a misspelling stores false without an
    // error. The other types are matched just as exactly, and an unknown one throws before
    // anything is stored.
    if (type == "bool")
        settingsDefaults()->setBoolForKey(key.c_str(), value == "true");
    else if (type == "int")
        settingsDefaults()->setIntegerForKey(key.c_str(), toInt(value));
    else if (type == "string")
        settingsDefaults()->setStringForKey(key.c_str(), value);
    else if (type == "float")
        settingsDefaults()->setFloatForKey(key.c_str(), toFloat(value));
    else
        throw std::invalid_argument("unknown user-default type '" + type + "': bool, int, string or float");
}

} // namespace

KV_CUKE_STEP(SettingsSteps1, "^I set the local player color to (Green|Red|Yellow|Blue|Purple)$")
{
    // The position in this list is the stored value, so Green is 0 and Blue is 3. Reordering it
    // changes the colour a scenario gets. The names must match those of the pattern, or find
    // returns the end and 5 is stored.
    static const std::array<std::string, 5> colors = {"Green", "Red", "Yellow", "Blue", "Purple"};
    const std::string color = getInvokeArg<std::string>();
    const int index = static_cast<int>(std::find(colors.begin(), colors.end(), color) - colors.begin());
    MainThread::run([index] { settingsDefaults()->setIntegerForKey("playerColor", index); });
}

KV_CUKE_STEP(SettingsSteps2, "^I move off sound$")
{
    MainThread::run([] { VRN::ApplicationBaseSettings::sharedSettings()->setSoundEffectsVolume(0.0f); });
}

KV_CUKE_STEP(SettingsSteps3, "^I move off music$")
{
    MainThread::run([] { VRN::ApplicationBaseSettings::sharedSettings()->setMusicVolume(0.0f); });
}

KV_CUKE_STEP(SettingsSteps4, "^I add to the UserDefault the (.*) key (.*) and set it to (.*)$")
{
    const std::string type = getInvokeArg<std::string>();
    const std::string key = getInvokeArg<std::string>();
    const std::string value = getInvokeArg<std::string>();
    // Capturing by reference works because run returns only when the work is over, so the three
    // strings outlive it.
    MainThread::run([&] { addUserDefault(type, key, value); });
}

KV_CUKE_STEP(SettingsSteps5, "^I remove from the UserDefault the key (.*)$")
{
    const std::string key = getInvokeArg<std::string>();
    MainThread::run([&] {
        settingsDefaults()->removeKey(key.c_str());
        // Writes the removal out at once instead of leaving it to a later save.
        settingsDefaults()->forceFlush();
    });
}

} // namespace CucumberSteps
