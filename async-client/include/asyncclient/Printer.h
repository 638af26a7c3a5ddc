#pragma once
// Debug text of one protocol envelope for the packet log: a short summary
// for the busiest message types, the protobuf text format for the others.
// Opaque game bytes are decoded by optional hooks, else shown by size.
// Contract: copyable, no shared state; a hook that throws lets the error out.
#include <functional>
#include <string>
#include <vector>

namespace com::vornhale::mm {
class Message;
}
namespace com::vornhale::async {
class GameConfiguration;
class GameList;
class MulticastDataRequest;
class StatusReport;
} // namespace com::vornhale::async
namespace google::protobuf {
template <typename T>
class RepeatedPtrField;
}

namespace async {

struct Printer {
    std::function<std::string(const std::string&)> stateHook;
    std::function<std::string(const std::vector<unsigned char>&)> dataHook;
    std::function<std::string(const std::vector<unsigned char>&)> configurationDataHook;
    std::function<std::string(const std::string&)> summaryHook;
    std::function<std::string(const std::string&)> userDataHook;

    std::string operator()(const com::vornhale::mm::Message& envelope) const;
    std::string printGameList(const com::vornhale::async::GameList& list) const;
    std::string
    printStatusReports(const google::protobuf::RepeatedPtrField<com::vornhale::async::StatusReport>& reports) const;
    std::string printMulticastData(const com::vornhale::async::MulticastDataRequest& request) const;
    std::string printConfiguration(const com::vornhale::async::GameConfiguration& configuration) const;
};

} // namespace async
