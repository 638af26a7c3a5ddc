// The save folder's name comes from the program's file name, also when the
// kernel reports the running binary as replaced. A restore of a folder that
// holds far more than the program ever writes keeps to its bound, with the
// program's own files read first and whole.
#include "gxplatform/SaveComponentLinux.h"

#include "TestSupport.h"

#include "gx/GXUserDefault.h"
#include "gx/GXWrittenFiles.h"

#include "testsupport/Files.h"
#include "testsupport/LongRuns.h"
#include "testsupport/Memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

TEST(SaveComponentLinux, TheFolderIsNamedAfterTheProgramEvenOnceItsBinaryWasReplaced)
{
    const struct {
        const char* exe;
        const char* name;
    } cases[] = {
        {"/usr/games/kestrevale", "kestrevale"},
        {"/work/build/bin/kestrevale (deleted)", "kestrevale"},
        {"/opt/kv/kestrevale.bin", "kestrevale"},
        {"/opt/kv/kestrevale.bin (deleted)", "kestrevale"},
        {"kestrevale", "kestrevale"},
        {"/opt/kv/.hidden", ".hidden"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gx::SaveComponentLinux::programName(c.exe), c.name) << c.exe;
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file of that size that takes no room on disk.
void writeSparse(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, size), 0) << path;
    ::close(fd);
}

std::size_t filesUnder(const std::string& folder)
{
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// Forty files just under the per-file bound in a three-level tree and
// 100,000 small ones beside the program's files (what the console's
// "upload" can leave there; 10,000, five times the bound on files, but at
// full length): the restore holds no more than its bound, in memory as in
// its table, every file of the program comes back whole, the rest stays on
// disk unread and one warning says so.
TEST(SaveComponentLinux, AFullFolderIsRestoredWithinItsBoundAndTheProgramsOwnFilesFirst)
{
    testsupport::TempDir dir;
    const std::string base = dir.path() + "/";
    const std::map<std::string, std::string> own = {
        {gx::GXUserDefault::kFileName, "<userDefaultRoot><volume>7</volume></userDefaultRoot>"},
        {"SavedGame.pbbin", std::string(300 * 1024, 'g')},
        {"AuthTokens", "refresh=R"},
        {"kv-solo-2Players.leaderboard", "high scores"},
        {"DoneAchievementIDs.protobin", "achievements"},
    };
    std::vector<gx::WrittenFiles::File> registered;
    for (const auto& [name, text] : own) {
        write(base + name, text);
        if (name != gx::GXUserDefault::kFileName)
            registered.push_back({name, 1024 * 1024});
    }
    gx::WrittenFiles::registerFiles("SaveComponentTest", registered);
    const off_t justUnder = 64 * 1024 * 1024 - 1;
    std::string folder = base;
    for (int level = 0; level < 4; ++level, folder += "level" + std::to_string(level) + "/") {
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 10; ++i)
            writeSparse(folder + "big" + std::to_string(i) + ".bin", justUnder);
    }
    const int smallFiles = testsupport::fullLength() ? 100000 : 10000;
    for (int i = 0; i < smallFiles; ++i)
        write(base + "upload" + std::to_string(i) + ".txt", "uploaded " + std::to_string(i));
    const std::size_t onDisk = filesUnder(base);
    ASSERT_EQ(onDisk, own.size() + 40 + smallFiles);

    gx::SaveComponentLinux component;
    gx::VirtualFileTable files;
    gxtest::LogCapture logs;
    testsupport::resetResidentPeak();
    const std::size_t before = testsupport::residentPeakBytes();
    EXPECT_TRUE(component.restoreAll(files, base));
    const std::size_t grown = testsupport::residentPeakBytes() - before;
    gx::WrittenFiles::registerFiles("SaveComponentTest", {});

    std::size_t held = 0;
    for (const auto& entry : files)
        held += entry.second.data.size();
    EXPECT_LE(files.size(), gx::SaveComponentLinux::kMaxRestoredFiles);
    EXPECT_LE(held, gx::SaveComponentLinux::kMaxRestoredTotalBytes);
    EXPECT_LT(grown, gx::SaveComponentLinux::kMaxRestoredTotalBytes + 16u * 1024 * 1024)
        << "the restore's peak grew by " << grown << " bytes";
    for (const auto& [name, text] : own) {
        auto found = files.find(base + name);
        ASSERT_NE(found, files.end()) << name;
        EXPECT_EQ(std::string(found->second.data.begin(), found->second.data.end()), text) << name;
    }
    EXPECT_EQ(filesUnder(base), onDisk) << "what was left out stays on disk";
    EXPECT_EQ(logs.count("SaveComponent::restoreAll leaves " + std::to_string(onDisk - files.size()) + " files"), 1);
    EXPECT_EQ(logs.count("SaveComponent::restoreFile leaves out"), 0) << "one line, not one per file";
}

// Each of the program's files is read up to the most its writer writes of
// it: one of exactly that size comes back whole and stays where it is; one a
// byte larger is no file the program wrote, kept aside as a damaged one is
// (unread, with a warning) and left out, and the copy is not read either.
// The settings' own bound holds too.
TEST(SaveComponentLinux, EachOwnFileIsRestoredWithinItsBoundAndKeptAsidePastIt)
{
    const std::vector<gx::WrittenFiles::File> kinds = {
        {"Solo_SavedGame.pbbin", 1024 * 1024},
        {"AuthTokens", 64 * 1024},
        {"kv-Solo-2Players.leaderboard", 256 * 1024},
        {"TrackerCache.json", 4 * 1024 * 1024},
    };
    gx::WrittenFiles::registerFiles("SaveComponentTest", kinds);
    std::vector<gx::WrittenFiles::File> own = kinds;
    own.push_back({gx::GXUserDefault::kFileName, gx::GXUserDefault::kMaxFileBytes});
    for (const std::size_t extra : {0, 1}) {
        testsupport::TempDir dir;
        const std::string base = dir.path() + "/";
        for (const auto& kind : own)
            writeSparse(base + kind.name, static_cast<off_t>(kind.maxBytes + extra));
        gx::SaveComponentLinux component;
        gx::VirtualFileTable files;
        gxtest::LogCapture logs;
        EXPECT_TRUE(component.restoreAll(files, base));
        for (const auto& kind : own) {
            SCOPED_TRACE(kind.name + (extra ? " past its bound" : " within its bound"));
            const std::string path = base + kind.name, aside = path + ".unreadable";
            const auto found = files.find(path);
            EXPECT_EQ(found != files.end(), extra == 0);
            if (found != files.end()) {
                EXPECT_EQ(found->second.data.size(), kind.maxBytes);
            }
            EXPECT_EQ(std::filesystem::exists(path), extra == 0);
            std::error_code ec;
            EXPECT_EQ(std::filesystem::file_size(aside, ec), extra ? kind.maxBytes + 1 : std::uintmax_t(-1));
            EXPECT_EQ(logs.count("SaveComponent::restoreAll keeps " + path + " aside as " + aside), extra ? 1 : 0);
            EXPECT_EQ(files.count(aside), 0u) << "a copy kept aside is never read";
        }
        EXPECT_EQ(logs.count("SaveComponent::restoreAll leaves"), 0) << "nothing but the program's files is there";
    }
    gx::WrittenFiles::registerFiles("SaveComponentTest", {});
}

} // namespace
