// Durable file replacement and the clean-up of what interrupted writers
// left: exact names only, and only those of processes that no longer run.
#include "VRN/DurableFiles.h"

#include <testsupport/Files.h>
#include <testsupport/LogCapture.h>
#include <testsupport/Processes.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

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
    // Something of the temporary's name already there, world-readable (a
    // leftover of a process that had this pid), or a link planted to catch
    // the secret: neither lends its mode or its target.
    const struct {
        const char* what;
        bool link;
    } cases[] = {{"leftover file", false}, {"planted link", true}};
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("tokens");
        const std::string leftover = path + ".tmp" + std::to_string(::getpid());
        const std::string victim = dir.file("victim");
        writeFile(victim, "victim");
        ::chmod(victim.c_str(), 0644);
        if (c.link)
            std::filesystem::create_symlink(victim, leftover);
        else
            writeFile(leftover, "stale");
        ::chmod(leftover.c_str(), 0644);
        writeFile(path, "old");
        ::chmod(path.c_str(), 0644);
        std::string error;
        ASSERT_TRUE(writePrivateFileDurably(path, "secret", 6, &error)) << c.what << ": " << error;
        EXPECT_EQ(readFile(path), "secret") << c.what;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << c.what;
        EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                  std::filesystem::status(path).permissions())
            << c.what;
        EXPECT_EQ(readFile(victim), "victim") << c.what;
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(leftover))) << c.what;
    }
}

