#include "TestSupport.h"

#include "gx/GXStream.h"
#include "gx/GXUserDefault.h"
#include "gx/UserDefaultDocument.h"
#include "testsupport/OversizedSettings.h"

#include <tinyxml2.h>

using namespace gx;

namespace {
// The program's own keys for one test, none again after it.
class OwnKeys {
public:
    explicit OwnKeys(std::vector<std::string> keys) { GXUserDefault::setOwnKeys(std::move(keys)); }
    ~OwnKeys() { GXUserDefault::setOwnKeys({}); }
};

class UserDefaultTest : public gxtest::EngineTest {
protected:
    std::string settingsOnDisk() { return gxtest::readFile(saveFolder() + "UserDefault.xml"); }
    std::string settingsInMemory()
    {
        gx::ifstream in(GXUserDefault::getXMLFilePath());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};
} // namespace

TEST_F(UserDefaultTest, FirstRunCreatesDocumentWithItsDeclaration)
{
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    ASSERT_NE(ud, nullptr);
    EXPECT_TRUE(ud->isFirstStart());
    EXPECT_EQ(GXUserDefault::getXMLFilePath(), saveFolder() + "UserDefault.xml");
    EXPECT_EQ(ud->getIntegerForKey("missing", 5), 5);
    EXPECT_TRUE(ud->setIntegerForKey("hostname", 3));
    std::string text = settingsInMemory();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
    EXPECT_NE(text.find("<userDefaultRoot>"), std::string::npos);
    EXPECT_NE(text.find("<hostname>3</hostname>"), std::string::npos);
}

TEST_F(UserDefaultTest, ValuesSurviveARestart)
{
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    ud->setBoolForKey("vibrate", true);
    ud->setIntegerForKey("consolePort", 8899);
    ud->setFloatForKey("volume", 0.1f);
    ud->setDoubleForKey("ratio", 2.5);
    ud->setStringForKey("asyncServerName", "server <one> & two");
    ASSERT_TRUE(ud->forceFlush());
    EXPECT_NE(settingsOnDisk().find("<volume>0.100000</volume>"), std::string::npos);

    restartEngine();
    ud = GXUserDefault::sharedUserDefault();
    EXPECT_FALSE(ud->isFirstStart());
    EXPECT_TRUE(ud->getBoolForKey("vibrate"));
    EXPECT_EQ(ud->getIntegerForKey("consolePort"), 8899);
    EXPECT_FLOAT_EQ(ud->getFloatForKey("volume"), 0.1f);
    EXPECT_DOUBLE_EQ(ud->getDoubleForKey("ratio"), 2.5);
    EXPECT_EQ(ud->getStringForKey("asyncServerName"), "server <one> & two");
    EXPECT_FALSE(GXUserDefault::isFileCorrupted());
}

TEST_F(UserDefaultTest, BooleanTexts)
{
    gxtest::writeFile(saveFolder() + "UserDefault.xml",
                      "<?1.0?>\n<userDefaultRoot>\n<a>true</a>\n<b>TRUE</b>\n<c>yes</c>\n<d>1</d>\n<e/>\n"
                      "</userDefaultRoot>\n");
    restartEngine();
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    EXPECT_TRUE(ud->getBoolForKey("a"));
    EXPECT_FALSE(ud->getBoolForKey("b"));
    EXPECT_FALSE(ud->getBoolForKey("c"));
    EXPECT_TRUE(ud->getBoolForKey("d"));
    EXPECT_FALSE(ud->hasKey("e"));
    EXPECT_TRUE(ud->getBoolForKey("e", true));
    ud->setStringForKey("e", "now");
    EXPECT_EQ(ud->getStringForKey("e"), "now");
}

// An empty element is no value (the default reads), yet it is in the file:
// a setting turned off on purpose, kept across saves and restarts.
TEST_F(UserDefaultTest, AnEmptyElementIsAnEntryWithoutAValue)
{
    gxtest::writeFile(saveFolder() + "UserDefault.xml",
                      "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n<off/>\n<alsoOff></alsoOff>\n<on>x</on>\n"
                      "</userDefaultRoot>\n");
    restartEngine();
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    for (const char* key : {"off", "alsoOff"}) {
        EXPECT_FALSE(ud->hasKey(key)) << key;
        EXPECT_TRUE(ud->hasEntry(key)) << key;
        EXPECT_EQ(ud->getStringForKey(key, "default"), "default") << key;
    }
    EXPECT_TRUE(ud->hasEntry("on"));
    EXPECT_FALSE(ud->hasEntry("missing"));
    EXPECT_FALSE(ud->hasEntry("not a key"));
    EXPECT_FALSE(ud->hasEntry(nullptr));
    ud->setStringForKey("later", "1");
    ASSERT_TRUE(ud->forceFlush());
    restartEngine();
    ud = GXUserDefault::sharedUserDefault();
    EXPECT_TRUE(ud->hasEntry("off"));
    EXPECT_TRUE(ud->hasEntry("alsoOff"));
    ud->removeKey("off");
    EXPECT_FALSE(ud->hasEntry("off"));
}

TEST_F(UserDefaultTest, InvalidKeysAreRefusedAndFileStaysReadable)
{
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    ud->setStringForKey("good", "1");
    for (const char* bad : {"", "two words", "1st", "a<b", "a/b", "x&y", "-dash"}) {
        EXPECT_FALSE(ud->setStringForKey(bad, "v")) << bad;
        EXPECT_FALSE(ud->hasKey(bad)) << bad;
    }
    EXPECT_FALSE(ud->setStringForKey(nullptr, "v"));
    ASSERT_TRUE(ud->forceFlush());
    restartEngine();
    EXPECT_EQ(GXUserDefault::sharedUserDefault()->getStringForKey("good"), "1");
    EXPECT_FALSE(GXUserDefault::isFileCorrupted());
}

// Every string the store takes reads back the same after a restart; one the
// file cannot keep is refused and the value before it stays.
TEST_F(UserDefaultTest, EveryAcceptedStringReadsBackAndOnesTheFileCannotKeepAreRefused)
{
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    const std::string kept[] = {"bob", "two\nlines", "tab\there", "  spaced  ", "caf\xC3\xA9 <&> \"q\""};
    const std::string refused[] = {"bob\r\nadmin", "bob\radmin", std::string("bob\0admin", 9), std::string(1, '\0')};
    int n = 0;
    for (const std::string& value : kept)
        EXPECT_TRUE(ud->setStringForKey(("kept" + std::to_string(n++)).c_str(), value)) << value;
    n = 0;
    for (const std::string& value : refused) {
        const std::string key = "refused" + std::to_string(n++);
        ASSERT_TRUE(ud->setStringForKey(key.c_str(), "before"));
        EXPECT_FALSE(ud->setStringForKey(key.c_str(), value)) << key;
        EXPECT_EQ(ud->getStringForKey(key.c_str()), "before") << key;
    }
    ASSERT_TRUE(ud->forceFlush());
    restartEngine();
    ud = GXUserDefault::sharedUserDefault();
    n = 0;
    for (const std::string& value : kept)
        EXPECT_EQ(ud->getStringForKey(("kept" + std::to_string(n++)).c_str(), "absent"), value);
    for (n = 0; n < 4; ++n)
        EXPECT_EQ(ud->getStringForKey(("refused" + std::to_string(n)).c_str()), "before");
    EXPECT_FALSE(GXUserDefault::isFileCorrupted());
}

TEST_F(UserDefaultTest, CorruptEntryKeepsEveryValidEntry)
{
    gxtest::writeFile(saveFolder() + "UserDefault.xml", "<?1.0?>\n"
                                                        "<userDefaultRoot>\n"
                                                        "    <displayMode>2</displayMode>\n"
                                                        "    <bad key>oops</bad key>\n"
                                                        "    <hostname>host.local</hostname>\n"
                                                        "    <broken>a < b</broken>\n"
                                                        "    <customAsyncServerName>custom</customAsyncServerName>\n"
                                                        "</userDefaultRoot>\n");
    restartEngine();
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    EXPECT_TRUE(GXUserDefault::isFileCorrupted());
    EXPECT_EQ(ud->getIntegerForKey("displayMode"), 2);
    EXPECT_EQ(ud->getStringForKey("hostname"), "host.local");
    EXPECT_EQ(ud->getStringForKey("customAsyncServerName"), "custom");
    EXPECT_FALSE(ud->hasKey("broken"));

    // The next store writes a clean file that keeps the readable entries.
    ASSERT_TRUE(ud->setBoolForKey("vibrate", false));
    ASSERT_TRUE(ud->forceFlush());
    restartEngine();
    ud = GXUserDefault::sharedUserDefault();
    EXPECT_FALSE(GXUserDefault::isFileCorrupted());
    EXPECT_EQ(ud->getIntegerForKey("displayMode"), 2);
    EXPECT_EQ(ud->getStringForKey("hostname"), "host.local");
    EXPECT_TRUE(ud->hasKey("vibrate"));
}

// A damaged file is not lost in the rewrite: its bytes are kept aside (a
// second damaged file never replaces the first one kept), and the salvaged
// entries replace it on disk at once.
TEST_F(UserDefaultTest, ADamagedFileIsKeptAsideAndItsSalvagedEntriesReplaceItAtOnce)
{
    const std::string path = saveFolder() + "UserDefault.xml";
    const std::string damaged[] = {
        "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <deviceUUID>kept-id</deviceUUID>\n    <a>1</a>\n    <b>2",
        "\xff\xfe not xml at all <",
    };
    const std::string aside[] = {path + ".unreadable", path + ".unreadable-2"};
    for (int round = 0; round < 2; ++round) {
        gxtest::writeFile(path, damaged[round]);
        restartEngine();
        gxtest::LogCapture logs;
        GXUserDefault* ud = GXUserDefault::sharedUserDefault();
        EXPECT_EQ(ud->getStringForKey("deviceUUID"), round == 0 ? "kept-id" : "");
        EXPECT_EQ(logs.count("damaged " + path + " kept as " + aside[round]), 1) << round;
        EXPECT_EQ(gxtest::readFile(aside[round]), damaged[round]) << round;
        tinyxml2::XMLDocument onDisk;
        ASSERT_EQ(onDisk.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS) << round;
        const tinyxml2::XMLElement* root = onDisk.FirstChildElement("userDefaultRoot");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->FirstChildElement("deviceUUID") != nullptr, round == 0);
        EXPECT_EQ(root->FirstChildElement("a") != nullptr, round == 0);
    }
    EXPECT_EQ(gxtest::readFile(aside[0]), damaged[0]);
    restartEngine();
    EXPECT_FALSE(GXUserDefault::isFileCorrupted());
}

