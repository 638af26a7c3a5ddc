/*
 * Runs a table of addresses through parseServerAddress, checking the result and both output
 * arguments for each row.
 */
#include "asyncclient/ServerAddress.h"

#include <gtest/gtest.h>

TEST(ServerAddress, PortsAreParsedAndRangeChecked)
{
    struct Case {
        const char* address;
        bool ok;
        const char* host;
        int port;
    };
    // Without a port the default 2445 is used. Brackets are stripped from an IPv6 host, a port
    // must be a whole number from 1 to 65535, and an empty host is refused.
    const Case cases[] = {
        {"game.example", true, "game.example", 2445},
        {"game.example:2446", true, "game.example", 2446},
        {"[::1]:3000", true, "::1", 3000},
        {"[::1]", true, "::1", 2445},
        {"game.example:", false, "", 0},
        {"game.example:70000", false, "", 0},
        {"game.example:0", false, "", 0},
        {"game.example:12ab", false, "", 0},
        {"game.example:1:2", false, "", 0},
        {"game.example:-1", false, "", 0},
        {":2445", false, "", 0},
        {"", false, "", 0},
        {"[::1", false, "", 0},
    };
    for (const auto& c : cases) {
        // These starting values differ from any expected result, so a refused address that had
        // written to its outputs would be noticed.
        std::string host = "unchanged";
        std::uint16_t port = 1;
        EXPECT_EQ(async::parseServerAddress(c.address, host, port), c.ok) << c.address;
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.address;
            EXPECT_EQ(port, c.port) << c.address;
        } else {
            EXPECT_EQ(host, "unchanged") << c.address;
            EXPECT_EQ(port, 1) << c.address;
        }
    }
}
