// Publishes or browses with the multicast-DNS manager; the discovery tests
// run it inside network namespaces.
//   local_mdns_probe [options] publish <seconds> <name> <port> <displayName> [key=value ...]
//   local_mdns_probe [options] browse <seconds>
// Publishing lasts until PATH exists (at most <seconds>), then withdraws and
// prints WITHDRAWN. Browsing prints BROWSING once it listens and lasts until
// the first host is removed (at most <seconds>, or until PATH exists).
// Options: --stop-file PATH; --unit-ms N, the length in milliseconds of one
// "second" of the announcement and query schedules; --verbose, the
// manager's log from info level on (on standard error).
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
    std::string stopFile;
    int unitMs = 0;
    bool verbose = false;
    while (argc >= 2 && std::string(argv[1]).rfind("--", 0) == 0) {
        const std::string option = argv[1];
        if (option == "--verbose") {
            verbose = true;
            argc -= 1;
            argv += 1;
            continue;
        }
        if (argc < 3 || (option != "--stop-file" && option != "--unit-ms"))
            break;
        if (option == "--stop-file")
            stopFile = argv[2];
        else
            unitMs = std::atoi(argv[2]);
        argc -= 2;
        argv += 2;
    }
    boost::log::core::get()->set_filter(boost::log::trivial::severity >=
                                        (verbose ? boost::log::trivial::info : boost::log::trivial::error));
    if (argc < 3) {
        std::cerr << "usage: local_mdns_probe [options] publish|browse <seconds> ...\n";
        return 2;
    }
    const std::string mode = argv[1];
    const int seconds = std::atoi(argv[2]);
    asio::io_context io;
    auto manager = mdns::MdnsManagerGeneric::create(io, "kv2vornhale");
    if (unitMs > 0)
        manager->setTimeUnitForTesting(std::chrono::milliseconds(unitMs));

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
