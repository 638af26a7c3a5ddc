/*
 * Translates failure numbers from several sources into one numbering with English texts, carried
 * in std::error_code under a single category. Each errorCodeFrom function maps what one source
 * reports to a plain int of that numbering. make_error_code then wraps such an int, and the
 * category's message() finds its text. Zero stands for success, and numbers a table does not list
 * end in a general code instead of failing.
 */
#include "asyncclient/Error.h"

#include <cerrno>
#include <map>

namespace async {
namespace {

const std::map<int, const char*>& messages()
{
    // Built once, on first use, and only read afterwards. The numbers on the left are the ones the
    // mapping functions below return, so renumbering a row here means changing their tables too.
    static const std::map<int, const char*> table = {
        {1, "Client disconnected"},
        {2, "Cannot resume game"},
        {3, "Server disconnected"},
        {4, "Client timeout"},
        {5, "Unknown Auth Error"},
        {6, "Access Denied"},
        {7, "Server Full"},
        {8, "Need Authentification"},
        {9, "Unknown Game Type"},
        {10, "Unknown Device"},
        {11, "Not your turn"},
        {12, "Unknown player"},
        {13, "Unknown game"},
        {14, "You have reached the maximum number of games allowed.\nPlease finish some of your ongoing games."},
        {15, "Unknown devive token"},
        {16, "current player is bot"},
        {17, "not your invitation"},
        {18, "you forfeited"},
        {19, "you left"},
        {20, "you ran out of time"},
        {21, "player already in lobby"},
        {22, "Invitation denied"},
        {23, "Bad request"},
        {24, "Wrong state"},
        {25, "Duplicate session"},
        {26, "Player not in lobby"},
        {27, "Maintenance Mode"},
        {28, "Bad version"},
        {29, "Game not started"},
        {30, "Wrong game"},
        {31, "No local player"},
        {32, "Game data is corrupted"},
        {33, "Game is corrupted"},
        {34, "Unknown error"},
        {35, "Banned"},
        {36, "Server error"},
        {37, "Not enough Karma"},
        {38, "Too may games"},
        {39, "Game full"},
        {40, "You have been ignored"},
        {41, "The password is incorrect"},
        {42, "Duplicate Player"},
        {43, "Not Enough ranked games played"},
        {44, "Not Enough Rank Score"},
        {45, "In Game"},
        {46, "No such game"},
        {47, "Forbidden"},
        {48, "Game over"},
        {49, "Not completed yet"},
        {50, "Cannot parse opaque private data"},
        {51, "Hotswap timeout"},
        {52, "Replaced by bot"},
        {53, "Outdated rules engine version"},
        {54, "Recent rules engine version"},
        {55, "Connection Access Denied"},
        {56, "Game not joinable"},
        {57, "Connection refused"},
        {58, "Connection timed out"},
        {59, "Connection closed"},
        {60, "Secure connection failed"},
    };
    return table;
}

// A miss inserts nothing, as operator[] would, so the tables can be const.
int lookup(const std::map<int, int>& table, int key, int fallback)
{
    auto it = table.find(key);
    return it == table.end() ? fallback : it->second;
}

bool isTlsCategory(const std::error_category& category)
{
    const std::string name = category.name();
    // Only a match at position 0 counts, which takes in both "asio.ssl" and "asio.ssl.stream".
    return name.rfind("asio.ssl", 0) == 0;
}

} // namespace

const char* async_category_impl::name() const noexcept { return "async_category2"; }

std::string async_category_impl::message(int code) const
{
    // Success has no row in the table; without this test it would get the text meant for unlisted
    // codes.
    if (code == 0)
        return std::string();
    auto it = messages().find(code);
    return it == messages().end() ? "Unknow Error code" : it->second;
}

const std::error_category& async_category()
{
    // Error categories compare by address, so there must be one instance for
    // errorCodeFromTransport to recognise these errors.
    static const async_category_impl category;
    return category;
}

// The string argument is ignored: the text comes from the number alone.
std::error_code make_error_code(int code, const std::string&) { return std::error_code(code, async_category()); }

// Server numbers overlap this numbering with other meanings: server 4 becomes 27, "Maintenance
// Mode", while 4 here is "Client timeout".
int errorCodeFromServer(int serverCode)
{
    static const std::map<int, int> table = {{1, 11},  {2, 12},  {3, 13},  {4, 27},  {5, 14},  {6, 15},
                                             {7, 18},  {8, 20},  {9, 19},  {10, 21}, {11, 17}, {12, 16},
                                             {13, 22}, {14, 23}, {15, 24}, {16, 25}, {17, 26}};
    return lookup(table, serverCode, 34);
}

// Unlisted reasons give 5, "Unknown Auth Error", where the other tables fall back to 34.
int errorCodeFromConnectionError(int reason)
{
    static const std::map<int, int> table = {{1, 55}, {2, 7}, {3, 27}, {4, 8}, {5, 9}, {6, 36}, {7, 35}};
    return lookup(table, reason, 5);
}

int errorCodeFromTransport(const std::error_code& error)
{
    if (!error)
        return 0;
    // Already in this numbering, so the value passes through unchanged.
    if (error.category() == async_category())
        return error.value();
    // The end of the stream ("asio.misc" 2, or cut during the TLS handshake: "asio.ssl.stream" 1) or a
    // connection the peer or the system dropped.
    const std::string category = error.category().name();
    const bool endOfStream =
        (category == "asio.misc" && error.value() == 2) || (category == "asio.ssl.stream" && error.value() == 1);
    // "asio.ssl.stream" 1 also has the TLS prefix; without the exception a cut stream would give
    // 60 instead of 59.
    if (isTlsCategory(error.category()) && !endOfStream)
        return 60;
    // The system's errors come in asio's own category or the standard ones alike: compared by their number.
    const bool systemError = category == "asio.system" || category == "system" || category == "generic";
    // Numbers of other categories are replaced by 0, so that one which happens to equal ETIMEDOUT
    // or EPIPE is not taken for it.
    const int value = systemError ? error.value() : 0;
    if (value == ETIMEDOUT)
        return 58;
    if (endOfStream || value == ECONNRESET || value == ECONNABORTED || value == EPIPE || value == ENOTCONN)
        return 59;
    return 57;
}

// Without a cause the result is 34 and the number is not looked at; cause 9 gives 6, "Access
// Denied".
int errorCodeFromJoinError(bool hasCause, int cause)
{
    static const std::map<int, int> table = {{1, 36}, {2, 37}, {3, 38}, {4, 39},  {5, 40}, {6, 41},
                                             {7, 56}, {8, 42}, {9, 6},  {10, 44}, {11, 43}};
    return hasCause ? lookup(table, cause, 34) : 34;
}

// Status 1 maps to 0, so this table can also report success.
int errorCodeFromObserveStatus(int status)
{
    static const std::map<int, int> table = {{1, 0}, {2, 45}, {3, 46}, {4, 47}, {5, 29}, {6, 48}};
    return lookup(table, status, 34);
}

} // namespace async
