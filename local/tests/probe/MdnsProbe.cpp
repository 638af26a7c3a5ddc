// Publishes or browses with the multicast-DNS manager for a few seconds;
// the discovery tests run it inside network namespaces.
//   local_mdns_probe publish <seconds> <name> <port> <displayName> [key=value ...]
//   local_mdns_probe browse <seconds>
#include "vrnlocal/mdns/MdnsManager.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::error);
    if (argc < 3) {
        std::cerr << "usage: local_mdns_probe publish|browse <seconds> ...\n";
        return 2;
    }
    const std::string mode = argv[1];
    const int seconds = std::atoi(argv[2]);
    asio::io_context io;
    auto manager = mdns::MdnsManagerGeneric::create(io, "kv2vornhale");

    if (mode == "publish" && argc >= 6) {
        mdns::MdnsPublishInfo info;
        info.name = argv[3];
        info.port = static_cast<uint16_t>(std::atoi(argv[4]));
        info.displayName = argv[5];
        for (int i = 6; i < argc; ++i) {
            std::string kv = argv[i];
            auto eq = kv.find('=');
            info.txt.emplace_back(kv.substr(0, eq), eq == std::string::npos ? "" : kv.substr(eq + 1));
        }
        manager->setPublication(info, [](const std::error_code& ec) {
            std::cout << "PUBLISH-ERROR " << ec.message() << std::endl;
        });
        manager->setMode(mdns::kModePublishing);
        std::cout << "PUBLISHING" << std::endl;
    } else if (mode == "browse") {
        manager->setBrowseHandlers(
            [](const mdns::MdnsAddedInfo& info) {
                std::cout << "ADDED " << info.name << " " << info.port << " ";
                for (std::size_t i = 0; i < info.addresses.size(); ++i)
                    std::cout << (i ? "," : "") << info.addresses[i].to_string();
                std::cout << " d=" << info.displayName;
                for (const auto& kv : info.txt)
                    std::cout << " " << kv.first << "=" << kv.second;
                std::cout << std::endl;
            },
            [](const mdns::MdnsRemovedInfo& info) { std::cout << "REMOVED " << info.name << std::endl; },
            [](const std::error_code& ec) { std::cout << "BROWSE-ERROR " << ec.message() << std::endl; });
        manager->setMode(mdns::kModeBrowsing);
    } else {
        std::cerr << "bad arguments\n";
        return 2;
    }
    io.run_for(std::chrono::seconds(seconds));
    if (mode == "publish") {
        // Withdraw: the goodbye follows one second after the last announcement.
        manager->setMode(mdns::kModeNone);
        io.restart();
        io.run_for(std::chrono::milliseconds(1500));
        std::cout << "WITHDRAWN" << std::endl;
    }
    return 0;
}
