// The loader picks a parser by extension; fixtures are written into a
// scratch bundle and use protobuf's own built-in message types.
#include "VRN/Data.h"
#include "VRN/Library.h"
#include "VRN/MessageLoader.h"
#include "VRN/XmlMessageReader.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/wrappers.pb.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using VRN::ProtobufParser;

// A temporary resource root with one bundle and a library that reads from it. Each test builds its
// own, so files written by one are not seen by another.
struct ScratchBundle {
    std::string root;
    std::unique_ptr<VRN::LibraryBase> library;
    ScratchBundle()
    {
        char tmpl[] = "/tmp/kvloader.XXXXXX";
        root = mkdtemp(tmpl);
        // The dot in the folder name is deliberate: one test needs a path whose last dot is not in
        // the file name.
        std::system(("mkdir -p '" + root + "/Loader.bundle/sub.dir'").c_str());
        const std::string previous = VRN::LibraryBase::getResourceRoot();
        VRN::LibraryBase::setResourceRoot(root);
        // Built between the two calls that set the root, because a library keeps the root that is
        // current at its construction.
        library = std::make_unique<VRN::LibraryBase>("Loader");
        VRN::LibraryBase::setResourceRoot(previous);
    }
    ~ScratchBundle() { std::system(("rm -rf '" + root + "'").c_str()); }
    void write(const std::string& name, const std::string& content)
    {
        std::ofstream(root + "/Loader.bundle/" + name) << content;
    }
};

const char* kStringValue = R"(<message class="google.protobuf.StringValue" value="from xml"/>)";

// Returns the text of the expected refusal. Another type of exception passes through and fails the
// test, and the fallback text equals none of the expected messages.
std::string loadFailure(ScratchBundle& b, const std::string& name)
{
    try {
        ProtobufParser::parseResource(*b.library, name, false, VRN::URL());
    } catch (const ProtobufParser::NoSuitableParserFoundException& e) {
        return e.message();
    }
    return "no exception";
}

// A parser that only records that it ran.
class MarkerParser : public ProtobufParser {
public:
    std::shared_ptr<Messages> parse(std::shared_ptr<VRN::Data> data) override
    {
        auto list = std::make_shared<Messages>();
        // The list takes over the raw pointer, so it is not deleted here.
        auto* value = new google::protobuf::StringValue();
        value->set_value("marker:" + data->toString());
        list->push_back(value);
        return list;
    }
    std::shared_ptr<Messages> parseFile(const std::string&) override { return nullptr; }
};

ProtobufParser::Factory markerFactory()
{
    return [](VRN::LibraryBase&, bool) { return std::make_unique<MarkerParser>(); };
}

std::string firstValue(const std::shared_ptr<ProtobufParser::Messages>& list)
{
    EXPECT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);
    // A message of another type gives null here and so an empty string, which fails the caller's
    // comparison without a crash.
    auto* value = dynamic_cast<google::protobuf::StringValue*>(list->at(0));
    return value ? value->value() : std::string();
}

TEST(MessageLoader, RegistryStartsWithTheXmlReader)
{
    EXPECT_EQ(ProtobufParser::parsers().count("protoxml"), 1u);
}

TEST(MessageLoader, NameWithoutExtensionTriesTheRegisteredOnes)
{
    ScratchBundle b;
    b.write("Thing.protoxml", kStringValue);
    EXPECT_EQ(firstValue(ProtobufParser::parseResource(*b.library, "Thing", false, VRN::URL())), "from xml");
    EXPECT_EQ(firstValue(ProtobufParser::parseResource(*b.library, "Thing.protoxml", false, VRN::URL())), "from xml");
}

TEST(MessageLoader, MissingOrUnknownResourcesNameTheResourceAsGiven)
{
    ScratchBundle b;
    b.write("Thing.protoxml", kStringValue);
    // This file exists, so its failure below comes from the extension, for which no parser is
    // registered.
    b.write("Thing.xml", kStringValue);
    EXPECT_EQ(loadFailure(b, "Nothing"), "Could not find resource Nothing");
    EXPECT_EQ(loadFailure(b, "Nothing.protoxml"), "Could not find resource Nothing.protoxml");
    EXPECT_EQ(loadFailure(b, "Thing.xml"), "Could not find resource Thing.xml");
    // A trailing dot counts as an empty extension, not as a missing one, so Thing.protoxml is not
    // tried.
    EXPECT_EQ(loadFailure(b, "Thing."), "Could not find resource Thing.");
    // The dot of the folder makes "dir/Thing" the extension.
    b.write("sub.dir/Thing.protoxml", kStringValue);
    EXPECT_EQ(loadFailure(b, "sub.dir/Thing"), "Could not find resource sub.dir/Thing");
}

