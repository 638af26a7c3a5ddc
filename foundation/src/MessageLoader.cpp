/*
 * Loads a resource by name and parses it into protobuf messages with a parser chosen by file
 * extension. The bytes come from the library or straight from a local file, depending on the base
 * URL. The first candidate whose data can be loaded gets a fresh parser, and its result or
 * exception is final.
 */
#include "VRN/MessageLoader.h"

#include "VRN/Data.h"
#include "VRN/Library.h"

#include <google/protobuf/message.h>

namespace VRN {

ProtobufParser::Messages::~Messages()
{
    // The list owns its messages. Slots emptied by take are null, which delete accepts.
    for (google::protobuf::Message* message : *this)
        delete message;
}

std::unique_ptr<google::protobuf::Message> ProtobufParser::Messages::take(size_t index)
{
    // at throws on a bad index before anything has changed hands. The slot is then set to null
    // instead of being erased, so the message is not deleted twice and the other indexes stay
    // valid.
    std::unique_ptr<google::protobuf::Message> message(at(index));
    (*this)[index] = nullptr;
    return message;
}

ProtobufParser::~ProtobufParser() = default;

std::shared_ptr<Data> ProtobufParser::loadData(LibraryBase& library, const std::string& path, bool direct)
{
    // A direct path is opened as it stands, without the library's provider or bundle folder.
    if (!direct)
        return library.loadResource(path);
    auto data = std::make_shared<Data>();
    if (!data->readFile(path))
        return nullptr;
    return data;
}

namespace {

std::shared_ptr<ProtobufParser::Messages> runParser(const ProtobufParser::Factory& factory, LibraryBase& library,
                                                    bool allowPartial, const URL& baseURL, std::shared_ptr<Data> data)
{
    // The parser lives for this one parse, whether it succeeds or throws.
    std::unique_ptr<ProtobufParser> parser = factory(library, allowPartial);
    parser->setBaseURL(baseURL);
    return parser->parse(std::move(data));
}

} // namespace

std::shared_ptr<ProtobufParser::Messages> ProtobufParser::parseResource(LibraryBase& library, const std::string& name,
                                                                        bool allowPartial, const URL& baseURL)
{
    std::string path = name;
    bool direct = false;
    // Without a file URL as base, the name goes to the library unchanged. With one, the name is
    // resolved against it, and only an absolute file URL is read directly.
    if (baseURL.isFileURL()) {
        URL location;
        location.initWithBaseURL(baseURL, name);
        direct = location.isAbsoluteFileURL();
        path = location.toLocalPath();
    }

    const Registry& registry = parsers();
    // The extension is taken from the name, so a dot in the base folder does not count: "menu.pb"
    // looks up "pb". An unknown extension does not try the other parsers and ends in the exception
    // below.
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        auto entry = registry.find(name.substr(dot + 1));
        if (entry != registry.end()) {
            if (auto data = loadData(library, path, direct))
                return runParser(entry->second, library, allowPartial, baseURL, std::move(data));
        }
    } else {
        // Without an extension each registered one is tried in the registry's order: with "pb"
        // registered, "menu" is looked for as "menu.pb".
        for (const auto& entry : registry) {
            if (auto data = loadData(library, path + "." + entry.first, direct))
                return runParser(entry.second, library, allowPartial, baseURL, std::move(data));
        }
    }
    throw NoSuitableParserFoundException(StringUtils::format("Could not find resource %s", name));
}

} // namespace VRN
