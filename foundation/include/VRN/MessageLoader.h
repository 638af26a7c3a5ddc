#pragma once
// Turns a resource name into the protobuf messages that the resource
// defines. Parsers are registered by file extension; "protoxml" (the XML
// definition reader) is always there.
#include "VRN/Exception.h"
#include "VRN/URL.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace google {
namespace protobuf {
class Message;
}
} // namespace google

namespace VRN {

class Data;
class LibraryBase;

class ProtobufParser {
public:
    // The top-level messages of one resource, in definition order. The list
    // owns them; take() (or reading a slot and nulling it) keeps one beyond
    // the list's life.
    class Messages : public std::vector<google::protobuf::Message*> {
    public:
        Messages() = default;
        Messages(const Messages&) = delete;
        Messages& operator=(const Messages&) = delete;
        ~Messages();
        std::unique_ptr<google::protobuf::Message> take(size_t index);
    };

    class NoSuitableParserFoundException : public Exception {
    public:
        explicit NoSuitableParserFoundException(const std::string& message) : Exception(message) {}
    };

    using Factory = std::function<std::unique_ptr<ProtobufParser>(LibraryBase& library, bool allowPartial)>;
    // Keyed by extension without the dot, case-sensitive, ascending order.
    using Registry = std::map<std::string, Factory>;

    virtual ~ProtobufParser();

    virtual std::shared_ptr<Messages> parse(std::shared_ptr<Data> data) = 0;
    virtual std::shared_ptr<Messages> parseFile(const std::string& path) = 0;

    const URL& getBaseURL() const { return _baseURL; }
    void setBaseURL(const URL& url) { _baseURL = url; }

    // The process-wide registry, created with its "protoxml" entry on first use.
    // Fill it before parses run on several threads: it has no lock.
    static Registry& parsers();
    // Replaces any factory already registered under the extension.
    static void registerParser(const std::string& extension, Factory factory);
    // direct: read the file at the path; otherwise ask the library.
    static std::shared_ptr<Data> loadData(LibraryBase& library, const std::string& path, bool direct);
    // Picks the parser by the name's extension, or tries every registered
    // extension in order when the name has none. Throws
    // NoSuitableParserFoundException "Could not find resource %s".
    static std::shared_ptr<Messages> parseResource(LibraryBase& library, const std::string& name, bool allowPartial,
                                                   const URL& baseURL);

protected:
    URL _baseURL;
};

} // namespace VRN
