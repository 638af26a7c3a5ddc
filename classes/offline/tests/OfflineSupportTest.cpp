// The one way the offline screens open web addresses: https only, through
// the desktop's opener with the address as its one argument.
#include "kvoffline/MainScreen.h"
#include "kvoffline/OfflineSupport.h"

#include "testsupport/Files.h"
#include "testsupport/Waiting.h"

#include <VRN/SystemUtils.h>
#include <VRN/URL.h>

#include "gx/GXThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

// An opener that writes its arguments, one a line, to a file.
class RecordingOpener {
public:
    RecordingOpener()
    {
        testsupport::writeFile(_dir.file("opener"), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" +
                                                        _dir.file("calls") + "'\n");
        std::filesystem::permissions(_dir.file("opener"), std::filesystem::perms::owner_all);
        VRN::setBrowserCommand(_dir.file("opener"));
    }
    ~RecordingOpener() { VRN::setBrowserCommand("xdg-open"); }
    std::string calls() const
    {
        std::error_code error;
        return std::filesystem::exists(_dir.file("calls"), error) ? testsupport::readFile(_dir.file("calls")) : "";
    }

private:
    testsupport::TempDir _dir;
};

TEST(OpenSecureLink, OnlyHttpsAddressesReachTheOpenerAsOneArgument)
{
    RecordingOpener opener;
    struct Case {
        std::string address;
        bool opened;
    };
    const Case cases[] = {
        {"http://example.org/page", false},          {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
        {"ftp://example.org/file", false},           {"not an address", false},     {"https://", false},
        {"https://example.org/a b;$(touch x)", true}};
    for (const Case& c : cases)
        EXPECT_EQ(kvapp::openSecureLink(c.address), c.opened) << c.address;
    ASSERT_TRUE(testsupport::waitFor([&] { return !opener.calls().empty(); }, 60s));
    // The whole address, shell characters included, is one argument of one call.
    EXPECT_EQ(opener.calls(), "https://example.org/a b;$(touch x)\n");
}

// The failure is handed to the main thread; the test's dispatcher records the hand-over.
TEST(OpenSecureLink, AFailingOpenerIsReportedOnTheMainThreadAndAWorkingOneIsNot)
{
    testsupport::TempDir dir;
    std::atomic<int> handedOver{0};
    std::atomic<int> failures{0};
    gx::setMainThreadDispatcher([&](std::function<void()> work) {
        ++handedOver;
        work();
    });
    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "working opener" : "failing opener");
        testsupport::writeFile(dir.file("opener"), works ? "#!/bin/sh\nexit 0\n" : "#!/bin/sh\nexit 4\n");
        std::filesystem::permissions(dir.file("opener"), std::filesystem::perms::owner_all);
        VRN::setBrowserCommand(dir.file("opener"));
        std::atomic<bool> verdict{false};
        VRN::URL probe;
        probe.parse("https://example.org/probe");
        ASSERT_TRUE(kvapp::openSecureLink("https://example.org/video", [&] { ++failures; }));
        // A second opening waits behind the first: its verdict says the first is in.
        VRN::openURL(probe, [&](bool) { verdict = true; });
        ASSERT_TRUE(testsupport::waitFor([&] { return verdict.load(); }, 60s)) << "no verdict of the opener";
        EXPECT_EQ(failures.load(), works ? 0 : 1);
        EXPECT_EQ(handedOver.load(), failures.load()) << "reported through the main thread";
    }
    gx::setMainThreadDispatcher(nullptr);
    VRN::setBrowserCommand("xdg-open");
}

TEST(OpenSecureLink, TheTutorialVideoIsAnHttpsEmbedAddressWithItsFixedQuery)
{
    const std::string host = kvapp::MainScreen::tutorialVideoHost();
    EXPECT_EQ(host, kvapp::MainScreen::kTutorialVideoHost) << "without settings, the built-in host";
    const std::string address = kvapp::MainScreen::tutorialVideoAddress(host, "abc-123");
    EXPECT_EQ(address, "https://" + host + "/embed/abc-123?autoplay=1&fs=1&hd=1&fmt=22&cc_load_policy=1&cc=1&rel=0");
    EXPECT_EQ(kvapp::MainScreen::tutorialVideoAddress("127.0.0.1:9", "a").rfind("https://127.0.0.1:9/embed/a?", 0), 0u);
    // An id cannot leave the path.
    const std::string hostile = kvapp::MainScreen::tutorialVideoAddress(host, "x/../../evil?a=b#c");
    EXPECT_EQ(hostile.find("/../"), std::string::npos) << hostile;
    EXPECT_EQ(hostile.find("#"), std::string::npos) << hostile;
}

} // namespace
