// Durable file replacement and the clean-up of what interrupted writers
// left: exact names only, and only those of processes that no longer run.
#include "VRN/DurableFiles.h"

#include <testsupport/Files.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VRN;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The pid of a child that has exited and been reaped: no process runs under it.
std::string deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::to_string(pid);
}

} // namespace

TEST(DurableFilesTest, ReplacesTheFileAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string path = dir.file("SavedGame.pbbin");
    writeFile(path, "old");
    std::string error;
    ASSERT_TRUE(writeFileDurably(path, "new bytes", 9, &error)) << error;
    EXPECT_EQ(readFile(path), "new bytes");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp" + std::to_string(::getpid())));
    // A folder that does not exist: a clear error, nothing written.
    EXPECT_FALSE(writeFileDurably(dir.file("missing/x.bin"), "x", 1, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST(DurableFilesTest, StaleTemporaryNames)
{
    const std::string dead = deadPid(), self = std::to_string(::getpid());
    const struct {
        std::string name;
        bool stale;
    } cases[] = {
        {"SavedGame.pbbin.tmp" + dead, true},
        {"UserDefault.xml.tmp" + dead, true},
        {"SavedGame.pbbin.tmp" + self, false},       // this process writes it
        {"SavedGame.pbbin.tmp1", false},             // init runs
        {"SavedGame.pbbin.tmp", false},              // no pid
        {".tmp" + dead, false},                      // no name
        {"SavedGame.pbbin.tmp" + dead + "x", false}, // not digits only
        {"SavedGame.pbbin.tmp-" + dead, false},
        {"SavedGame.pbbin.tmp0", false},
        {"SavedGame.pbbin.tmp99999999999", false}, // no pid is that large
        {"notes.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isStaleTemporary(c.name), c.stale) << c.name;
}

TEST(DurableFilesTest, RemovesOnlyThePathsOwnStaleTemporaries)
{
    TempDir dir;
    const std::string path = dir.file("SavedGame.pbbin");
    const std::string dead = deadPid(), self = std::to_string(::getpid());
    writeFile(path, "save");
    const std::string gone[] = {path + ".tmp" + dead, path + ".tmp" + deadPid()};
    const std::string kept[] = {path + ".tmp" + self, path + ".tmp", path + ".tmp" + dead + ".bak",
                                dir.file("Other.pbbin.tmp" + dead), dir.file("xSavedGame.pbbin.tmp" + dead)};
    for (const auto& f : gone)
        writeFile(f, "half");
    for (const auto& f : kept)
        writeFile(f, "keep");
    EXPECT_EQ(removeStaleTemporariesOf(path), 2u);
    for (const auto& f : gone)
        EXPECT_FALSE(std::filesystem::exists(f)) << f;
    for (const auto& f : kept)
        EXPECT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_EQ(readFile(path), "save");
    EXPECT_EQ(removeStaleTemporariesOf(dir.file("none/SavedGame.pbbin")), 0u);
}

TEST(DurableFilesTest, PrivateFilesAreForTheOwnerOnlyFromTheFirstByte)
{
    TempDir dir;
    const std::string path = dir.file("tokens");
    // A world-readable leftover temporary and an old file must not lend their mode.
    const std::string leftover = path + ".tmp" + std::to_string(::getpid());
    writeFile(leftover, "stale");
    ::chmod(leftover.c_str(), 0644);
    writeFile(path, "old");
    ::chmod(path.c_str(), 0644);
    std::string error;
    ASSERT_TRUE(writePrivateFileDurably(path, "secret", 6, &error)) << error;
    EXPECT_EQ(readFile(path), "secret");
    const auto perms = std::filesystem::status(path).permissions();
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, perms);
}
