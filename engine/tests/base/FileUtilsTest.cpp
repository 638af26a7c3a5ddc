/*
 * Drives the GXFileUtils object returned by fileUtils() against real files made for each case:
 * path lists are set, names are resolved through them and the cache, and plain files or zip
 * members are read whole. Expected paths are built by joining strings, which relies on m_resources
 * ending in a slash and m_root lacking one. Successful reads hand over a new[] buffer that the
 * test must free with delete[]. Failed reads give null and, where the size is checked, zero.
 */
#include "TestSupport.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXString.h"

using namespace gx;
using gxtest::writeFile;

namespace {
class FileUtilsTest : public gxtest::EngineTest {};
} // namespace

TEST_F(FileUtilsTest, SearchPathNormalisation) {
    GXFileUtils* fu = fileUtils();
    const std::string root = fu->getDefaultResRootPath();
    fu->setSearchPaths({});
    EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>({root}));
    // The empty entry becomes the root itself, so the root is not appended a second time; the
    // relative "data" gets the root in front and a slash behind.
    fu->setSearchPaths({"", "data"});
    EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>({root, root + "data/"}));
    // This path gains a slash but no root prefix, and the root follows as the last fallback.
    fu->setSearchPaths({m_resources + "a"});
    EXPECT_EQ(fu->getSearchPaths(), std::vector<std::string>({m_resources + "a/", root}));

    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), std::vector<std::string>({"hd/", ""}));
    // An explicit "" keeps its place at the front, whereas the list above had it appended at the
    // end.
    fu->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(fu->getSearchResolutionsOrder(), std::vector<std::string>({"", "hd/"}));
}

TEST_F(FileUtilsTest, LookupOrderAndCache) {
    writeFile(m_resources + "A/x.png", "a");
    writeFile(m_resources + "B/hd/x.png", "bhd");
    writeFile(m_resources + "A/ui/hd/panel.png", "p");
    GXFileUtils* fu = fileUtils();
    fu->setSearchPaths({m_resources + "A", m_resources + "B"});
    fu->setSearchResolutionsOrder({"hd"});
    // The search path is the outer loop: A/x.png wins over B/hd/x.png.
    EXPECT_EQ(fu->fullPathForFilename("x.png"), m_resources + "A/x.png");
    // The resolution directory goes between the file's own directory and its name: ui/ + hd/ +
    // panel.png.
    EXPECT_EQ(fu->fullPathForFilename("ui/panel.png"), m_resources + "A/ui/hd/panel.png");
    // A miss returns the name unchanged and leaves no cache entry, so a later call can still find
    // a file created meanwhile.
    EXPECT_EQ(fu->fullPathForFilename("missing.png"), "missing.png");
    EXPECT_EQ(fu->getFullPathCache().count("missing.png"), 0u);

    std::filesystem::remove(m_resources + "A/x.png");
    EXPECT_EQ(fu->fullPathForFilename("x.png"), m_resources + "A/x.png");  // cached
    // Setting even the same order drops the cached paths, so the next lookup goes back to disk,
    // misses in A and reaches B/hd.
    fu->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(fu->fullPathForFilename("x.png"), m_resources + "B/hd/x.png");

    EXPECT_EQ(fu->fullPathForFilename("/no/such/abs.png"), "/no/such/abs.png");
    // At this level a miss is an empty string, not the name that was passed in.
    EXPECT_EQ(fu->getPathForFilename("dir\\x.png", "", m_resources), "");
}

TEST_F(FileUtilsTest, LookupDictionaryTranslatesNames) {
    writeFile(m_resources + "b.png", "b");
    writeFile(m_resources + "lookup.plist",
              "<plist><dict><key>metadata</key><dict><key>version</key><integer>1</integer></dict>"
              "<key>filenames</key><dict><key>a.png</key><string>b.png</string>"
              "<key>e.png</key><string></string></dict></dict></plist>");
    GXFileUtils* fu = fileUtils();
    fu->setSearchPaths({m_resources});
    fu->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(fu->fullPathForFilename("a.png"), m_resources + "b.png");
    // The cache is keyed by the name asked for, not by the translated one.
    EXPECT_EQ(fu->getFullPathCache().at("a.png"), m_resources + "b.png");
    // An empty translation counts as none.
    EXPECT_EQ(fu->getNewFilename("e.png"), "e.png");
    // The name is translated first, then joined to the directory of the second argument; ui/b.png
    // need not exist.
    EXPECT_STREQ(fu->fullPathFromRelativeFile("a.png", "ui/sheet.plist"), "ui/b.png");
}