TEST_F(UserDefaultTest, TruncatedFileKeepsItsCompleteEntries)
{
    gxtest::writeFile(saveFolder() + "UserDefault.xml",
                      "<?1.0?>\n<userDefaultRoot>\n    <a>1</a>\n    <b>2</b>\n    <c>3");
    restartEngine();
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    EXPECT_TRUE(GXUserDefault::isFileCorrupted());
    EXPECT_EQ(ud->getIntegerForKey("a"), 1);
    EXPECT_EQ(ud->getIntegerForKey("b"), 2);
    EXPECT_FALSE(ud->hasKey("c"));
}

TEST_F(UserDefaultTest, RemoveKeyTakesEffectAtNextWrite)
{
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    ud->setIntegerForKey("k", 1);
    ud->removeKey("k");
    EXPECT_FALSE(ud->hasKey("k"));
    EXPECT_NE(settingsInMemory().find("<k>1</k>"), std::string::npos);
    ASSERT_TRUE(ud->flush());
    EXPECT_EQ(settingsInMemory().find("<k>"), std::string::npos);
}

// Storing what the settings already hold writes nothing: a file edited or
// restored while the program runs stays until a value really changes.
TEST_F(UserDefaultTest, StoringAValueItAlreadyHasLeavesTheFileOnDiskAlone)
{
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    ud->setIntegerForKey("k", 1);
    ASSERT_TRUE(ud->forceFlush());
    const std::string edited =
        "<?xml version=\"1.0\"?>\n<userDefaultRoot>\n    <k>1</k>\n    <byHand>2</byHand>\n</userDefaultRoot>\n";
    gxtest::writeFile(saveFolder() + "UserDefault.xml", edited);
    ud->setIntegerForKey("k", 1);
    ASSERT_TRUE(ud->forceFlush());
    EXPECT_EQ(settingsOnDisk(), edited);
    ud->setIntegerForKey("k", 3);
    ASSERT_TRUE(ud->forceFlush());
    EXPECT_NE(settingsOnDisk().find("<k>3</k>"), std::string::npos) << settingsOnDisk();
}

