// The XML scene loader's reading side: value conversion, conditional values,
// ids and their inheritance, the kind readers, the element tree, documents
// and the cache; scenes written by Python's plistlib, errors checked against
// xmllint.

#include "TestSupport.h"

#include "gxext/xmlscene/GXBLoader.h"
#include "gxext/layout/GXBInterfaces.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"

#include "gx/GXNode.h"

#include <tinyxml2.h>

#include <regex>

using namespace gx::extension;
using namespace gx::extension::Properties;
using GXBLoading::Ids;

namespace {

// A node dict parsed from text; the document lives as long as the fixture.
class ParsingTest : public gxtest::EngineTest {
protected:
    // Parses one dict and builds the element tree from its root element, with the given ids taken
    // as the inherited ones. The text is usually written on one line, which is why the logged line
    // numbers in these tests are 1.
    GXBNodeElement element(const std::string& dict, const Ids& ids = {})
    {
        // Whitespace is preserved so that the tests can tell a key with blanks or a line break
        // around it from a bare one.
        documents.emplace_back(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE));
        // EXPECT and not ASSERT, because gtest's fatal checks return without a value and this
        // function returns one.
        EXPECT_EQ(documents.back()->Parse(dict.c_str()), tinyxml2::XML_SUCCESS) << dict;
        return GXBNodeElement(documents.back()->FirstChildElement(), ids, "test.xml");
    }
    // One property dict inside a node.
    GXBNodeElement withProperty(const std::string& property)
    {
        return element("<dict><key>properties</key><array>" + property + "</array></dict>");
    }
    // Held by pointer so that each document keeps its address while the vector grows.
    std::vector<std::unique_ptr<tinyxml2::XMLDocument>> documents;
};

