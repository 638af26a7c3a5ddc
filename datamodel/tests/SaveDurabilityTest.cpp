// Saving a game: a save killed at any moment leaves the previous save whole,
// the temporaries of killed savers do not pile up and the next start removes
// them; the save is on disk (file and folder flushed) before and after the
// rename, as strace sees it.
#include "kvdm/Game.h"
#include "kvdm/SingleDeviceGameEngine.h"
#include "testsupport/RandomPlayDriver.h"

#include <testsupport/Files.h>
#include <testsupport/Processes.h>
#include <testsupport/Waiting.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "gameObjects.pb.h"

using namespace kvdm;
using namespace std::chrono_literals;
using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// A started four-player game, saved to path again and again; ready is
// created once the first save is done. Runs in a forked child until killed.
int saveAgainAndAgain(const std::string& path, const std::string& ready)
{
    RandomPlayOptions o;
    o.players = 4;
    auto game = Game::create();
    game->setEngine(std::make_shared<SingleDeviceGameEngine>(game));
    game->setup(RandomPlayDriver::makeOptions(o));
    game->start();
    for (int n = 0;; ++n) {
        game->saveToFile(path);
        if (n == 0)
            writeFile(ready, "");
    }
}

std::vector<std::string> temporariesOf(const std::string& path)
{
    std::vector<std::string> found;
    const std::string prefix = fs::path(path).filename().string() + ".tmp";
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(e.path().filename().string());
    return found;
}

bool isWholeSave(const std::string& bytes, int players = 4)
{
    pb::Game saved;
    return saved.ParseFromString(bytes) && saved.has_game_state() && saved.has_game_options() &&
           saved.game_state().players_size() == players;
}

// Starts a saver in a forked child, waits for its first save, lets it go on
// for the given time and kills it; its pid, or -1 when it never saved.
pid_t saveThenKill(const std::string& path, const std::string& ready, std::chrono::microseconds after)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            saveAgainAndAgain(path, ready);
        } catch (...) {}
        ::_exit(98);
    }
    if (pid < 0)
        return -1;
    const bool started = waitFor([&] { return fs::exists(ready); }, 60s);
    std::this_thread::sleep_for(after);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return started && WIFSIGNALED(status) ? pid : -1;
}

} // namespace

TEST(SaveDurabilityTest, SavesKilledAtRandomMomentsLeaveThePreviousSaveWhole)
{
    TempDir dir;
    const std::string path = dir.file("SavedGame.pbbin");
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ASSERT_GT(saveThenKill(path, dir.file("first"), 0us), 0);
    ASSERT_TRUE(isWholeSave(readFile(path)));
    // A temporary of a process that runs (this one) is never touched.
    const std::string live = path + ".tmp" + std::to_string(::getpid());
    writeFile(live, "being written");

    std::vector<pid_t> killed;
    int caughtMidWrite = 0;
    for (int round = 0; round < 20; ++round) {
        // Somewhere in the saves after the first: before, during or after a write.
        const auto after = std::chrono::microseconds(random() % 20000);
        const pid_t pid = saveThenKill(path, dir.file("ready" + std::to_string(round)), after);
        ASSERT_GT(pid, 0) << "round " << round;
        killed.push_back(pid);
        ASSERT_TRUE(isWholeSave(readFile(path))) << "round " << round;
        caughtMidWrite += fs::exists(path + ".tmp" + std::to_string(pid)) ? 1 : 0;
        // Each saver removed what the ones before it left.
        EXPECT_LE(temporariesOf(path).size(), 2u) << "round " << round;
    }
    std::cout << caughtMidWrite << " of 20 savers killed in the middle of a write\n";

    // The next start: whatever the killed savers left goes, the rest stays.
    writeFile(path + ".tmp" + std::to_string(killed.front()), "half a save");
    writeFile(path + ".tmpx" + std::to_string(killed.front()), "not ours");
    ASSERT_EQ(runInChild(
                  [&] {
                      auto game = Game::loadFromFile(path);
                      return game && game->hasEngine() ? 0 : 1;
                  },
                  60s),
              0);
    auto left = temporariesOf(path);
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected = {"SavedGame.pbbin.tmp" + std::to_string(::getpid()),
                                               "SavedGame.pbbin.tmpx" + std::to_string(killed.front())};
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readFile(live), "being written");
}

TEST(SaveDurabilityTest, SaveIsFlushedWithItsFolderBeforeAndAfterTheRename)
{
#if defined(KV_KVPLAY)
    if (!haveCommand("strace"))
        GTEST_SKIP() << "strace is not installed";
    TempDir dir;
    const std::string path = dir.file("SavedGame.pbbin"), trace = dir.file("trace");
    runTool("strace -f -qq -o " + trace + " -e trace=openat,fsync,rename,renameat,renameat2,close " + KV_KVPLAY +
            " --players 2 --seed 3 --save " + path + " --save-at-turn 2 --stop-after-save --quiet");
    ASSERT_TRUE(isWholeSave(readFile(path), 2));
    // The descriptors of the temporary file and of the folder, and what was done with them, in order.
    std::istringstream lines(readFile(trace));
    std::string line, steps, fileFd, folderFd;
    auto fdOf = [](const std::string& l) { return l.substr(l.rfind("= ") + 2); };
    while (std::getline(lines, line)) {
        if (line.find("openat(") != std::string::npos && line.find("SavedGame.pbbin.tmp") != std::string::npos) {
            fileFd = fdOf(line);
            folderFd = folderFd == fileFd ? "" : folderFd; // descriptors are reused
            steps += "open-file ";
        } else if (line.find("openat(") != std::string::npos && line.find("O_DIRECTORY") != std::string::npos &&
                   line.find("\"" + dir.path()) != std::string::npos) {
            folderFd = fdOf(line);
            fileFd = fileFd == folderFd ? "" : fileFd;
        } else if (line.find("fsync(" + fileFd + ")") != std::string::npos && !fileFd.empty()) {
            steps += "sync-file ";
        } else if (line.find("fsync(" + folderFd + ")") != std::string::npos && !folderFd.empty()) {
            steps += "sync-folder ";
        } else if (line.find("rename") != std::string::npos && line.find("SavedGame.pbbin.tmp") != std::string::npos) {
            steps += "rename ";
        }
    }
    EXPECT_EQ(steps, "open-file sync-file sync-folder rename sync-folder ") << readFile(trace).substr(0, 4000);
#else
    GTEST_SKIP() << "kvplay not built";
#endif
}