TEST_F(UserDefaultTest, DeleteSettingsFileStartsOver)
{
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    ud->setIntegerForKey("k", 1);
    ASSERT_TRUE(ud->forceFlush());
    GXUserDefault::deleteSettingsFile();
    ud = GXUserDefault::sharedUserDefault();
    EXPECT_TRUE(ud->isFirstStart());
    EXPECT_FALSE(ud->hasKey("k"));
    EXPECT_FALSE(GXUserDefault::isFileCorrupted());
}

TEST_F(UserDefaultTest, AnOldBareDeclarationIsRewrittenAsXmlAtTheNextSave)
{
    gxtest::writeFile(saveFolder() + "UserDefault.xml",
                      "<?1.0?>\n<userDefaultRoot>\n    <hostname>old</hostname>\n</userDefaultRoot>\n");
    restartEngine();
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    EXPECT_EQ(ud->getStringForKey("hostname"), "old");
    EXPECT_TRUE(ud->setStringForKey("hostname", "new"));
    std::string text = settingsInMemory();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
    EXPECT_NE(text.find("<hostname>new</hostname>"), std::string::npos) << text;
}

// A settings file past what the program ever writes of them (a value grown
// too long, one over many lines, a huge sparse tail, too many entries) is
// kept aside at the restore, as a damaged one is, and the entries that fit
// are salvaged into a file within the bound: the device's identifier stays.
TEST_F(UserDefaultTest, ASettingsFilePastItsBoundIsKeptAsideWithItsEntriesSalvaged)
{
    const std::size_t bound = GXUserDefault::kMaxFileBytes;
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n    <a>1</a>\n";
    const std::string id = "    <deviceUUID>7d7f4c1e-2f0a-4b8e-9a51-3c2d1e0f9a8b</deviceUUID>\n";
    const std::string tail = "</userDefaultRoot>\n";
    std::string lines;
    while (lines.size() <= bound)
        lines += std::string(99, 'y') + "\n";
    std::string entries;
    for (int i = 0; entries.size() <= bound; ++i)
        entries += "    <e" + std::to_string(i) + ">" + std::string(1000, 'z') + "</e" + std::to_string(i) + ">\n";
    const struct {
        const char* shape;
        std::string text;
        std::uintmax_t sparseSize;
        bool salvaged;
    } cases[] = {
        {"a value longer than the bound", head + "    <big>" + std::string(bound, 'x') + "</big>\n" + id + tail, 0,
         true},
        {"a value over many lines", head + "    <big>" + lines + "</big>\n" + id + tail, 0, true},
        {"a sparse tail of a GiB", head + id + tail, std::uintmax_t(1) << 30, true},
        {"more entries than the bound holds", head + id + entries + tail, 0, true},
        {"nothing of the program's", "", bound + 1, false},
    };
    const std::string path = saveFolder() + "UserDefault.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        restartEngine();
        gxtest::writeFile(path, c.text);
        if (c.sparseSize)
            std::filesystem::resize_file(path, c.sparseSize);
        const std::uintmax_t size = std::filesystem::file_size(path);
        gxtest::LogCapture logs;
        restartEngine();
        EXPECT_EQ(logs.count("keeps " + path + " aside as " + path + ".unreadable"), 1);
        std::error_code ec;
        EXPECT_EQ(std::filesystem::file_size(path + ".unreadable", ec), size);
        GXUserDefault* ud = GXUserDefault::sharedUserDefault();
        EXPECT_EQ(ud->getStringForKey("deviceUUID"), c.salvaged ? "7d7f4c1e-2f0a-4b8e-9a51-3c2d1e0f9a8b" : "");
        EXPECT_EQ(ud->getIntegerForKey("a"), c.salvaged ? 1 : 0);
        EXPECT_FALSE(ud->hasKey("big"));
        EXPECT_FALSE(GXUserDefault::isFileCorrupted());
        if (c.salvaged) {
            EXPECT_LE(std::filesystem::file_size(path, ec), bound);
            tinyxml2::XMLDocument onDisk;
            EXPECT_EQ(onDisk.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS);
        }
        std::filesystem::remove(path + ".unreadable", ec);
    }
}

