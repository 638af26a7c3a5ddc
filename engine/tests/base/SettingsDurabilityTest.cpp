#include "TestSupport.h"

#include "testsupport/Waiting.h"

#include <tinyxml2.h>

#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace gx;
namespace fs = std::filesystem;

// The settings file written again and again and killed at random moments
// stays whole; the next start removes what the killed writers left, in the
// save folder and its subfolders, and nothing else.
namespace {
class SettingsDurabilityTest : public gxtest::EngineTest {
protected:
    // A forked child storing a setting and flushing it to disk again and
    // again, killed after its first flush and the given time; its pid, or -1.
    pid_t storeThenKill(const std::string& ready, std::chrono::microseconds after)
    {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int n = 0;; ++n) {
                GXUserDefault::sharedUserDefault()->setIntegerForKey("round", n);
                GXUserDefault::sharedUserDefault()->forceFlush();
                if (n == 0)
                    gxtest::writeFile(ready, "");
            }
        }
        if (pid < 0)
            return -1;
        const bool started = testsupport::waitFor([&] { return fs::exists(ready); }, std::chrono::seconds(60));
        std::this_thread::sleep_for(after);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return started && WIFSIGNALED(status) ? pid : -1;
    }
    bool settingsAreWhole()
    {
        tinyxml2::XMLDocument doc;
        return doc.LoadFile((saveFolder() + "UserDefault.xml").c_str()) == tinyxml2::XML_SUCCESS &&
               doc.FirstChildElement("userDefaultRoot") &&
               doc.FirstChildElement("userDefaultRoot")->FirstChildElement("round");
    }
    std::size_t temporaries()
    {
        std::size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(saveFolder()))
            n += e.path().filename().string().find(".tmp") != std::string::npos ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(SettingsDurabilityTest, KilledWritersLeaveWholeSettingsAndTheirLeftoversGoAtTheNextStart)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ASSERT_GT(storeThenKill(m_root + "/first", std::chrono::microseconds(0)), 0);
    std::vector<pid_t> killed;
    for (int round = 0; round < 12; ++round) {
        const pid_t pid =
            storeThenKill(m_root + "/ready" + std::to_string(round), std::chrono::microseconds(random() % 20000));
        ASSERT_GT(pid, 0) << "round " << round;
        killed.push_back(pid);
        ASSERT_TRUE(settingsAreWhole()) << "round " << round;
    }
    // Leftovers of killed writers, beside the settings and deeper down, and
    // names that only look like them.
    const std::string dead = std::to_string(killed.front()), self = std::to_string(::getpid());
    const std::string gone[] = {"UserDefault.xml.tmp" + dead, "sub/SavedGame.pbbin.tmp" + dead};
    const std::string kept[] = {"UserDefault.xml.tmp" + self, "notes.tmp", "UserDefault.xml.tmp" + dead + "a"};
    for (const auto& f : gone)
        gxtest::writeFile(saveFolder() + f, "half");
    for (const auto& f : kept)
        gxtest::writeFile(saveFolder() + f, "keep");

    restartEngine();
    ASSERT_NE(GXUserDefault::sharedUserDefault(), nullptr);
    EXPECT_GE(GXUserDefault::sharedUserDefault()->getIntegerForKey("round"), 0);
    for (const auto& f : gone)
        EXPECT_FALSE(fs::exists(saveFolder() + f)) << f;
    for (const auto& f : kept)
        EXPECT_EQ(gxtest::readFile(saveFolder() + f), "keep") << f;
    EXPECT_EQ(temporaries(), 3u);
}