TEST_F(ParsingTest, NumbersConvertLikeStrtolAndStrtof)
{
    // A null error means the text converts. Leading blanks are skipped and trailing text is
    // ignored, so 12px gives 12, and reading stops at the x of 0x1F, giving 0. A text that does
    // not start with a number and one beyond the range of int are the two failures.
    struct IntCase {
        const char* text;
        int value;
        const char* error;
    } ints[] = {{"12", 12, nullptr},
                {" 12", 12, nullptr},
                {"12px", 12, nullptr},
                {"-3", -3, nullptr},
                {"0x1F", 0, nullptr},
                {"px12", 0, "invalid stoi argument"},
                {"4294967296", 0, "stoi argument out of range"}};
    for (const IntCase& c : ints) {
        if (!c.error) {
            EXPECT_EQ(GXBLoading::toInt(c.text), c.value) << c.text;
            continue;
        }
        // ADD_FAILURE is reached just when nothing is thrown. The message text is checked because
        // the loader puts it into its log lines, as the bad number tests show.
        try {
            GXBLoading::toInt(c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
    EXPECT_EQ(GXBLoading::toFloat("1e3"), 1000.f);
    EXPECT_EQ(GXBLoading::toFloat("2."), 2.f);
    EXPECT_THROW(GXBLoading::toFloat("abc"), std::invalid_argument);
    EXPECT_THROW(GXBLoading::toFloat("1e60"), std::out_of_range);
    // The match is by exact spelling, neither numeric nor blind to case: 1 is true, but 01 and 2
    // are not, and tRUE is false while TRUE is true.
    for (const char* t : {"true", "True", "TRUE", "Vrai", "VRAI", "1"})
        EXPECT_TRUE(GXBLoading::toBool(t)) << t;
    for (const char* t : {"tRUE", "yes", "01", "2", "false"})
        EXPECT_FALSE(GXBLoading::toBool(t)) << t;
}

// A conditional value reads $id?first:second. With mobile defined, $mobile?0.5:1 becomes 0.5, and
// without it 1.
TEST_F(ParsingTest, ConditionalValuesPickTheirBranchByDefinedIds)
{
    gxtest::LogCapture logs;
    // The id's own text is "false" and it still selects the first branch: being defined is what
    // counts, not the value.
    Ids mobile{{"mobile", {"false", "", 0, std::nullopt}}};
    // The flag tells whether the text was taken as conditional. Blanks inside a branch are kept,
    // an empty id counts as undefined, and a text with the wrong number of separators stays as it
    // is.
    struct Case {
        const char* text;
        const Ids* ids;
        const char* result;
        bool conditional;
    } cases[] = {
        {"$mobile?0.5:1", &mobile, "0.5", true},
        {"$mobile?0.5:1", nullptr, "1", true},
        {"$mobile? 2 : 3", &mobile, " 2 ", true},
        {"$mobile? 2 : 3", nullptr, " 3", true},
        {"$?a:b", &mobile, "b", true},
        {"$a:b?c", nullptr, "b?c", true},
        {"price$5", &mobile, "price$5", false},
        {"$a?b", nullptr, "$a?b", false},
        {"$a?b:c:d", nullptr, "$a?b:c:d", false},
    };
    const Ids none;
    for (const Case& c : cases) {
        GXBLoading::PropertyValue v{c.text, "", 7, std::nullopt};
        GXBLoading::resolveConditionalValue(v, c.ids ? *c.ids : none);
        EXPECT_EQ(v.text, c.result) << c.text;
        // Source is filled when a condition was resolved and stays empty when the text was left
        // alone, so it separates the two even where the text alone would not.
        EXPECT_EQ(v.source.has_value(), c.conditional) << c.text;
    }
    // The two malformed rows, $a?b and $a?b:c:d, each log how many separators they have: 1 and 0
    // for the first, 1 and 2 for the second.
    EXPECT_EQ(logs.count("We detected that you wanted a condition for value on line 7 but your format is invalid : "
                         "you have 1 ? and 0 , . Please have only one of each.\n"),
              1);
    EXPECT_EQ(logs.count("you have 1 ? and 2 , ."), 1);
}

// An element reads its own properties with the ids it inherits, while its idDefinitions apply to
// its children. With size inherited as 5 and defined as 10 and then 12, the root's tag is 5 and
// the child's is 12.
TEST_F(ParsingTest, IdsAreInheritedBlockedAndReplaced)
{
    gxtest::LogCapture logs;
    const std::string child = "<dict><key>properties</key><array><dict><key>name</key><string>tag</string>"
                              "<key>value</key><integer id='size'>3</integer></dict></array></dict>";
    auto tagOf = [](const GXBNodeElement& e) { return std::get<OneIntProperty>(e.properties.at(0)).value.value; };
    // The attribute goes on the child dict. Each spelling gives the same child tag, since blocking
    // concerns the ids an element holds and not those its own properties are read with.
    for (const char* block : {"", " blockIdInheritance='true'", " blockIdInheritance='1'", " blockIdInheritance='yes'",
                              " blockIdInheritance='True'", " blockIdInheritance='0'"}) {
        // substr(6) cuts the child's leading <dict> so that the same tag can be opened again with
        // the attribute inside it.
        GXBNodeElement root = element(std::string("<dict><key>idDefinitions</key><array><key>size</key>"
                                                  "<string>10</string><key>size</key><string>12</string>"
                                                  "<key>odd</key></array>"
                                                  "<key>properties</key><array><dict><key>name</key><string>tag"
                                                  "</string><key>value</key><integer id='size'>3</integer></dict>"
                                                  "</array><key>children</key><array><dict") +
                                          block + ">" + child.substr(6) + "</array></dict>",
                                      Ids{{"size", {"5", "", 0, std::nullopt}}});
        EXPECT_EQ(tagOf(root), 5) << block; // its own header reads the inherited ids
        ASSERT_EQ(root.children.size(), 1u);
        EXPECT_EQ(tagOf(*root.children[0]), 12) << block; // the later definition wins
        // The last key in idDefinitions has no string after it, so it defines nothing.
        EXPECT_FALSE(root.ids.count("odd"));
    }
    // One message for each of the six rounds, as each round defines size twice.
    EXPECT_EQ(logs.count(" [GXBLoading::Ids] Replacing already existing key size, new value :  12 replace old value "
                         ": 10(line 1)"),
              6);
    // Here the attribute is on the element under test, and the inherited size is gone from its
    // ids.
    GXBNodeElement blocked =
        element("<dict blockIdInheritance='true'><key>x</key></dict>", Ids{{"size", {"5", "", 0, std::nullopt}}});
    EXPECT_TRUE(blocked.ids.empty());
}

TEST_F(ParsingTest, KindReadersFollowTheNameTablesAndValueShapes)
{
    // Builds a node with a single property from a name and the XML of its value, so each check
    // below comes down to that pair.
    auto one = [&](const std::string& name, const std::string& value) {
        GXBNodeElement e =
            withProperty("<dict><key>name</key><string>" + name + "</string><key>value</key>" + value + "</dict>");
        return e;
    };
    // A single number stands for both axes, whether it comes alone or in an array of one.
    auto scale = one("scale", "<array><real>0.5</real></array>");
    ASSERT_EQ(scale.properties.size(), 1u);
    EXPECT_EQ(std::get<TwoFloatProperty>(scale.properties[0]).second.value, 0.5f);
    EXPECT_EQ(std::get<TwoFloatProperty>(one("scale", "<real>2</real>").properties[0]).first.value, 2.f);
    // A colour needs all three parts. Given two, the reader leaves every part at 0 and does not
    // keep the 1 and the 2, which the sum would show.
    const auto color = std::get<ThreeIntProperty>(one("color", "<array><integer>1</integer><integer>2</integer>"
                                                               "</array>")
                                                      .properties[0]);
    EXPECT_EQ(color.red.value + color.green.value + color.blue.value, 0);
    EXPECT_EQ(std::get<OneFloatProperty>(one("fontSize", "<array><real>12</real></array>").properties[0]).value.value,
              12.f);
    // Alternative 9 of the variant is OneIntProperty, as the whole number test shows. The prefix
    // EXTRA_ is enough even with nothing after it.
    EXPECT_EQ(one("EXTRA_speed", "<integer>3</integer>").properties[0].index(), 9u);
    EXPECT_EQ(one("EXTRA_", "<integer>3</integer>").properties[0].index(), 9u);
    // The name may carry a colon and digits, or a colon with nothing after it. In the next loop a
    // letter after the colon makes the property disappear, as do a prefix in lower case and a name
    // no table knows.
    for (const char* name : {"autoScaleMode", "autoScaleMode:", "autoScaleMode:12"})
        EXPECT_EQ(one(name, "<string>x</string>").properties.at(0).index(), 1u) << name;
    for (const char* name : {"extra_speed", "autoScaleMode:x", "fooBar", "titleColor|4"})
        EXPECT_TRUE(one(name, "<string>1</string>").properties.empty()) << name;
    EXPECT_TRUE(std::get<StringListProperty>(one("animationFrames", "<array/>").properties[0]).values.empty());
    // The prefix sends the property to a list of its own under the bare name. Without the prefix,
    // columnCount is an ordinary property.
    auto strategy = one("strategyProp:columnCount", "<integer>4</integer>");
    ASSERT_EQ(strategy.strategyProperties.size(), 1u);
    EXPECT_EQ(nameOf(strategy.strategyProperties[0]), "columnCount");
    EXPECT_EQ(one("columnCount", "<integer>4</integer>").properties.size(), 1u);
    // A rotation without a type entry reads as 0 and not as 3. The scenes that set one give
    // Degrees or Radians beside the value.
    auto rotation = withProperty("<dict><key>name</key><string>rotation</string><key>value</key><real>3</real></dict>");
    EXPECT_EQ(std::get<StringFloatProperty>(rotation.properties[0]).value.value, 0.f);
    // A plist boolean has no text, so its value has to come from the name of the element.
    auto bare = one("isVisible", "<true/>");
    EXPECT_TRUE(std::get<OneBoolProperty>(bare.properties[0]).value.value);
}

TEST_F(ParsingTest, BadNumbersAreLoggedAndDropOnlyTheirProperty)
{
    gxtest::LogCapture logs;
    // Three bad numbers and a good one in the same node: the whole number stays at a default, the
    // float is dropped with its property, and the header field stays unset. The tag after them
    // shows that reading goes on.
    GXBNodeElement e = element("<dict><key>memberVarAssignmentType</key><integer/>"
                               "<key>properties</key><array>"
                               "<dict><key>name</key><string>zOrder</string><key>value</key><string>x3</string></dict>"
                               "<dict><key>name</key><string>fontSize</string><key>value</key><string>big</string>"
                               "</dict>"
                               "<dict><key>name</key><string>tag</string><key>value</key><integer>4</integer></dict>"
                               "</array></dict>");
    ASSERT_EQ(e.properties.size(), 2u) << "a whole number keeps its property";
    EXPECT_EQ(nameOf(e.properties[0]), "zOrder");
    EXPECT_EQ(nameOf(e.properties[1]), "tag");
    EXPECT_FALSE(e.memberVarAssignmentType.value.has_value());
    // The message for a whole number names neither property nor line, whereas the one for a float
    // gives both.
    EXPECT_EQ(logs.count("Couldn't parse OneIntProperty: invalid stoi argument"), 1);
    EXPECT_EQ(logs.count("Couldn't parse OneFloatProperty: invalid stof argument (property fontSize, line 1)"), 1);
    EXPECT_EQ(logs.count("Couldn't parse memberVarAssignmentType: invalid stoi argument(line 1)"), 1);
}

// Unlike a float, a whole number keeps its record with the value 0, both for text that is no
// number and for one that overflows.
TEST_F(ParsingTest, AWholeNumberThatDoesNotParseKeepsItsPropertyAtZero)
{
    struct Case {
        const char* name;
        const char* text;
        const char* why;
    } cases[] = {{"zOrder", "x3", "invalid stoi argument"},
                 {"opacity", "x3", "invalid stoi argument"},
                 {"tag", "x3", "invalid stoi argument"},
                 {"tag", "4294967296", "stoi argument out of range"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.text);
        // A new capture for each row, so that the message list compared at the end holds this
        // row's lines alone.
        gxtest::LogCapture logs;
        GXBNodeElement e = withProperty(std::string("<dict><key>name</key><string>") + c.name +
                                        "</string><key>value</key><string>" + c.text + "</string></dict>");
        ASSERT_EQ(e.properties.size(), 1u);
        // Checked before std::get, which would throw for any other alternative and end the test
        // without a clear message.
        ASSERT_EQ(e.properties[0].index(), 9u);
        const auto& property = std::get<OneIntProperty>(e.properties[0]);
        EXPECT_EQ(property.name, c.name);
        EXPECT_EQ(property.value.value, 0);
        // The complete list is compared, not a count, so a second parse message or one with extra
        // text would fail too.
        std::vector<std::string> parseLines;
        for (const auto& entry : logs.entries)
            if (entry.message.find("Couldn't parse") != std::string::npos) {
                parseLines.push_back(entry.message);
                EXPECT_EQ(entry.severity, gx::LogSeverity::info);
            }
        EXPECT_EQ(parseLines, std::vector<std::string>{std::string("Couldn't parse OneIntProperty: ") + c.why});
    }
}

TEST_F(ParsingTest, HeaderFieldsKeysAndEmptyElementTags)
{
    // Blanks and a tab around a key are trimmed, so children is recognised. The empty tag
    // <string/> gives the element's own name as its text, and the class becomes "string" although
    // baseClass is set.
    GXBNodeElement e = element("<dict>\n<key> children\t</key><array/>\n<key>customClass</key><string/>"
                               "<key>baseClass</key><string>GXNode</string><key>memberVarAssignmentType</key>"
                               "<integer></integer></dict>");
    EXPECT_EQ(e.customClass.text, "string");
    EXPECT_EQ(e.className(), "string");
    EXPECT_TRUE(e.children.empty());
    EXPECT_FALSE(e.memberVarAssignmentType.value.has_value());
    // An opening and closing pair with nothing between them gives no custom class, so className
    // falls back to baseClass. A type of 0 is a present value and differs from the unset one
    // above.
    GXBNodeElement plain = element("<dict><key>customClass</key><string></string><key>baseClass</key>"
                                   "<string>GXNode</string><key>memberVarAssignmentType</key><integer>0</integer>"
                                   "</dict>");
    EXPECT_EQ(plain.className(), "GXNode");
    EXPECT_EQ(plain.memberVarAssignmentType.value, std::optional<int>(0));
    // A line break in front of the key is not trimmed as blanks and tabs are, so the key is
    // unknown and its array is ignored.
    GXBNodeElement lineBreak = element("<dict><key>\nchildren</key><array><dict/></array></dict>");
    EXPECT_TRUE(lineBreak.children.empty());
}

// ---- documents: plistlib scenes, the cache and xmllint ----

class SceneTest : public gxtest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The resource directory is the one search path, so the scenes the tests write there are
        // found by their bare names.
        fileUtils()->setSearchPaths({m_resources});
        parameters.fileLoader = fileUtils();
        parameters.creationTable = &NodeFactory::defaultNodeCreators();
    }
    void python(const std::string& script)
    {
        gxtest::writeFile(m_resources + "make.py", script);
        std::string out;
        ASSERT_EQ(gxtest::run("/usr/bin/python3 " + m_resources + "make.py " + m_resources, &out), 0) << out;
    }
    // The cache pointer is passed by value: a caller that hands one in shares its documents across
    // calls, and a caller that passes none starts afresh each time.
    gx::GXNode* load(const std::string& name, std::shared_ptr<NodeFactory::GXBLoadingCache> cache = nullptr,
                     NodeFactory::NodeCallback callback = nullptr)
    {
        return GXBLoading::loadNodeGraph(name, parameters, cache, callback, Ids());
    }
    NodeFactory::NodeFactoryParameters parameters;
};

// The replacements edit plistlib's text by pattern and so depend on its tab indentation and sorted
// keys, with baseClass ahead of customClass. The second child's tag 1 gets the id size, which the
// root defines as 10, and the zOrder of x3 is there to fail.
const char* kScene = R"(import plistlib, sys
node = lambda cls, props, children=None, **kw: dict(baseClass=cls, properties=props,
        **({'children': children} if children is not None else {}), **kw)
prop = lambda name, value, **kw: dict(name=name, value=value, **kw)
root = node('GXNode', [prop('scale', [0.5]), prop('zOrder', 'x3'), prop('rotation', 1.5707964, type='Radians'),
                       prop('tag', 3)],
            [node('GXNode', [prop('tag', 0)], customClass='MyLayer'),
             node('GXNode', [prop('tag', 1)], displayName='second')],
            idDefinitions=['size', '10'], displayName='root', memberVarAssignmentName='rootMember')
text = plistlib.dumps({'nodeGraph': root}).decode()
# plistlib writes no attributes: mark the tag of the second child with an id, and the unknown child's dict.
text = text.replace('<integer>1</integer>', '<integer id="size">1</integer>')
text = text.replace('<dict>\n\t\t\t\t<key>baseClass</key>\n\t\t\t\t<string>GXNode</string>\n\t\t\t\t<key>customClass</key>',
                    '<dict blockIdInheritance="false">\n\t\t\t\t<key>baseClass</key>\n\t\t\t\t<string>GXNode</string>\n\t\t\t\t<key>customClass</key>', 1)
open(sys.argv[1] + '/scene.xml', 'w').write(text)
)";

