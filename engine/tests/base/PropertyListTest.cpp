/*
 * Writes property lists from dictionaries and reads them back, using plistutil and Python's
 * plistlib as independent judges of the format. Files live under the fixture's root folder, and
 * results are compared as trees or key by key. Scalars come back as strings whatever their element
 * was, so numbers and booleans are checked through string accessors. The last tests go below the
 * dictionary level, to the SAX parser's callbacks and to how keys are paired with the values after
 * them.
 */
#include "TestSupport.h"

#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXSAXParser.h"
#include "gx/GXString.h"

using namespace gx;
using gxtest::writeFile;

namespace {
class PropertyListTest : public gxtest::EngineTest {
protected:
    // Builds a tree from the cases a writer can easily lose: characters that need escaping, an
    // empty string, non-ASCII text, an array inside an array and an empty dictionary. The null at
    // the end of each array list only terminates it.
    GXDictionary* sample() {
        GXDictionary* d = GXDictionary::create();
        d->setObject(GXString::create("hello & <world>"), "greeting");
        d->setObject(GXString::create(""), "empty");
        d->setObject(GXArray::create(GXString::create("a"), GXString::create("ünï"),
                                     GXArray::create(GXString::create("deep"), nullptr), nullptr),
                     "list");
        GXDictionary* inner = GXDictionary::create();
        inner->setObject(GXString::create("42"), "answer");
        inner->setObject(GXDictionary::create(), "nothing");
        d->setObject(inner, "inner");
        return d;
    }
};

// Structural equality of dictionaries, arrays and strings.
bool sameTree(GXObject* a, GXObject* b) {
    // Each type is tried in turn; a null or an object of another type matches none of them and
    // compares as different.
    if (auto* sa = dynamic_cast<GXString*>(a)) return sa->isEqual(b);
    if (auto* aa = dynamic_cast<GXArray*>(a)) {
        auto* ab = dynamic_cast<GXArray*>(b);
        if (!ab || aa->count() != ab->count()) return false;
        for (unsigned int i = 0; i < aa->count(); ++i)
            if (!sameTree(aa->objectAtIndex(i), ab->objectAtIndex(i))) return false;
        return true;
    }
    if (auto* da = dynamic_cast<GXDictionary*>(a)) {
        auto* db = dynamic_cast<GXDictionary*>(b);
        if (!db || da->count() != db->count()) return false;
        for (GXDictElement* e : da->elements()) {
            // The counts are equal already, so finding each key of a in b proves that the key sets
            // match. Keys are read as strings, so this does not suit dictionaries with integer
            // keys.
            GXObject* other = db->objectForKey(e->getStrKey());
            if (!other || !sameTree(e->getObject(), other)) return false;
        }
        return true;
    }
    return false;
}
} // namespace

