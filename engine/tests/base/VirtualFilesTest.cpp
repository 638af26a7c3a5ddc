#include "TestSupport.h"

#include "gx/GXStream.h"
#include "gx/VirtualFilesManager.h"

#include "testsupport/Files.h"

#include <thread>

#include <sys/stat.h>

using namespace gx;

namespace {
class VirtualFilesTest : public gxtest::EngineTest {
protected:
    VirtualFilesManager& vfs() { return fileUtils()->getVirtualFilesManager(); }
    std::string key(const std::string& name) { return fileUtils()->getWritablePath() + name; }
    std::size_t sizeOf(const std::string& k)
    {
        VirtualDataRange r = vfs()._getData(k);
        return static_cast<std::size_t>(r.end - r.begin);
    }
};
} // namespace

TEST_F(VirtualFilesTest, SaveFolderFollowsXdgDataHome)
{
    EXPECT_EQ(fileUtils()->getWritablePath(), saveFolder());
    EXPECT_TRUE(std::filesystem::is_directory(saveFolder()));
}

TEST_F(VirtualFilesTest, WritingGrowsAndCloseCutsToWrittenSize)
{
    {
        gx::ofstream out("one.bin");
        ASSERT_TRUE(out.is_open());
        out << 'a';
        EXPECT_EQ(sizeOf(key("one.bin")), 8192u);
    }
    EXPECT_EQ(sizeOf(key("one.bin")), 1u); // destructor closed it

    std::string big(20000, 'x');
    gx::ofstream out("big.bin");
    out.write(big.data(), static_cast<std::streamsize>(big.size()));
    EXPECT_EQ(sizeOf(key("big.bin")), 3u * 8192u);
    out.close();
    EXPECT_EQ(sizeOf(key("big.bin")), 20000u);

    gx::ofstream over("big.bin");
    over << "0123456789";
    over.close();
    gx::ifstream in("big.bin");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "0123456789");
}

TEST_F(VirtualFilesTest, ReadingSeeksAndRereads)
{
    gx::ofstream("s.txt") << "hello world";
    gx::ifstream in("s.txt");
    ASSERT_TRUE(in.is_open());
    in.seekg(0, std::ios_base::end);
    EXPECT_EQ(static_cast<long>(in.tellg()), 11);
    in.seekg(0);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "hello");
    gx::ifstream second("s.txt"); // several readers at once
    EXPECT_TRUE(second.is_open());
}

TEST_F(VirtualFilesTest, FailedOpenIsReportedAndWritesGoNowhere)
{
    gxtest::LogCapture logs;
    gx::ifstream missing("absent.txt");
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.fail());
    EXPECT_EQ(logs.count("ifstream::open file " + key("absent.txt") + " not exists"), 1);

    gx::ofstream writer("w.txt");
    ASSERT_TRUE(writer.is_open());
    gx::ofstream second("w.txt");
    EXPECT_FALSE(second.is_open());
    EXPECT_TRUE(second.fail());
    second.clear();
    second << "lost";
    EXPECT_TRUE(second.bad()); // nothing written through an empty buffer
    EXPECT_EQ(logs.count("multiple write don't allowed"), 1);
    gx::ifstream reader("w.txt");
    EXPECT_FALSE(reader.is_open());

    gx::ofstream closed;
    closed << "x";
    EXPECT_TRUE(closed.bad());
}