TEST_F(SceneTest, PlistlibSceneBuildsTheTreeTheElementsDescribe)
{
    python(kScene);
    std::string out;
    ASSERT_EQ(gxtest::run("xmllint --noout " + m_resources + "scene.xml", &out), 0) << out;
    // The line of the unknown child is looked up through the attribute that marks it, so the test
    // holds no fixed line number for generated text.
    ASSERT_EQ(gxtest::run("grep -n 'blockIdInheritance=\"false\"' " + m_resources + "scene.xml | cut -d: -f1", &out),
              0);
    // Going through an int strips the newline that the command leaves after the number.
    const std::string unknownLine = std::to_string(std::stoi(out));
    gxtest::LogCapture logs;
    // There is no layouts directory in the resources; the scene is found by its base name.
    gx::GXNode* root = load("layouts/scene.xml");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getScaleX(), 0.5f);
    EXPECT_EQ(root->getScaleY(), 0.5f);
    // The scene gives 1.5707964 with the type Radians, and the node reports degrees.
    EXPECT_NEAR(root->getRotation(), 90, 1e-3);
    EXPECT_EQ(root->getTag(), 3);
    // The zOrder of x3 cannot be read, so the node gets 0, with the log line checked below.
    EXPECT_EQ(root->getZOrder(), 0);
    EXPECT_EQ(root->getAssignedName(), "root");
    ASSERT_EQ(root->getChildrenCount(), 1u); // the unknown class gets no node
    gx::GXNode* second = root->getChildByTag(10);
    ASSERT_NE(second, nullptr) << "the id definition replaces the tag";
    EXPECT_EQ(second->getAssignedName(), "second");
    EXPECT_EQ(logs.count("Couldn't parse OneIntProperty: invalid stoi argument"), 1);
    EXPECT_EQ(logs.count("Class MyLayer is unhandled in GXBLoaderNodeFactory 596 found in " +
                         fileUtils()->fullPathForFilename("scene.xml") + " (line " + unknownLine + ")"),
              1);
}

