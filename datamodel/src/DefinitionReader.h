#pragma once
// Reads a definition resource of the data-model library into messages.
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

namespace kvdm {
class KVDataModelLib;
namespace detail {

using Messages = std::vector<std::unique_ptr<google::protobuf::Message>>;
// Throws on a missing resource or a parse error.
Messages readDefinition(const KVDataModelLib& lib, const std::string& resourceName);

} // namespace detail
} // namespace kvdm
