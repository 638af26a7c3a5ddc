/*
 * Builds the session for the online game server from the stored settings: which server to call,
 * which root certificate to accept and which public keys to pin. Pins are parsed from
 * comma-separated hexadecimal text into digests, and the finished session gets the bot that takes
 * over from timed-out players.
 */
#include "kvapp/ApplicationBase.h"

#include "kvapp/KestrevaleLib.h"

#include "kvasyncengine/AsyncGameEngine.h"

#include "asyncclient/AsyncConnector.h"
#include "asyncclient/AsyncSession.h"

#include "VRN/Logging.h"
#include "VRN/StringUtils.h"

#include <cctype>

namespace VRN {

namespace {
// In order of precedence: the first key with a non-blank value names the server.
const char* const kServerKeys[] = {"asyncServerName", "customAsyncServerName", "hostname"};

// Two hexadecimal digits make one byte, so a 32-byte digest needs exactly 64 characters. On
// failure the digest may be partly written and must not be used.
bool parseDigest(const std::string& text, async::PublicKeyDigest& digest)
{
    if (text.size() != digest.size() * 2)
        return false;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const std::string pair = text.substr(2 * i, 2);
        // Both characters are checked beforehand because stoi would accept a sign or a blank, and
        // would stop quietly at "1g" with the value 1.
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        digest[i] = static_cast<unsigned char>(std::stoi(pair, nullptr, 16));
    }
    return true;
}

// A pin that does not read is left out: the check stays on and refuses rather
// than lets anything through.
std::vector<async::PublicKeyDigest> parsePins(const std::string& text)
{
    std::vector<async::PublicKeyDigest> pins;
    for (const std::string& item : StringUtils::split(text, ",")) {
        const std::string pin = StringUtils::trim(item);
        async::PublicKeyDigest digest{};
        if (pin.empty())
            continue;
        if (parseDigest(pin, digest))
            pins.push_back(digest);
        else
            BOOST_LOG_TRIVIAL(error) << "ApplicationBase::createAsyncClient - unreadable pin in asyncServerPins";
    }
    return pins;
}
} // namespace

std::shared_ptr<async::AsyncSession> ApplicationBase::createAsyncClient()
{
    ApplicationBaseSettings* settings = getSettings();
    std::string server;
    for (const char* key : kServerKeys) {
        server = StringUtils::trim(settings->getStringForKey(key, ""));
        if (!server.empty())
            break;
    }
    if (server.empty())
        server = kDefaultAsyncServer;
    async::SessionSettings session;
    session.client.tls.caFile = settings->getStringForKey("caFilePath", "");
    // Without a configured file, the root certificate shipped with the program's resources is
    // used.
    if (session.client.tls.caFile.empty())
        session.client.tls.caFile = kvapp::KestrevaleLib::getInstance().getResourcePath("vrnRootCA.pem");
    // This text, not the parsed list, turns the key check on, so a setting with only unreadable
    // pins still enables it.
    const std::string pins = StringUtils::trim(settings->getStringForKey("asyncServerPins", ""));
    session.client.tls.publicKeyPins = parsePins(pins);
    // Host names are always checked; keys whenever the settings pin them.
    auto client = async::AsyncSession::create(server, "KV", true, !pins.empty(), session);
    client->setPlayerTimeoutHandler(kvapp::HotSwapBot());
    return client;
}

} // namespace VRN