TEST_F(SceneTest, MemberNamesReachTheAssignerBeforeChildrenAreBuilt)
{
    python(kScene);
    // Records how many children the node has at the moment of the call. The finished root has one
    // child, so a count of 0 shows that the assigner ran first. No other node in the scene has a
    // member name.
    struct Assigner : GXBMemberVariableAssigner {
        std::vector<std::pair<std::string, unsigned int>> seen;
        bool assignMemberVariable(gx::GXObject*, const char* name, gx::GXNode* node) override
        {
            seen.emplace_back(name, node->getChildrenCount());
            return true;
        }
    } assigner;
    parameters.memberVariableAssigner = &assigner;
    ASSERT_NE(load("scene.xml"), nullptr);
    EXPECT_EQ(assigner.seen, (std::vector<std::pair<std::string, unsigned int>>{{"rootMember", 0u}}));
}

TEST_F(SceneTest, ParseErrorsNameTinyxmlsErrorAndXmllintsLine)
{
    gxtest::writeFile(m_resources + "bad.xml", "<plist>\n<dict>\n<key>nodeGraph</key>\n<dict>\n</array>\n</dict>\n"
                                               "</plist>\n");
    std::string out;
    // The nonzero exit confirms that xmllint rejects the text as well, before its message is
    // searched for the line.
    EXPECT_NE(gxtest::run("xmllint --noout " + m_resources + "bad.xml", &out), 0);
    // xmllint names the end tag's line and the line of the element left open; tinyxml2 reports the latter.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("tag mismatch: dict line ([0-9]+) and array"))) << out;
    const int xmllintLine = std::stoi(m[1]);
    gxtest::writeFile(m_resources + "empty.xml", "");
    gxtest::LogCapture logs;
    EXPECT_EQ(load("bad.xml"), nullptr);
    EXPECT_EQ(logs.count("Error in XML parsing of GXBLoader : XML_ERROR_MISMATCHED_ELEMENT on line " +
                         std::to_string(xmllintLine)),
              1)
        << out;
    EXPECT_EQ(load("empty.xml"), nullptr);
    EXPECT_EQ(logs.count("Error in XML parsing of GXBLoader : XML_ERROR_EMPTY_DOCUMENT on line 0"), 1);
    EXPECT_EQ(load("missing.xml"), nullptr);
    EXPECT_EQ(logs.count("Error in GXBLoading : the file missing.xml does not exist"), 1);
}

