/*
 * Parses a named protobuf resource through the library and moves its messages, in order, into a
 * vector the caller owns; a null parse result gives an empty vector.
 */
#include "DefinitionReader.h"

#include "kvdm/DataModelLib.h"

#include <VRN/MessageLoader.h>
#include <VRN/URL.h>

namespace kvdm {
namespace detail {

Messages readDefinition(const KVDataModelLib& lib, const std::string& resourceName)
{
    auto parsed = VRN::ProtobufParser::parseResource(const_cast<KVDataModelLib&>(lib), resourceName, false, VRN::URL());
    Messages out;
    if (parsed)
        for (size_t i = 0; i < parsed->size(); ++i)
            out.push_back(parsed->take(i));
    return out;
}

} // namespace detail
} // namespace kvdm