TEST_F(VirtualFilesTest, KeysOutsideTheSaveFolderAreRefused)
{
    gxtest::LogCapture logs;
    for (const std::string& bad : {std::string("../escape.txt"), std::string("a/../../escape.txt"),
                                   std::string("/tmp/elsewhere.txt"), m_root + "/outside.txt"}) {
        gx::ofstream out(bad);
        EXPECT_FALSE(out.is_open()) << bad;
        out << "data";
        EXPECT_TRUE(out.fail()) << bad;
    }
    EXPECT_TRUE(fileUtils()->flushVFS());
    EXPECT_FALSE(std::filesystem::exists(m_dataHome + "/Vornhale/escape.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/outside.txt"));

    // A table entry planted with a bad key is neither written nor deleted.
    VirtualFileTable table;
    VirtualFile f;
    f.name = "../planted.txt";
    f.data = {'x'};
    f.changed = true;
    table.emplace(f.name, f);
    VirtualFile gone;
    gone.name = m_root + "/victim.txt";
    gone.removed = true;
    table.emplace(gone.name, gone);
    gxtest::writeFile(m_root + "/victim.txt", "alive");
    EXPECT_FALSE(vfs().getSaveComponent()->saveAll(table, ""));
    EXPECT_FALSE(std::filesystem::exists(m_dataHome + "/Vornhale/planted.txt"));
    EXPECT_EQ(gxtest::readFile(m_root + "/victim.txt"), "alive");
}

TEST_F(VirtualFilesTest, FlushWritesAndRestoreBringsBack)
{
    gx::ofstream("SavedGame.pbbin") << "game";
    gx::ofstream("sub/dir/deep.bin") << "deep";
    gx::ofstream("gone.bin") << "gone";
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(gxtest::readFile(saveFolder() + "SavedGame.pbbin"), "game");
    EXPECT_EQ(gxtest::readFile(saveFolder() + "sub/dir/deep.bin"), "deep");

    fileUtils()->removeFile(key("gone.bin"));
    EXPECT_FALSE(vfs().exists(key("gone.bin")));
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_FALSE(std::filesystem::exists(saveFolder() + "gone.bin"));

    restartEngine();
    EXPECT_TRUE(vfs().exists(key("SavedGame.pbbin")));
    EXPECT_TRUE(vfs().exists(key("sub/dir/deep.bin")));
    EXPECT_FALSE(vfs().exists(key("gone.bin")));
    gx::ifstream in("SavedGame.pbbin");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "game");
}

// Whatever stands in a file's place in the save folder (a FIFO, a link, a
// folder, a huge file) is left out of the restored files: never waited on,
// followed or held in memory.
TEST_F(VirtualFilesTest, RestoreLeavesOutWhatIsNotABoundedRegularFile)
{
    gx::ofstream("kept.bin") << "kept";
    ASSERT_TRUE(fileUtils()->flushVFS());
    const auto things = testsupport::thingsInPlaceOfAFile();
    for (std::size_t i = 0; i < things.size(); ++i)
        ASSERT_TRUE(things[i].make(saveFolder() + "odd" + std::to_string(i))) << things[i].name;
    restartEngine();
    EXPECT_TRUE(vfs().exists(key("kept.bin")));
    for (std::size_t i = 0; i < things.size(); ++i)
        EXPECT_FALSE(vfs().exists(key("odd" + std::to_string(i)))) << things[i].name;
}

// Files edited, removed or put back on disk while the program runs are left
// as they are: a flush writes only what the program wrote and deletes only
// what it removed, once.
TEST_F(VirtualFilesTest, FlushWritesOnlyWhatTheProgramChanged)
{
    for (const char* name : {"edited.bin", "deleted.bin", "written.bin", "removed.bin"})
        gx::ofstream(name) << "first";
    ASSERT_TRUE(fileUtils()->flushVFS());
    restartEngine(); // every file read back, as at the program's start

    gxtest::writeFile(saveFolder() + "edited.bin", "edited by hand");
    std::filesystem::remove(saveFolder() + "deleted.bin");
    gx::ofstream("written.bin") << "second";
    fileUtils()->removeFile(key("removed.bin"));
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(gxtest::readFile(saveFolder() + "edited.bin"), "edited by hand");
    EXPECT_FALSE(std::filesystem::exists(saveFolder() + "deleted.bin"));
    EXPECT_EQ(gxtest::readFile(saveFolder() + "written.bin"), "second");
    EXPECT_FALSE(std::filesystem::exists(saveFolder() + "removed.bin"));

    gxtest::writeFile(saveFolder() + "removed.bin", "put back");
    gxtest::writeFile(saveFolder() + "written.bin", "restored from a backup");
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(gxtest::readFile(saveFolder() + "removed.bin"), "put back");
    EXPECT_EQ(gxtest::readFile(saveFolder() + "written.bin"), "restored from a backup");
}