// No value takes the file past its bound: the store refuses it, says so,
// and the settings and their file stay as they were.
TEST_F(UserDefaultTest, AValueThatWouldTakeTheFilePastItsBoundIsRefused)
{
    const std::size_t bound = GXUserDefault::kMaxFileBytes, room = GXUserDefault::kOwnRoomBytes;
    const OwnKeys own({"deviceUUID"});
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    ASSERT_TRUE(ud->setStringForKey("deviceUUID", "kept-id"));
    ASSERT_TRUE(ud->setStringForKey("filler", std::string(bound - room - 2000, 'f')));
    ASSERT_TRUE(ud->forceFlush());
    const std::string before = settingsOnDisk();
    const struct {
        const char* key;
        std::string value;
    } refused[] = {
        {"note", std::string(3000, 'n')},
        {"filler", std::string(bound, 'g')},
        {"deviceUUID", std::string(room / 4 + 700, '<')}, // each written as "&lt;"
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.key);
        gxtest::LogCapture logs;
        EXPECT_FALSE(ud->setStringForKey(r.key, r.value));
        EXPECT_EQ(logs.count(std::string("refused the value of '") + r.key + "'"), 1);
        EXPECT_TRUE(ud->forceFlush());
        EXPECT_EQ(settingsOnDisk(), before);
    }
    EXPECT_FALSE(ud->hasEntry("note"));
    EXPECT_EQ(ud->getStringForKey("filler"), std::string(bound - room - 2000, 'f'));
    EXPECT_EQ(ud->getStringForKey("deviceUUID"), "kept-id");
    EXPECT_TRUE(ud->setStringForKey("note", std::string(1000, 'n')));
    // Where another value no longer fits, the program's own still does.
    EXPECT_FALSE(ud->setStringForKey("note", std::string(3000, 'n')));
    EXPECT_TRUE(ud->setStringForKey("deviceUUID", std::string(3000, 'd')));
    ASSERT_TRUE(ud->forceFlush());
    EXPECT_LE(settingsOnDisk().size(), bound);
    restartEngine();
    EXPECT_EQ(GXUserDefault::sharedUserDefault()->getStringForKey("note"), std::string(1000, 'n'));
    EXPECT_EQ(GXUserDefault::sharedUserDefault()->getStringForKey("deviceUUID"), std::string(3000, 'd'));
    EXPECT_FALSE(std::filesystem::exists(saveFolder() + "UserDefault.xml.unreadable"));
}