TEST_F(SceneTest, CacheReadsOnceAndNeverKeepsAFailedDocument)
{
    python(kScene);
    auto cache = std::make_shared<NodeFactory::GXBLoadingCache>();
    std::vector<std::string> files;
    NodeFactory::NodeCallback callback = [&](const NodeVisitor& v, gx::GXNode*) {
        if (v.node->getAssignedName() == "root")
            files.push_back("x");
    };
    ASSERT_NE(load("scene.xml", cache, callback), nullptr);
    // From here on the file on disk is no scene at all, so the next load can succeed from the
    // cache alone.
    gxtest::writeFile(m_resources + "scene.xml", "broken");
    ASSERT_NE(load("a/scene.xml", cache, callback), nullptr); // same base name: the cached document
    EXPECT_EQ(cache->documents.size(), 1u);

    gxtest::LogCapture logs;
    // The file does not exist yet. The load fails and must leave no entry, or the load after the
    // script has run would meet that failure again.
    EXPECT_EQ(load("late.xml", cache), nullptr);
    EXPECT_EQ(cache->documents.size(), 1u);
    // Swaps the 12 characters of '/scene.xml' with its quotes, so the same script writes late.xml.
    python(std::string(kScene).replace(std::string(kScene).find("'/scene.xml'"), 12, "'/late.xml'"));
    EXPECT_NE(load("late.xml", cache), nullptr) << "a failed read must not poison later loads";
    EXPECT_EQ(cache->documents.size(), 2u);
}

