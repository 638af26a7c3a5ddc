// The tracker cache file: restored from and flushed to "TrackerCache.json" of
// the writable folder, checked with jq; bad files are logged, never thrown.
#include "gxmanagers/TrackerCacheFileManager.h"

#include "ManagerTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/Processes.h"

#include <filesystem>

namespace {

using managertest::WritableFolderTest;

class TrackerCacheTest : public WritableFolderTest {
protected:
    std::string path() { return gx::GXFileUtils::sharedFileUtils()->getWritablePath() + "TrackerCache.json"; }
};

TEST_F(TrackerCacheTest, FirstRunRestoresNothingAndLogsNothing)
{
    testsupport::LogCapture log;
    gx::extension::TrackerCacheFileManagerVFS cache;
    cache.setFilePath(path());
    EXPECT_TRUE(cache.getCache().empty());
    EXPECT_FALSE(log.has("TrackerCacheFileManagerVFS"));
}

TEST_F(TrackerCacheTest, FlushedTreeIsJsonAndReadsBackEqual)
{
    boost::property_tree::ptree written;
    {
        gx::extension::TrackerCacheFileManagerVFS cache;
        cache.setFilePath(path());
        cache.getCache().put("lifetime.play_time", "3600");
        cache.getCache().put("lifetime.games", "12");
        cache.getCache().put("ab_group", "2");
        cache.getCache().put("match.\"quoted\" name", "a \"b\" \\ c");
        written = cache.getCache();
        cache.flush();
    }
    std::string out;
    ASSERT_EQ(testsupport::runCommand("jq -r '.lifetime.games' " + saveFolder() + "TrackerCache.json", &out), 0);
    EXPECT_EQ(out, "12\n");
    restart();
    gx::extension::TrackerCacheFileManagerVFS again;
    again.setFilePath(path());
    EXPECT_EQ(again.getCache(), written);
}

// A damaged file is logged, leaves the cache as it was and is kept aside,
// so that the next start finds none; the next flush writes a good one. The
// restore runs in a child: a file that crashed it fails the case.
TEST_F(TrackerCacheTest, ADamagedFileIsLoggedKeptAsideAndLeavesTheCache)
{
    const std::string damaged[] = {
        "{ \"a\": ",
        std::string(100000, '[') + std::string(100000, ']'),
        std::string(1000000, '['),
    };
    std::filesystem::create_directories(saveFolder());
    for (const std::string& bytes : damaged) {
        testsupport::writeFile(saveFolder() + "TrackerCache.json", bytes);
        std::filesystem::remove(saveFolder() + "TrackerCache.json.unreadable");
        restart();
        const int status = testsupport::runInChild([&] {
            testsupport::LogCapture log;
            gx::extension::TrackerCacheFileManagerVFS cache;
            cache.getCache().put("kept", "1");
            cache.setFilePath(path());
            const bool logged = log.has("TrackerCacheFileManagerVFS::restore - unable to load file " + path()) &&
                                log.has("TrackerCacheFileManagerVFS::restore - damaged " + path() + " kept as " +
                                        path() + ".unreadable");
            const bool kept = cache.getCache().size() == 1 && cache.getCache().get<std::string>("kept") == "1";
            cache.flush();
            return logged && kept ? 0 : 1;
        });
        ASSERT_EQ(status, 0) << bytes.substr(0, 20) << " (" << bytes.size() << " bytes)";
        EXPECT_EQ(testsupport::readFile(saveFolder() + "TrackerCache.json.unreadable"), bytes);
        std::string out;
        ASSERT_EQ(testsupport::runCommand("jq -r '.kept' " + saveFolder() + "TrackerCache.json", &out), 0);
        EXPECT_EQ(out, "1\n");
    }
}

} // namespace