TEST_F(PropertyListTest, WrittenDictionarySurvivesPlistutilBinaryRoundTrip) {
    GXDictionary* d = sample();
    std::string xml = m_root + "/out.plist";
    ASSERT_TRUE(d->writeToFile(xml.c_str()));
    std::string text = gxtest::readFile(xml);
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(text.find("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\""), std::string::npos);

    std::string out;
    // Going through the binary form makes the other tool parse the values and write its own XML,
    // so the file read back is not simply our own output. The tool's messages are printed if it
    // fails.
    ASSERT_EQ(gxtest::run("plistutil -i " + xml + " -o " + m_root + "/out.bin -f bin", &out), 0) << out;
    ASSERT_EQ(gxtest::run("plistutil -i " + m_root + "/out.bin -o " + m_root + "/back.plist -f xml", &out), 0) << out;
    EXPECT_EQ(gxtest::readFile(m_root + "/out.bin").rfind("bplist00", 0), 0u);

    GXDictionary* back = GXDictionary::createWithContentsOfFile((m_root + "/back.plist").c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(sameTree(d, back));
    EXPECT_TRUE(sameTree(back, d));
}

TEST_F(PropertyListTest, PythonPlistlibOutputReads) {
    std::string path = m_root + "/py.plist";
    // The dictionary covers each scalar kind the reader turns into text, plus bytes, which it
    // drops, and containers nested both ways.
    std::string script =
        "import plistlib\n"
        "d = {'name': 'Kestrevale', 'count': 7, 'ratio': 0.5, 'on': True, 'off': False,\n"
        "     'items': ['x', 3, {'k': 'v'}], 'blob': b'abc', 'nested': {'a': [1, 2]}}\n"
        "open('" + path + "', 'wb').write(plistlib.dumps(d))\n";
    writeFile(m_root + "/make.py", script);
    std::string out;
    ASSERT_EQ(gxtest::run("python3 " + m_root + "/make.py", &out), 0) << out;

    GXDictionary* d = GXDictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->valueForKey("name")->getCString(), "Kestrevale");
    EXPECT_EQ(d->valueForKey("count")->intValue(), 7);
    EXPECT_DOUBLE_EQ(d->valueForKey("ratio")->doubleValue(), 0.5);
    // Booleans are stored as the strings 1 and 0, from elements that have no text of their own.
    EXPECT_STREQ(d->valueForKey("on")->getCString(), "1");
    EXPECT_STREQ(d->valueForKey("off")->getCString(), "0");
    EXPECT_EQ(d->objectForKey("blob"), nullptr);  // data elements are skipped
    auto* items = dynamic_cast<GXArray*>(d->objectForKey("items"));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->count(), 3u);
    // Numbers inside arrays become strings as well, which is what makes this cast valid.
    EXPECT_STREQ(static_cast<GXString*>(items->objectAtIndex(1))->getCString(), "3");
    auto* inItems = dynamic_cast<GXDictionary*>(items->objectAtIndex(2));
    ASSERT_NE(inItems, nullptr);
    EXPECT_STREQ(inItems->valueForKey("k")->getCString(), "v");
    auto* nested = dynamic_cast<GXDictionary*>(d->objectForKey("nested"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(dynamic_cast<GXArray*>(nested->objectForKey("a"))->count(), 2u);
}

TEST_F(PropertyListTest, ArrayRootReadsAsArray) {
    writeFile(m_root + "/arr.plist", "<plist><array><string>a</string><dict><key>k</key><true/></dict></array></plist>");
    GXArray* a = GXArray::createWithContentsOfFile((m_root + "/arr.plist").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->count(), 2u);
    // A root of the wrong kind gives null, not an empty dictionary.
    EXPECT_EQ(GXDictionary::createWithContentsOfFile((m_root + "/arr.plist").c_str()), nullptr);
}

TEST_F(PropertyListTest, NonStringValuesAreLeftOutWhenWriting) {
    GXDictionary* d = GXDictionary::create();
    d->setObject(GXInteger::create(3), "number");
    d->setObject(GXString::create("s"), "text");
    std::string path = m_root + "/mixed.plist";
    ASSERT_TRUE(d->writeToFile(path.c_str()));
    EXPECT_NE(gxtest::readFile(path).find("<key>number</key>"), std::string::npos);
    GXDictionary* back = GXDictionary::createWithContentsOfFile(path.c_str());
    ASSERT_NE(back, nullptr);
    // The key of the integer is written with no value after it. On reading, the next key takes its
    // place, so only "text" gets an entry.
    EXPECT_EQ(back->count(), 1u);
}

TEST_F(PropertyListTest, WriteFailureIsReportedAndNothingHalfWritten) {
    // The parent folders do not exist and are not created by the write.
    EXPECT_FALSE(sample()->writeToFile((m_root + "/no/such/dir/x.plist").c_str()));
    // A folder in the way: the rename fails, the folder and its content stay.
    std::string blocked = m_root + "/blocked.plist";
    writeFile(blocked + "/inside", "keep");
    EXPECT_FALSE(sample()->writeToFile(blocked.c_str()));
    EXPECT_EQ(gxtest::readFile(blocked + "/inside"), "keep");
    // The data goes to a temporary file that is renamed at the end, so a failed rename must also
    // remove that file.
    for (auto& entry : std::filesystem::directory_iterator(m_root))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(PropertyListTest, SaxParserReportsNothingForMalformedXml) {
    // Counts callbacks of each kind, errors included, so a count of 0 means the delegator was not
    // called at all.
    struct Recorder : GXSAXDelegator {
        int events = 0;
        void startElement(void*, const char*, const char**) override { ++events; }
        void endElement(void*, const char*) override { ++events; }
        void textHandler(void*, const char*, int) override { ++events; }
        void errorHandler(void*, const std::string&) override { ++events; }
    } rec;
    GXSAXParser parser;
    parser.setDelegator(&rec);
    const char bad[] = "<plist><dict><key>a</key></plist>";
    // The length leaves out the terminating zero of the array. The opening tags are well formed,
    // yet they are not reported either: the document has to prove valid before the first event is
    // sent.
    EXPECT_FALSE(parser.parse(bad, sizeof bad - 1));
    EXPECT_EQ(rec.events, 0);
    const char good[] = "<a x=\"1\">t</a>";
    EXPECT_TRUE(parser.parse(good, sizeof good - 1));
    // One start, one text and one end.
    EXPECT_EQ(rec.events, 3);
}

TEST_F(PropertyListTest, KeysAndTextsFollowTheirElements) {
    // A value belongs to the key read just before it, so each case tests what carries over: true
    // has no text, the string around the CDATA section may arrive in pieces that must be joined to
    // xyz, and an empty key is a key of its own.
    writeFile(m_root + "/k.plist",
              "<plist><dict><key>a</key><true/><key>b</key><integer>7</integer>"
              "<key>s</key><string>x<![CDATA[y]]>z</string><key></key><string>orphan</string></dict></plist>");
    GXDictionary* d = GXDictionary::createWithContentsOfFile((m_root + "/k.plist").c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->valueForKey("a")->getCString(), "1");
    EXPECT_STREQ(d->valueForKey("b")->getCString(), "7");
    EXPECT_STREQ(d->valueForKey("s")->getCString(), "xyz");  // the empty key after it did not reuse "s"
    EXPECT_STREQ(d->valueForKey("")->getCString(), "orphan");
}