// A real kill -9 while the secret is half written: what the writer left is
// owner-only from its first byte, and the next write of the file removes it.
TEST(DurableFilesTest, AWriterKilledMidWriteLeavesAnOwnerOnlyTemporaryTheNextWriteTakesAway)
{
    TempDir dir;
    const std::string path = dir.file("tokens");
    const std::string secret(1 << 20, 's');
    constexpr std::size_t kWrittenBeforeTheKill = 64 * 1024;
    std::string temporary;
    struct stat seen = {};
    const int pid = testsupport::killMidWrite([&] { writePrivateFileDurably(path, secret.data(), secret.size()); },
                                              kWrittenBeforeTheKill,
                                              [&](int child) {
                                                  temporary = path + ".tmp" + std::to_string(child);
                                                  ::stat(temporary.c_str(), &seen);
                                              });
    ASSERT_GT(pid, 0) << "the writer was not caught half-way";
    EXPECT_EQ(seen.st_mode & 07777, 0600u);
    EXPECT_EQ(static_cast<std::size_t>(seen.st_size), kWrittenBeforeTheKill);
    ASSERT_TRUE(std::filesystem::exists(temporary));
    EXPECT_FALSE(std::filesystem::exists(path));

    std::string error;
    ASSERT_TRUE(writeFileDurably(path, "next", 4, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(readFile(path), "next");
}

TEST(DurableFilesTest, UnreadableFilesAreKeptAsideUnderAFreeName)
{
    TempDir dir;
    const std::string path = dir.file("kv-Solo-2Players.leaderboard");
    const struct {
        std::string taken;
        std::string expected;
    } cases[] = {
        {"", path + ".unreadable"},
        {path + ".unreadable", path + ".unreadable-2"},
        {path + ".unreadable-2", path + ".unreadable-3"},
    };
    for (const auto& c : cases) {
        if (!c.taken.empty()) {
            ASSERT_EQ(readFile(c.taken), "damaged " + c.taken);
        }
        writeFile(path, "damaged " + c.expected);
        std::string error;
        EXPECT_EQ(keepUnreadableAside(path, &error), c.expected) << error;
        EXPECT_EQ(readFile(c.expected), "damaged " + c.expected);
        EXPECT_FALSE(std::filesystem::exists(path));
        // Each copy's name tells the file it was kept from.
        const std::string copy = std::filesystem::path(c.expected).filename().string();
        EXPECT_EQ(keptAsideFrom(copy), "kv-Solo-2Players.leaderboard") << copy;
    }
    std::string error;
    EXPECT_EQ(keepUnreadableAside(dir.file("missing"), &error), "");
    EXPECT_NE(error.find("cannot keep"), std::string::npos) << error;
}

// Only the names keepUnreadableAside gives are copies kept aside.
TEST(DurableFilesTest, NamesThatAreNoCopyKeptAsideTellNoFile)
{
    const struct {
        const char* name;
        const char* from;
    } cases[] = {
        {"AuthTokens.unreadable", "AuthTokens"},
        {"UserDefault.xml.unreadable-1000", "UserDefault.xml"},
        {"a.unreadable.unreadable", "a.unreadable"},
        {"AuthTokens", ""},
        {".unreadable", ""},
        {"AuthTokens.unreadable-1", ""},
        {"AuthTokens.unreadable-02", ""},
        {"AuthTokens.unreadable-1001", ""},
        {"AuthTokens.unreadable-", ""},
        {"AuthTokens.unreadable-2x", ""},
        {"AuthTokens.unreadablex", ""},
        {"sub/AuthTokens.unreadable", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keptAsideFrom(c.name), c.from) << c.name;
}

// Whatever takes the name of a file of the save folder is looked at without
// being followed, waited on or read without end (each read runs in a child
// that must be done within seconds): only a regular file within the bound,
// this user's and closed to others when asked, is read.
TEST(DurableFilesTest, OnlyABoundedRegularFileIsRead)
{
    TempDir dir;
    const std::string good = dir.file("good"), open = dir.file("open");
    writeFile(good, "a=1\n");
    ::chmod(good.c_str(), 0600);
    writeFile(open, "a=1\n");
    ::chmod(open.c_str(), 0644);
    struct Case {
        std::string name, path;
        OwnFileRead expected;
    };
    std::vector<Case> cases = {{"/dev/zero itself", "/dev/zero", OwnFileRead::NotRegular},
                               {"nothing", dir.file("missing"), OwnFileRead::Missing},
                               {"nothing in a missing folder", dir.file("missing/x"), OwnFileRead::Missing},
                               {"an owner-only file", good, OwnFileRead::Read},
                               {"a file others may read", open, OwnFileRead::NotOwnerOnly}};
    for (const auto& thing : testsupport::thingsInPlaceOfAFile()) {
        const std::string path = dir.file(std::to_string(cases.size()));
        ASSERT_TRUE(thing.make(path)) << thing.name;
        const bool huge = thing.name == "a 100 MB file"; // a link is refused before its size is seen
        cases.push_back({thing.name, path, huge ? OwnFileRead::TooLarge : OwnFileRead::NotRegular});
    }
    for (const Case& c : cases) {
        const int result = testsupport::runInChild(
            [&] {
                std::string bytes, why;
                const OwnFileRead read = readOwnFile(c.path, 64 * 1024, true, bytes, &why);
                const bool whole = read == OwnFileRead::Read ? bytes == "a=1\n" : bytes.empty();
                const bool said = (read == OwnFileRead::Read || read == OwnFileRead::Missing) == why.empty();
                return whole && said ? static_cast<int>(read) : 50;
            },
            std::chrono::seconds(10));
        EXPECT_EQ(result, static_cast<int>(c.expected)) << c.name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(open.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a secret open to others is closed to them";
    std::string bytes;
    EXPECT_EQ(readOwnFile(open, 64 * 1024, false, bytes), OwnFileRead::Read) << "no owner check asked";
    EXPECT_EQ(readOwnFile(good, 3, false, bytes), OwnFileRead::TooLarge);
    EXPECT_TRUE(bytes.empty());
}

// A reader that takes anything else for no file keeps it aside, the link
// itself rather than what it leads to, and says so in the log.
TEST(DurableFilesTest, WhatIsNotAFileToReadIsKeptAsideWithAWarning)
{
    for (const auto& thing : testsupport::thingsInPlaceOfAFile()) {
        TempDir dir;
        const std::string path = dir.file("AuthTokens");
        ASSERT_TRUE(thing.make(path)) << thing.name;
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        testsupport::LogCapture log;
        std::string bytes;
        EXPECT_FALSE(readOwnFileOrKeepAside(path, 64 * 1024, true, bytes, "TokenReader")) << thing.name;
        struct stat aside {};
        ASSERT_EQ(::lstat((path + ".unreadable").c_str(), &aside), 0) << thing.name;
        EXPECT_EQ(aside.st_mode & S_IFMT, before.st_mode & S_IFMT) << thing.name;
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), std::filesystem::file_type::not_found) << thing.name;
        EXPECT_TRUE(log.has("TokenReader - " + path + " is ")) << thing.name;
    }
    TempDir dir;
    std::string bytes;
    EXPECT_FALSE(readOwnFileOrKeepAside(dir.file("missing"), 10, true, bytes, "TokenReader"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.unreadable")));
}