TEST_F(SceneTest, NestedDocumentsThatIncludeThemselvesAreRefused)
{
    // a.xml and b.xml include each other and self.xml includes itself, which covers the indirect
    // and the direct loop.
    python(R"(import plistlib, sys
def doc(name, nested):
    root = dict(baseClass='GXNode', properties=[dict(name='tag', value=1)],
                children=[dict(baseClass='GXBFile', properties=[dict(name='gxbFile', value=nested)])])
    open(sys.argv[1] + '/' + name, 'wb').write(plistlib.dumps({'nodeGraph': root}))
doc('a.xml', 'b.xml')
doc('b.xml', 'a.xml')
doc('self.xml', 'self.xml')
)");
    gxtest::LogCapture logs;
    for (const char* name : {"a.xml", "self.xml"}) {
        gx::GXNode* root = load(name);
        // The outer document still gives a node: it is the inner inclusion that is refused.
        ASSERT_NE(root, nullptr) << name;
    }
    // One message for each starting file. From a.xml the loader goes into b.xml and refuses a.xml
    // there; from self.xml it refuses at the first nested step.
    EXPECT_EQ(logs.count("includes itself (directly or through other documents); not loaded"), 2);
}

} // namespace

namespace {

// Words are joined with a bar and combined as bits: Pulse is 1 and GenericButton 2, so naming
// GenericButton twice along with Pulse gives 3. Words must match exactly, and one bad word, even
// just a leading blank or a small letter, makes the whole result 0.
TEST(FocusHandlerFlagsTest, WordsAndNumbersGiveTheFlagByte)
{
    gxtest::LogCapture logs;
    struct Case {
        const char* text;
        int flags;
        const char* logged;
    } cases[] = {
        {"Pulse|Highlight", 17, nullptr},
        {"GenericButton|Pulse|GenericButton", 3, nullptr},
        {"All", 31, nullptr},
        {"None|Pulse", 1, nullptr},
        {"Pulse| Highlight", 0, "Error while parsing FocusHandlerFlags: ' Highlight' is not a valid flag\n"},
        {"pulse", 0, "Error while parsing FocusHandlerFlags: 'pulse' is not a valid flag\n"},
        {"Pulse|Bogus|Highlight", 0, "Error while parsing FocusHandlerFlags: 'Bogus' is not a valid flag\n"},
        // Numbers are the flag byte, clamped to the five flags.
        {"  17", 17, nullptr},
        {"0", 0, nullptr},
        {"255", 31, nullptr},
        {"-4", 0, nullptr},
    };
    for (const Case& c : cases) {
        // All rows share one capture, so the check looks at the growth of the count and not at its
        // total.
        const int before = c.logged ? logs.count(c.logged) : 0;
        EXPECT_EQ(focusHandlerFlagsFromText(c.text), c.flags) << c.text;
        if (c.logged) {
            EXPECT_EQ(logs.count(c.logged), before + 1) << c.text;
        }
    }
    EXPECT_EQ(logs.count("Bogus"), 1);
    EXPECT_EQ(logs.count("'Highlight'"), 0);
}

} // namespace
