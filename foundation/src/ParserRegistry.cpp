#include "VRN/MessageLoader.h"
#include "VRN/XmlMessageReader.h"

namespace VRN {

ProtobufParser::Registry& ProtobufParser::parsers()
{
    static Registry* registry = nullptr;
    if (!registry) {
        static Registry instance;
        // Published before the XML reader registers itself through us.
        registry = &instance;
        ProtobufXMLParser::registerXMLParser();
    }
    return *registry;
}

void ProtobufParser::registerParser(const std::string& extension, Factory factory)
{
    parsers()[extension] = std::move(factory);
}

} // namespace VRN
