// The tracker cache file: restored from and flushed to "TrackerCache.json" of
// the writable folder, checked with jq; bad files are logged, never thrown.
#include "gxmanagers/TrackerCacheFileManager.h"

#include "ManagerTestSupport.h"
#include "testsupport/LogCapture.h"
#include "testsupport/Processes.h"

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

TEST_F(TrackerCacheTest, MalformedFileIsLoggedAndLeavesTheCache)
{
    std::filesystem::create_directories(saveFolder());
    testsupport::writeFile(saveFolder() + "TrackerCache.json", "{ \"a\": ");
    restart();
    testsupport::LogCapture log;
    gx::extension::TrackerCacheFileManagerVFS cache;
    cache.getCache().put("kept", "1");
    cache.setFilePath(path());
    EXPECT_TRUE(log.has("TrackerCacheFileManagerVFS::restore - unable to load file " + path()));
    EXPECT_EQ(cache.getCache().get<std::string>("kept"), "1");
}

} // namespace