// Settings of many short entries past the bound, the identifier the last
// of them, or written compact within the bound yet past it as the program
// prints them, the entries of other keys or of the program's own key
// pattern: the program's named entries are kept before any others, the
// others as far as they leave the program its room, so the program's next
// value is stored and its file is read whole at the following start.
TEST_F(UserDefaultTest, OversizedSettingsKeepTheProgramsOwnEntriesFirstAndRoomForItsValues)
{
    const std::size_t bound = GXUserDefault::kMaxFileBytes, room = GXUserDefault::kOwnRoomBytes;
    const OwnKeys own({"deviceUUID", "LayoutIphoneX", "localPlayerName", "*GameSetupScreen_*"});
    const std::string device = "7d7f4c1e-2f0a-4b8e-9a51-3c2d1e0f9a8b";
    const std::string id = "<deviceUUID>" + device + "</deviceUUID>";
    const auto cases = testsupport::oversizedSettings("", id);
    const std::string path = saveFolder() + "UserDefault.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        ASSERT_LE(c.text.find(id), c.text.size());
        restartEngine();
        std::error_code ec;
        std::filesystem::remove(path + ".unreadable", ec);
        gxtest::writeFile(path, c.text);
        restartEngine();
        GXUserDefault* ud = GXUserDefault::sharedUserDefault();
        EXPECT_EQ(ud->getStringForKey("deviceUUID"), device);
        EXPECT_EQ(std::filesystem::file_size(path + ".unreadable", ec), c.text.size());
        EXPECT_EQ(ud->getStringForKey(c.first), "v"); // the first others stay
        gxtest::LogCapture logs;
        EXPECT_TRUE(ud->setBoolForKey("LayoutIphoneX", false));
        EXPECT_TRUE(ud->setStringForKey("localPlayerName", std::string(450, 'p')));
        EXPECT_EQ(logs.count("refused the value"), 0);
        ASSERT_TRUE(ud->forceFlush());
        const std::string written = settingsOnDisk();
        EXPECT_LE(written.size(), bound);
        EXPECT_GT(written.size(), bound - room - 1024) << "the others fill what they may";
        const UserDefaultDocument::Size size = UserDefaultDocument::instance().measure();
        EXPECT_EQ(size.total, written.size());
        EXPECT_LE(size.others, bound - room);
        // As written, the file is the program's: the next start reads it whole.
        std::filesystem::remove(path + ".unreadable", ec);
        restartEngine();
        ud = GXUserDefault::sharedUserDefault();
        EXPECT_EQ(ud->getStringForKey("deviceUUID"), device);
        EXPECT_TRUE(ud->hasKey("LayoutIphoneX"));
        EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));
        EXPECT_EQ(settingsOnDisk(), written);
    }
}

