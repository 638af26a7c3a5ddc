#pragma once
// The program as the runner drives it: "kestrevale" started with "--window
// console" under a private Xvfb, with its own settings and log folders and
// free ports for the debug console and the automation server; and the
// Cucumber runner pointed at it.
#include "testsupport/LoopbackPorts.h"
#include "testsupport/Files.h"
#include "testsupport/PrivateXServer.h"
#include "testsupport/Processes.h"
#include "testsupport/ProgramLogs.h"
#include "testsupport/ProgramUnderTest.h"
#include "testsupport/Screenshots.h"
#include "testsupport/Waiting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace cucumbertest {

using namespace std::chrono_literals;

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

using Settings = std::map<std::string, std::string>;

class AutomatedProgram {
public:
    // settings: extra user defaults (key, XML text); arguments after "--window";
    // wrapper: a command the program runs under (strace ...).
    explicit AutomatedProgram(Settings settings = {}, std::vector<std::string> arguments = {"console"},
                              std::vector<std::string> wrapper = {})
        : cucumberPort(testsupport::freeLoopbackPort()), consolePort(testsupport::freeLoopbackPort())
    {
        settings.emplace("cucumberPort", std::to_string(cucumberPort));
        settings.emplace("consolePort", std::to_string(consolePort));
        writeSettings(settings);
        std::vector<std::string> argv = {program(), "--window", "--resources",
                                         std::string(KV_SOURCE_ROOT) + "/resources"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        testsupport::ProgramOptions options;
        options.environment = {"XDG_DATA_HOME=" + _home.path(), "XDG_STATE_HOME=" + _state.path(),
                               "SDL_AUDIODRIVER=dummy", "DISPLAY=" + _x.display()};
        options.wrapper = std::move(wrapper);
        _program = std::make_unique<testsupport::ProgramUnderTest>(argv, options);
    }
    ~AutomatedProgram() { stop(); }
    AutomatedProgram(const AutomatedProgram&) = delete;
    AutomatedProgram& operator=(const AutomatedProgram&) = delete;

    bool display() const { return !_x.display().empty(); }
    const std::string& displayError() const { return _x.error(); }
    bool started() const { return _program->started(); }
    const std::string& startError() const { return _program->error(); }
    bool portAnswers(std::chrono::seconds limit = 180s) const
    {
        return testsupport::waitFor([&] { return !testsupport::tcpListeners(cucumberPort).empty(); }, limit);
    }
    // Whether the program's window showed its first frame (the window maps before it, blank), at most
    // `limit`, giving up at once when the program ends. Otherwise it says what was awaited and what the
    // display held.
    ::testing::AssertionResult windowShows(std::chrono::seconds limit = 180s)
    {
        const std::string on = "DISPLAY=" + _x.display() + " ";
        bool ended = false;
        std::string window, brightness;
        const bool done = testsupport::waitFor(
            [&] {
                std::string out;
                testsupport::runCommand(on + "xdotool search --onlyvisible --name '^Kestrevale$' 2>/dev/null", &out);
                window = out.substr(0, out.find('\n'));
                ended = window.empty() && !_program->running();
                if (window.empty())
                    return ended;
                testsupport::runCommand(on + "" + testsupport::kImport + " -window " + window +
                                            " -format '%[fx:mean]' info: 2>/dev/null",
                                        &brightness);
                return std::atof(brightness.c_str()) > 0.02;
            },
            limit);
        if (done && !ended)
            return ::testing::AssertionSuccess();
        std::string windows;
        testsupport::runCommand(on + "xdotool search --name '' getwindowname %@ 2>&1", &windows);
        auto failure = ::testing::AssertionFailure() << "no drawn window named \"Kestrevale\" on " << _x.display();
        if (ended)
            failure << ": the program ended with " << _program->waitUpTo(0s);
        else
            failure << " within " << limit.count() << " s (window \"" << window << "\", mean brightness \""
                    << brightness << "\")";
        return failure << "; the display's named windows:\n" << windows;
    }
    // The program's exit code after SIGTERM; -1 when it had to be killed or crashed.
    int stop() { return _program->stop(); }
    // The log file: the program writes it out as it ends.
    std::string log() const { return testsupport::programLog(_state.path()); }
    std::string settingsFile() const { return _home.path() + "/Vornhale/kestrevale/UserDefault.xml"; }
    // xmllint's text for an XPath over the settings file.
    std::string setting(const std::string& xpath) const
    {
        std::string out;
        testsupport::runCommand("xmllint --xpath " + quoted(xpath) + " " + settingsFile(), &out);
        return out.substr(0, out.find('\n'));
    }
    // Runs the runner on feature files, with the repo's steps folder; its exit code.
    int cucumber(const std::string& features, std::string& output, int limitSeconds = 1500) const
    {
        const std::string folder = KV_FEATURES_DIR;
        return testsupport::runCommand("cd " + quoted(folder) + " && KV_CUCUMBER_PORT=" + std::to_string(cucumberPort) +
                                           " timeout " + std::to_string(limitSeconds) +
                                           " cucumber --strict --no-color -r " + quoted(folder) + " " + features +
                                           " 2>&1",
                                       &output);
    }

    const int cucumberPort;
    const int consolePort;

private:
    std::string program() const { return std::string(KV_BINARY_ROOT) + "/bin/kestrevale"; }
    void writeSettings(const std::map<std::string, std::string>& settings)
    {
        std::filesystem::create_directories(_home.path() + "/Vornhale/kestrevale");
        std::string xml = "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n";
        for (const auto& [key, value] : settings)
            xml += "    <" + key + ">" + value + "</" + key + ">\n";
        testsupport::writeFile(settingsFile(), xml + "</userDefaultRoot>\n");
    }

    testsupport::TempDir _home;
    testsupport::TempDir _state;
    testsupport::PrivateXServer _x{"1280x800x24"};
    std::unique_ptr<testsupport::ProgramUnderTest> _program;
};

} // namespace cucumbertest
