#pragma once
// Reads protobuf messages from XML definition files ("protoxml") through
// descriptors and reflection, with no code per message type.
//
//   <package name="pb">
//     <message class="Region" region_id="farm1">
//       <terrain>farm</terrain>
//       <adjacentRegionID>sea1</adjacentRegionID>
//     </message>
//   </package>
//
// A "message" (or a message field's element) may start from the single
// message of another definition named by its "inherits" attribute; that name
// stays inside the reader's library bundle.
#include "VRN/MessageLoader.h"

#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

namespace google {
namespace protobuf {
class FieldDescriptor;
class Message;
} // namespace protobuf
} // namespace google

namespace VRN {

class ProtobufXMLParserNode {
public:
    explicit ProtobufXMLParserNode(std::string elementName) : _elementName(std::move(elementName)) {}
    virtual ~ProtobufXMLParserNode() = default;
    const std::string& elementName() const { return _elementName; }

private:
    std::string _elementName;
};

class ProtobufXMLParserPackage : public ProtobufXMLParserNode {
public:
    explicit ProtobufXMLParserPackage(std::string packageName)
        : ProtobufXMLParserNode("package"), _packageName(std::move(packageName))
    {
    }
    const std::string& packageName() const { return _packageName; }

private:
    std::string _packageName;
};

// Does not own its message: a sub-message belongs to its parent, a top-level
// message to the result list (or to the reader until its element closes).
class ProtobufXMLParserMessage : public ProtobufXMLParserNode {
public:
    ProtobufXMLParserMessage(std::string elementName, google::protobuf::Message* message)
        : ProtobufXMLParserNode(std::move(elementName)), _message(message)
    {
    }
    google::protobuf::Message* message() const { return _message; }

private:
    google::protobuf::Message* _message;
};

class ProtobufXMLParserField : public ProtobufXMLParserNode {
public:
    ProtobufXMLParserField(std::string elementName, const google::protobuf::FieldDescriptor* field)
        : ProtobufXMLParserNode(std::move(elementName)), _field(field)
    {
    }
    const google::protobuf::FieldDescriptor* field() const { return _field; }

private:
    const google::protobuf::FieldDescriptor* _field;
};

class ProtobufXMLParser : public ProtobufParser, public tinyxml2::XMLVisitor {
public:
    static const char* const kPackageElement;   // "package"
    static const char* const kMessageElement;   // "message"
    static const char* const kClassAttribute;   // "class"
    static const char* const kInheritsAttribute; // "inherits"
    static const char* const kNameAttribute;    // "name"

    ProtobufXMLParser(LibraryBase& library, bool allowPartial);
    ~ProtobufXMLParser() override;

    std::shared_ptr<Messages> parse(std::shared_ptr<Data> data) override;
    // The base URL becomes the file's folder, so "inherits" names resolve
    // beside the file.
    std::shared_ptr<Messages> parseFile(const std::string& path) override;

    // Registers this reader under "protoxml".
    static void registerXMLParser();

    // The single message of the named definition, owned by the caller.
    std::unique_ptr<google::protobuf::Message> loadMessageFromFile(const std::string& name);

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLText& text) override;

private:
    // Innermost message, skipping nodes whose message is `skip`.
    google::protobuf::Message* currentMessage(const google::protobuf::Message* skip = nullptr) const;
    const google::protobuf::FieldDescriptor* currentField() const;
    std::string packagePath() const;

    void setAttributes(const tinyxml2::XMLElement& element);
    void setFieldValue(const google::protobuf::FieldDescriptor* field, const char* text);
    void enterMessageField(const tinyxml2::XMLElement& element, google::protobuf::Message* parent,
                           const google::protobuf::FieldDescriptor* field);
    void enterTopLevelMessage(const tinyxml2::XMLElement& element);
    std::shared_ptr<Messages> walk(tinyxml2::XMLDocument& document);

    void reset();
    [[noreturn]] void fail(const std::string& message);

    LibraryBase& _library;
    bool _allowPartial;
    std::vector<std::unique_ptr<ProtobufXMLParserNode>> _stack;
    std::shared_ptr<Messages> _messages;
    // The top-level message between its element's start and end.
    std::unique_ptr<google::protobuf::Message> _pending;
};

} // namespace VRN
