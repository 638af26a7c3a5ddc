/*
 * Builds protobuf messages from XML by walking a parsed tinyxml2 document and setting fields
 * through protobuf reflection. Entering an element pushes a node for a package, message or field
 * onto one stack, text goes to the field on top of it, and leaving the element pops the node. A
 * finished top-level message moves from the pending slot to the result list that parse and
 * parseFile return. An element may start as a copy of another definition, which is loaded in a
 * nested parse. Any error clears the reader's state and leaves as an exception, so a caller gets
 * the whole list or none of it.
 */
#include "VRN/XmlMessageReader.h"

#include "VRN/Data.h"
#include "VRN/Library.h"
#include "VRN/StringUtils.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdio>
#include <cstring>

namespace VRN {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::Reflection;

// The reserved words of the format. Inside a message they lose their meaning as elements, because
// there each element name is looked up as a field.
const char* const ProtobufXMLParser::kPackageElement = "package";
const char* const ProtobufXMLParser::kMessageElement = "message";
const char* const ProtobufXMLParser::kClassAttribute = "class";
const char* const ProtobufXMLParser::kInheritsAttribute = "inherits";
const char* const ProtobufXMLParser::kNameAttribute = "name";

namespace {

// A definition may only name definitions of its own bundle: no absolute
// names and no ".." steps out of it.
bool staysInBundle(const std::string& name)
{
    // Backslashes count as separators here and in the loop, so both path styles meet the same
    // rule.
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    size_t start = 0;
    // Compares whole path components: "a/../b" is refused at its second component, while "a..b"
    // passes. With a trailing slash, as in "a/", the last round starts at name.size() and compares
    // an empty component, which is why the condition is <= and not <.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// Inherited definitions load through fresh readers; a definition that
// inherits itself, directly or in a ring, would recurse until the stack ends.
constexpr int kMaxInheritanceDepth = 32;
// Counts the inherited loads now open on this thread. It lives outside the reader because each
// load uses a new one, and per thread so that parallel parses don't add up.
thread_local int inheritanceDepth = 0;

// Lowers the count on exceptions too; otherwise failed loads would use up the depth left to later
// parses on the thread.
struct DepthGuard {
    DepthGuard() { ++inheritanceDepth; }
    ~DepthGuard() { --inheritanceDepth; }
};

std::string folderOf(const std::string& path)
{
    // Keeps the trailing slash, as the result serves as a base for relative names: "defs/race.xml"
    // gives "defs/", and a bare "race.xml" gives "./".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

ProtobufXMLParser::ProtobufXMLParser(LibraryBase& library, bool allowPartial)
    : _library(library), _allowPartial(allowPartial)
{
}

ProtobufXMLParser::~ProtobufXMLParser() = default;

void ProtobufXMLParser::registerXMLParser()
{
    registerParser("protoxml", [](LibraryBase& library, bool allowPartial) -> std::unique_ptr<ProtobufParser> {
        return std::make_unique<ProtobufXMLParser>(library, allowPartial);
    });
}

void ProtobufXMLParser::reset()
{
    // The stack goes first because its nodes hold plain pointers into messages that _messages or
    // _pending own.
    _stack.clear();
    _messages.reset();
    _pending.reset();
}

// Does not return, and the code after its calls relies on that: a null field or type is not tested
// again. Callers build the text from live messages before the call, so the reset here can destroy
// those messages.
void ProtobufXMLParser::fail(const std::string& message)
{
    reset();
    throw Exception(message);
}

std::shared_ptr<ProtobufParser::Messages> ProtobufXMLParser::walk(tinyxml2::XMLDocument& document)
{
    // The list must exist before the walk starts, since VisitExit appends to it without a check.
    _messages = std::make_shared<Messages>();
    try {
        document.Accept(this);
    } catch (...) {
        // Exceptions that did not come from this reader's own fail, such as one from a nested
        // load, must not leave half-built messages behind either.
        reset();
        throw;
    }
    // Takes a second reference first, because reset drops the member's.
    auto result = _messages;
    reset();
    return result;
}

std::shared_ptr<ProtobufParser::Messages> ProtobufXMLParser::parse(std::shared_ptr<Data> data)
{
    reset();
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Null data stops at the first test and ends in the same error as malformed XML. The base URL
    // is not touched here, so inherited names resolve against whatever was set before.
    if (!data || document.Parse(reinterpret_cast<const char*>(data->getBytes()), data->getSize()) != tinyxml2::XML_SUCCESS)
        fail("Unable to read protobuf xml");
    return walk(document);
}

std::shared_ptr<ProtobufParser::Messages> ProtobufXMLParser::parseFile(const std::string& path)
{
    reset();
    URL base;
    base.initWithFilePath(folderOf(path));
    // Has to happen before the walk: loadMessageFromFile reads the base URL to find inherited
    // definitions beside this file.
    setBaseURL(base);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        fail(StringUtils::format("Unable to read protobuf xml %s\n", path));
    return walk(document);
}

// Searches from the innermost node outwards. VisitExit passes the message it is closing as skip,
// so a null result then means that no other message encloses it.
Message* ProtobufXMLParser::currentMessage(const Message* skip) const
{
    for (auto it = _stack.rbegin(); it != _stack.rend(); ++it) {
        if (auto* node = dynamic_cast<const ProtobufXMLParserMessage*>(it->get())) {
            if (node->message() != skip)
                return node->message();
        }
    }
    return nullptr;
}

const FieldDescriptor* ProtobufXMLParser::currentField() const
{
    // Stops at the innermost message: a field of an outer message must never
    // be set on an inner one.
    for (auto it = _stack.rbegin(); it != _stack.rend(); ++it) {
        if (auto* node = dynamic_cast<const ProtobufXMLParserField*>(it->get()))
            return node->field();
        if (dynamic_cast<const ProtobufXMLParserMessage*>(it->get()))
            return nullptr;
    }
    return nullptr;
}

// Joins the names of the open packages, outermost first: package "b" inside package "a" gives
// "a.b". An outer package with an empty name adds no leading dot.
std::string ProtobufXMLParser::packagePath() const
{
    std::string path;
    for (const auto& node : _stack) {
        if (auto* package = dynamic_cast<const ProtobufXMLParserPackage*>(node.get())) {
            if (!path.empty())
                path += ".";
            path += package->packageName();
        }
    }
    return path;
}

std::unique_ptr<Message> ProtobufXMLParser::loadMessageFromFile(const std::string& name)
{
    if (!staysInBundle(name))
        fail(StringUtils::format("Inherited definition %s is outside the bundle", name));
    // The first load sees a count of 0, so 32 loads may be open inside one another and the 33rd is
    // refused.
    if (inheritanceDepth >= kMaxInheritanceDepth)
        fail(StringUtils::format("Inherited definition %s is nested too deeply (an inheritance loop?)", name));
    std::shared_ptr<Messages> list;
    {
        // The guard's block covers just the nested parse, so the count is back to its old value
        // before the result is checked.
        DepthGuard guard;
        list = parseResource(_library, name, true, getBaseURL());
    }
    if (!list)
        fail(StringUtils::format("Could not find file %s", name));
    // An empty file is refused as well as one with several messages, since the caller needs
    // exactly one to copy or extend.
    if (list->size() != 1)
        fail(StringUtils::format("file %s should only contain one message", name));
    // Moves ownership out of the list, so the message outlives it.
    return list->take(0);
}

// Converts text to the field's C++ type and stores it in the innermost open message. A repeated
// field gains one entry per call, while a singular one is overwritten, so a child element replaces
// a value given earlier as an attribute.
void ProtobufXMLParser::setFieldValue(const FieldDescriptor* field, const char* text)
{
    Message* message = currentMessage();
    if (!message)
        fail("Trying to assign field for no decoded message");
    const Reflection* reflection = message->GetReflection();
    const bool repeated = field->is_repeated();

    // Just string fields, which include protobuf's bytes type, have a meaning for no text; they
    // get the empty string.
    if (!text) {
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
            fail(StringUtils::format("Field %s with empty value", field->full_name()));
        text = "";
    }
    // Throws through fail, so no case goes on to store its default value after a failed
    // conversion.
    auto erroneous = [&]() { fail(StringUtils::format("Field %s with erroneous value \"%s\"", field->full_name(), text)); };

    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
        int value = 0;
        if (std::sscanf(text, "%d", &value) != 1)
            erroneous();
        repeated ? reflection->AddInt32(message, field, value) : reflection->SetInt32(message, field, value);
        break;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
        long long value = 0;
        if (std::sscanf(text, "%lld", &value) != 1)
            erroneous();
        repeated ? reflection->AddInt64(message, field, value) : reflection->SetInt64(message, field, value);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT32: {
        unsigned value = 0;
        if (std::sscanf(text, "%u", &value) != 1)
            erroneous();
        repeated ? reflection->AddUInt32(message, field, value) : reflection->SetUInt32(message, field, value);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT64: {
        long long value = 0;
        if (std::sscanf(text, "%lld", &value) != 1)
            erroneous();
        const auto stored = static_cast<uint64_t>(value);
        repeated ? reflection->AddUInt64(message, field, stored) : reflection->SetUInt64(message, field, stored);
        break;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
        double value = 0;
        if (std::sscanf(text, "%lf", &value) != 1)
            erroneous();
        repeated ? reflection->AddDouble(message, field, value) : reflection->SetDouble(message, field, value);
        break;
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
        float value = 0;
        if (std::sscanf(text, "%f", &value) != 1)
            erroneous();
        repeated ? reflection->AddFloat(message, field, value) : reflection->SetFloat(message, field, value);
        break;
    }
    case FieldDescriptor::CPPTYPE_BOOL: {
        bool value = false;
        // The spelling is exact: "True" and "1" are errors.
        if (std::strcmp(text, "true") == 0)
            value = true;
        else if (std::strcmp(text, "false") != 0)
            erroneous();
        repeated ? reflection->AddBool(message, field, value) : reflection->SetBool(message, field, value);
        break;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
        // Values may be written in lower case: "gold" is looked up as "GOLD". An enum value whose
        // declared name has lower-case letters can therefore not be found. Just ASCII letters
        // change, whatever the locale.
        std::string upper(text);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        const EnumValueDescriptor* value = field->enum_type()->FindValueByName(upper);
        if (!value)
            erroneous();
        repeated ? reflection->AddEnum(message, field, value) : reflection->SetEnum(message, field, value);
        break;
    }
    case FieldDescriptor::CPPTYPE_STRING:
        repeated ? reflection->AddString(message, field, text) : reflection->SetString(message, field, text);
        break;
    default:
        // Message fields would end here; setAttributes and VisitEnter both sort them out
        // beforehand.
        fail(StringUtils::format("Invalid type %d for Field %s", static_cast<int>(field->cpp_type()), field->full_name()));
    }
}

// Needs the element's message to be on the stack already, as it uses currentMessage without a null
// check; both callers push it just before.
void ProtobufXMLParser::setAttributes(const tinyxml2::XMLElement& element)
{
    Message* message = currentMessage();
    const Descriptor* type = message->GetDescriptor();
    for (const tinyxml2::XMLAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        const std::string name = a->Name();
        // These two steer how the message is created and were read by the caller. Looked up as
        // fields, they would fail in most messages.
        if (name == kClassAttribute || name == kInheritsAttribute)
            continue;
        const FieldDescriptor* field = type->FindFieldByName(name);
        if (!field)
            fail(StringUtils::format("Field %s not Found in message %s", name, type->full_name()));
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            fail(StringUtils::format("Field %s cannot be set as attribute in message %s", name, type->full_name()));
        setFieldValue(field, a->Value());
    }
}

void ProtobufXMLParser::enterMessageField(const tinyxml2::XMLElement& element, Message* parent,
                                          const FieldDescriptor* field)
{
    const Reflection* reflection = parent->GetReflection();
    // Each element of a repeated field appends a new submessage. A singular field hands back the
    // same submessage each time, so a second element of that name adds to the first. The parent
    // owns the result in both cases.
    Message* sub = field->is_repeated() ? reflection->AddMessage(parent, field) : reflection->MutableMessage(parent, field);
    _stack.push_back(std::make_unique<ProtobufXMLParserMessage>(element.Name(), sub));
    if (const char* inherits = element.Attribute(kInheritsAttribute)) {
        std::unique_ptr<Message> base = loadMessageFromFile(inherits);
        // Copying across types is a fatal check in protobuf: refuse it first.
        if (base->GetDescriptor() != sub->GetDescriptor())
            fail(StringUtils::format("file %s holds a %s, not the %s of field %s", std::string(inherits),
                                     base->GetDescriptor()->full_name(), sub->GetDescriptor()->full_name(),
                                     field->full_name()));
        // CopyFrom replaces the whole content, so it must come before the attributes and child
        // elements, which then override single inherited values.
        sub->CopyFrom(*base);
    }
    setAttributes(element);
}

// Chooses the type by class name or, when there is no class attribute, takes it from the inherited
// definition. Class "Race" within package "game" is looked up as "game.Race", and just types
// compiled into the program can be found.
void ProtobufXMLParser::enterTopLevelMessage(const tinyxml2::XMLElement& element)
{
    std::unique_ptr<Message> message;
    if (const char* className = element.Attribute(kClassAttribute)) {
        const std::string package = packagePath();
        const std::string qualified = package.empty() ? std::string(className) : package + "." + className;
        const Descriptor* type = DescriptorPool::generated_pool()->FindMessageTypeByName(qualified);
        if (!type)
            fail(StringUtils::format("Could not find type for message %s", qualified));
        if (const Message* prototype = MessageFactory::generated_factory()->GetPrototype(type))
            message.reset(prototype->New());
    } else if (const char* inherits = element.Attribute(kInheritsAttribute)) {
        message = loadMessageFromFile(inherits);
    }
    if (!message)
        fail("Could not create message");
    // _pending owns the message while it is being filled; the stack node has just a plain pointer,
    // so the two must be cleared together.
    _pending = std::move(message);
    _stack.push_back(std::make_unique<ProtobufXMLParserMessage>(element.Name(), _pending.get()));
    setAttributes(element);
}

bool ProtobufXMLParser::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute*)
{
    const std::string name = element.Name();
    // An open message decides first: inside one, an element is a field or an error. Package and
    // message elements count just outside, where other names are passed over but their children
    // are still visited.
    if (Message* message = currentMessage()) {
        const FieldDescriptor* field = message->GetDescriptor()->FindFieldByName(name);
        if (!field)
            fail(StringUtils::format("Field %s not Found in message %s", name, message->GetDescriptor()->full_name()));
        if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            enterMessageField(element, message, field);
        else
            _stack.push_back(std::make_unique<ProtobufXMLParserField>(name, field));
    } else if (name == kPackageElement) {
        const char* packageName = element.Attribute(kNameAttribute);
        _stack.push_back(std::make_unique<ProtobufXMLParserPackage>(packageName ? packageName : ""));
    } else if (name == kMessageElement) {
        enterTopLevelMessage(element);
    }
    return true;
}

bool ProtobufXMLParser::VisitExit(const tinyxml2::XMLElement& element)
{
    // Elements that VisitEnter passed over pushed no node, so the top of the stack belongs to
    // another element and must stay.
    if (_stack.empty() || _stack.back()->elementName() != element.Name())
        return true;
    if (auto* node = dynamic_cast<ProtobufXMLParserMessage*>(_stack.back().get())) {
        Message* message = node->message();
        // The closing node is still on the stack, hence the skip argument. Submessages fail this
        // test and stay with their parents; the top-level message passes to the list.
        if (!currentMessage(message) && _pending.get() == message)
            _messages->push_back(_pending.release());
        // Runs for nested messages too, inner ones first, so the error names the innermost
        // incomplete type. If it fails, the reset also discards the list that has just received
        // the message.
        if (!_allowPartial && !message->IsInitialized())
            fail(StringUtils::format("Message not initialized %s (required fields:%s)",
                                     message->GetDescriptor()->full_name(), message->InitializationErrorString()));
    }
    _stack.pop_back();
    return true;
}

bool ProtobufXMLParser::Visit(const tinyxml2::XMLText& text)
{
    // Whitespace is preserved by the parser, so the indentation between a message's child elements
    // arrives here as text. currentField is null there and the text is dropped.
    if (const FieldDescriptor* field = currentField())
        setFieldValue(field, text.Value());
    return true;
}

} // namespace VRN