TEST_F(FileUtilsTest, FullHDAssetPattern) {
    GXFileUtils* fu = fileUtils();
    EXPECT_TRUE(fu->isFullHDAsset("res/images-hd/x.png"));
    EXPECT_TRUE(fu->isFullHDAsset("ui-hd/buttons/ok.png"));
    // Something must precede "-hd" in the directory name, and the file needs an extension, which
    // "readme" lacks.
    EXPECT_FALSE(fu->isFullHDAsset("-hd/x.png"));
    EXPECT_FALSE(fu->isFullHDAsset("images-hd/readme"));
}

TEST_F(FileUtilsTest, WholeFileReading) {
    // The explicit length keeps the zero byte; without it the string would end after "ab".
    writeFile(m_resources + "data.bin", std::string("ab\0cd", 5));
    fileUtils()->setSearchPaths({m_resources});
    unsigned long size = 99;
    unsigned char* data = fileUtils()->getFileData("data.bin", "rb", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), std::string("ab\0cd", 5));
    delete[] data;
    EXPECT_EQ(fileUtils()->getFileData("nothing.bin", "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
    writeFile(m_resources + "folder/inside.txt", "x");
    // Size is already 0 from the failed read, so a nonzero value is needed to show that reading a
    // directory resets it too.
    size = 99;
    EXPECT_EQ(fileUtils()->getFileData("folder", "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, ZipMemberMadeByZipToolReadsBack) {
    std::string content;
    // The lines add up to 118,890 bytes, so the member is far larger than a typical small read
    // buffer.
    for (int i = 0; i < 5000; ++i) content += "line " + std::to_string(i) + " of the member\n";
    writeFile(m_root + "/zipsrc/folder/member.txt", content);
    writeFile(m_root + "/zipsrc/other.txt", "other");
    std::string out;
    // Changing directory first makes zip store relative names such as folder/member.txt, which the
    // lookup below must match exactly, including case.
    ASSERT_EQ(gxtest::run("cd " + m_root + "/zipsrc && zip -q -r ../archive.zip folder other.txt", &out), 0) << out;

    unsigned long size = 0;
    std::string zip = m_root + "/archive.zip";
    unsigned char* data = fileUtils()->getFileDataFromZip(zip.c_str(), "folder/member.txt", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), content);
    delete[] data;

    EXPECT_EQ(fileUtils()->getFileDataFromZip(zip.c_str(), "Folder/member.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(fileUtils()->getFileDataFromZip((m_root + "/none.zip").c_str(), "x", &size), nullptr);
    EXPECT_EQ(fileUtils()->getFileDataFromZip("", "x", &size), nullptr);
}

TEST_F(FileUtilsTest, DamagedZipMemberIsNotHandedOut) {
    std::string content(20000, 'z');
    writeFile(m_root + "/zipsrc/m.txt", content);
    // With -0 the member is stored uncompressed, so its run of z can be found in the archive
    // bytes.
    ASSERT_EQ(gxtest::run("cd " + m_root + "/zipsrc && zip -q -0 ../stored.zip m.txt"), 0);
    std::string bytes = gxtest::readFile(m_root + "/stored.zip");
    // The name m.txt has no z, so the match lies in the member data and offset 50 leaves the zip
    // headers intact.
    std::size_t at = bytes.find(std::string(100, 'z'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 50] = 'Q';  // the CRC no longer matches
    writeFile(m_root + "/stored.zip", bytes);
    unsigned long size = 0;
    EXPECT_EQ(fileUtils()->getFileDataFromZip((m_root + "/stored.zip").c_str(), "m.txt", &size), nullptr);
    EXPECT_EQ(size, 0u);
}