TEST_F(VirtualFilesTest, FlushReportsWriteErrors)
{
    gx::ofstream("blocked") << "data";
    // A folder where the file should go makes the rename fail.
    std::filesystem::create_directories(saveFolder() + "blocked/child");
    gxtest::LogCapture logs;
    EXPECT_FALSE(fileUtils()->flushVFS());
    EXPECT_EQ(logs.count("cannot write"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(saveFolder() + "blocked/child"));
}

TEST_F(VirtualFilesTest, OpenWriterIsNotFlushedHalfWay)
{
    gx::ofstream("doc.txt") << "complete";
    ASSERT_TRUE(fileUtils()->flushVFS());
    gx::ofstream writer("doc.txt");
    writer << "part";
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(gxtest::readFile(saveFolder() + "doc.txt"), "complete");
    writer.close();
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(gxtest::readFile(saveFolder() + "doc.txt"), "part");
}

TEST_F(VirtualFilesTest, StreamLoaderReportsReaderAndWriterResults)
{
    GXStreamLoader loader;
    EXPECT_TRUE(loader.save("loader.txt", [](std::ostream& os) { return static_cast<bool>(os << "42"); }));
    int value = 0;
    EXPECT_TRUE(loader.load("loader.txt", [&](std::istream& is) { return static_cast<bool>(is >> value); }));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(loader.load("none.txt", [](std::istream&) { return true; }));
    EXPECT_THROW(loader.save("x", nullptr), std::bad_function_call);
}

TEST_F(VirtualFilesTest, TableIsSafeAcrossThreads)
{
    fileUtils(); // the shared instance exists before the workers start
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) {
                std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
                gx::ofstream(name) << name;
                EXPECT_TRUE(vfs().exists(key(name)));
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(gxtest::readFile(saveFolder() + "t3_49"), "t3_49");
}

// What a flush would write again unchanged (a save at exit of what was read
// at start, a file saved twice, a file written into a table made afresh) is
// not written: the disk copy keeps its inode. A disk copy that differs is
// replaced as before.
TEST_F(VirtualFilesTest, FlushLeavesAloneWhatTheDiskAlreadyHolds)
{
    auto inode = [&](const std::string& name) {
        struct stat st {};
        return ::stat((saveFolder() + name).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    gx::ofstream("same.json") << "{\"a\":1}";
    gx::ofstream("again.json") << "{\"b\":2}";
    ASSERT_TRUE(fileUtils()->flushVFS());
    const ino_t sameInode = inode("same.json");
    gx::ofstream("same.json") << "{\"a\":1}";
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(inode("same.json"), sameInode) << "rewritten with the same content";

    restartEngine(); // read back, as at the program's start
    const ino_t againInode = inode("again.json");
    gx::ofstream("again.json") << "{\"b\":2}";
    gx::ofstream("same.json") << "{\"a\":3}";
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(inode("again.json"), againInode) << "what was read back was rewritten unchanged";
    EXPECT_EQ(gxtest::readFile(saveFolder() + "same.json"), "{\"a\":3}");

    vfs().clear(); // what the program knew of the disk is gone, as after the engine's end
    const ino_t freshInode = inode("again.json");
    gx::ofstream("again.json") << "{\"b\":2}";
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(inode("again.json"), freshInode) << "rewritten unchanged into a fresh table";

    // Changed on disk behind the program's back: the program's content wins, as before.
    gxtest::writeFile(saveFolder() + "again.json", "{\"b\":9}");
    gx::ofstream("again.json") << "{\"b\":2}";
    ASSERT_TRUE(fileUtils()->flushVFS());
    EXPECT_EQ(gxtest::readFile(saveFolder() + "again.json"), "{\"b\":2}");
}
