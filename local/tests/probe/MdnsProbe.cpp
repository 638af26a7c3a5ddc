// Publishes or browses with the multicast-DNS manager; the discovery tests
// run it inside network namespaces.
//   local_mdns_probe [--stop-file PATH] publish <seconds> <name> <port> <displayName> [key=value ...]
//   local_mdns_probe [--stop-file PATH] browse <seconds>
// Publishing lasts until PATH exists (at most <seconds>), then withdraws and
// prints WITHDRAWN. Browsing prints BROWSING once it listens and lasts until
// the first host is removed (at most <seconds>, or until PATH exists).
#include "vrnlocal/mdns/MdnsManager.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/trivial.hpp>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/stat.h>

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Stops the loop once the file appears; the tests create it when they have
// seen what they wait for.
void watchStopFile(asio::io_context& io, const std::shared_ptr<asio::steady_timer>& timer, const std::string& path)
{
    timer->expires_after(std::chrono::milliseconds(50));
    timer->async_wait([&io, timer, path](const std::error_code& ec) {
        if (ec)
            return;
        if (exists(path))
            io.stop();
        else
            watchStopFile(io, timer, path);
    });
}

} // namespace

int main(int argc, char** argv)
{
    boost::log::core::get()->set_filter(boost::log::trivial::severity >= boost::log::trivial::error);
    std::string stopFile;
    if (argc >= 3 && std::string(argv[1]) == "--stop-file") {
        stopFile = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::cerr << "usage: local_mdns_probe [--stop-file PATH] publish|browse <seconds> ...\n";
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
        manager->setPublication(
            info, [](const std::error_code& ec) { std::cout << "PUBLISH-ERROR " << ec.message() << std::endl; });
        manager->setMode(mdns::kModePublishing);
        asio::post(io, [] { std::cout << "PUBLISHING" << std::endl; });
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
            [&io](const mdns::MdnsRemovedInfo& info) {
                std::cout << "REMOVED " << info.name << std::endl;
                io.stop();
            },
            [](const std::error_code& ec) { std::cout << "BROWSE-ERROR " << ec.message() << std::endl; });
        manager->setMode(mdns::kModeBrowsing);
        // Posted after the mode change, so it runs once the sockets are open.
        asio::post(io, [] { std::cout << "BROWSING" << std::endl; });
    } else {
        std::cerr << "bad arguments\n";
        return 2;
    }
    auto stopTimer = std::make_shared<asio::steady_timer>(io);
    if (!stopFile.empty())
        watchStopFile(io, stopTimer, stopFile);
    io.run_for(std::chrono::seconds(seconds));
    stopTimer->cancel();
    if (mode == "publish") {
        // Withdraw: the goodbye follows one second after the last announcement
        // and is repeated two seconds later, so a slow start still sends one.
        manager->setMode(mdns::kModeNone);
        io.restart();
        io.run_for(std::chrono::milliseconds(3500));
        std::cout << "WITHDRAWN" << std::endl;
    }
    return 0;
}