TEST(MessageLoader, EmptyDefinitionGivesAnEmptyList)
{
    ScratchBundle b;
    b.write("Empty.protoxml", "<definitions><!-- nothing yet --></definitions>");
    auto list = ProtobufParser::parseResource(*b.library, "Empty", false, VRN::URL());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
}

TEST(MessageLoader, ExtensionsAreTriedInAscendingOrderAndCanBeReplaced)
{
    ScratchBundle b;
    b.write("Thing.protoxml", kStringValue);
    b.write("Thing.aaa", "A");
    // The registry is shared by the whole process. This is a copy, written back at the end so that
    // later tests find the XML reader again.
    auto saved = ProtobufParser::parsers();
    ProtobufParser::registerParser("aaa", markerFactory());
    // Both files would fit the name, but "aaa" sorts before "protoxml" and is tried first.
    EXPECT_EQ(firstValue(ProtobufParser::parseResource(*b.library, "Thing", false, VRN::URL())), "marker:A");
    // Registering an extension again replaces its parser: the marker now returns the raw XML where
    // the reader gave "from xml".
    ProtobufParser::registerParser("protoxml", markerFactory());
    EXPECT_EQ(firstValue(ProtobufParser::parseResource(*b.library, "Thing.protoxml", false, VRN::URL())),
              "marker:" + std::string(kStringValue));
    ProtobufParser::parsers() = saved;
}

TEST(MessageLoader, FileBaseUrlReadsBesideTheBase)
{
    ScratchBundle b;
    b.write("sub.dir/Near.protoxml", kStringValue);
    VRN::URL base;
    // The trailing slash makes the folder itself the base. The file lies in sub.dir and not at the
    // top of the bundle, so it is found only through this base.
    ASSERT_TRUE(base.initWithFilePath(b.root + "/Loader.bundle/sub.dir/"));
    EXPECT_EQ(firstValue(ProtobufParser::parseResource(*b.library, "Near.protoxml", false, base)), "from xml");
    EXPECT_EQ(firstValue(ProtobufParser::parseResource(*b.library, "Near", false, base)), "from xml");
}

TEST(MessageLoader, TakenMessagesOutliveTheList)
{
    auto list = std::make_shared<ProtobufParser::Messages>();
    list->push_back(new google::protobuf::StringValue());
    list->push_back(new google::protobuf::StringValue());
    std::unique_ptr<google::protobuf::Message> kept = list->take(1);
    // Taking a message leaves null in its slot and does not shift the others, so indices stay
    // valid.
    EXPECT_EQ(list->at(1), nullptr);
    // Destroys the list with the message it still owns; the one taken out must survive this.
    list.reset();
    EXPECT_EQ(kept->GetTypeName(), "google.protobuf.StringValue");
}

TEST(XmlMessageReader, ParseFileResolvesInheritanceBesideTheFile)
{
    ScratchBundle b;
    b.write("sub.dir/Base.protoxml",
            R"(<message class="google.protobuf.FileDescriptorProto" name="base.proto"><dependency>a</dependency></message>)");
    // The child names no class and takes it from the base, which is looked up in the child's own
    // folder.
    b.write("sub.dir/Child.protoxml",
            R"(<message inherits="Base.protoxml" package="p"><dependency>b</dependency></message>)");
    VRN::ProtobufXMLParser reader(*b.library, false);
    auto list = reader.parseFile(b.root + "/Loader.bundle/sub.dir/Child.protoxml");
    ASSERT_EQ(list->size(), 1u);
    auto* file = dynamic_cast<google::protobuf::FileDescriptorProto*>(list->at(0));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name(), "base.proto");
    EXPECT_EQ(file->package(), "p");
    // Repeated fields add up, with "a" from the base first and "b" from the child after it, while
    // single fields such as the package are set on top.
    ASSERT_EQ(file->dependency_size(), 2);
    EXPECT_EQ(file->dependency(1), "b");
}

TEST(XmlMessageReader, UnreadableFileIsReported)
{
    ScratchBundle b;
    VRN::ProtobufXMLParser reader(*b.library, false);
    const std::string path = b.root + "/none.protoxml";
    try {
        reader.parseFile(path);
        FAIL() << "no exception";
    } catch (const VRN::Exception& e) {
        // The line break at the end is part of the message.
        EXPECT_EQ(e.message(), "Unable to read protobuf xml " + path + "\n");
    }
}

} // namespace