// Of the program's named keys the identifier is kept first, wherever it
// stands: a value of another named key that would fill the file ahead of it
// is what goes.
TEST_F(UserDefaultTest, TheIdentifierIsTheFirstNamedKeyASalvageKeeps)
{
    const OwnKeys own({"deviceUUID", "localPlayerName"});
    const std::string device = "7d7f4c1e-2f0a-4b8e-9a51-3c2d1e0f9a8b";
    const std::string path = saveFolder() + "UserDefault.xml";
    gxtest::writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>\n    <localPlayerName>" +
                                std::string(GXUserDefault::kMaxFileBytes - 150, 'p') +
                                "</localPlayerName>\n    <a>1</a>\n    <deviceUUID>" + device +
                                "</deviceUUID>\n</userDefaultRoot>\n");
    restartEngine();
    GXUserDefault* ud = GXUserDefault::sharedUserDefault();
    EXPECT_EQ(ud->getStringForKey("deviceUUID"), device);
    EXPECT_FALSE(ud->hasKey("localPlayerName"));
    EXPECT_EQ(ud->getIntegerForKey("a"), 1);
    EXPECT_TRUE(std::filesystem::exists(path + ".unreadable"));
    EXPECT_LE(settingsOnDisk().size(), GXUserDefault::kMaxFileBytes);
}

// However many values of the program's own key pattern or of other keys
// are set (as the debug console sets them), the program's named keys keep
// their room: the identifier stays, its next values are stored, and the
// file is read whole at the following start.
TEST_F(UserDefaultTest, ManyValuesSetOfAnOwnKeyPatternOrOtherKeysLeaveTheNamedKeysTheirRoom)
{
    const std::size_t bound = GXUserDefault::kMaxFileBytes;
    const OwnKeys own({"deviceUUID", "LayoutIphoneX", "localPlayerName", "*GameSetupScreen_*"});
    const std::string device = "7d7f4c1e-2f0a-4b8e-9a51-3c2d1e0f9a8b";
    const std::string path = saveFolder() + "UserDefault.xml";
    for (const char* key : {"xGameSetupScreen_", "note_"}) {
        SCOPED_TRACE(key);
        restartEngine();
        GXUserDefault::deleteSettingsFile();
        GXUserDefault* ud = GXUserDefault::sharedUserDefault();
        ASSERT_TRUE(ud->setStringForKey("deviceUUID", device));
        // Together past the whole file: the last ones are refused.
        for (int i = 0; i < 2300; ++i)
            ud->setStringForKey((key + std::to_string(i)).c_str(), std::string(450, 'v'));
        EXPECT_TRUE(ud->hasKey((key + std::string("0")).c_str()));
        EXPECT_FALSE(ud->hasKey((key + std::string("2299")).c_str()));
        gxtest::LogCapture logs;
        EXPECT_TRUE(ud->setBoolForKey("LayoutIphoneX", false));
        EXPECT_TRUE(ud->setStringForKey("localPlayerName", std::string(450, 'p')));
        EXPECT_EQ(logs.count("refused the value"), 0);
        ASSERT_TRUE(ud->forceFlush());
        EXPECT_LE(settingsOnDisk().size(), bound);
        restartEngine();
        ud = GXUserDefault::sharedUserDefault();
        EXPECT_EQ(ud->getStringForKey("deviceUUID"), device);
        EXPECT_EQ(ud->getStringForKey("localPlayerName"), std::string(450, 'p'));
        EXPECT_TRUE(ud->hasKey("LayoutIphoneX"));
        EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));
    }
}
