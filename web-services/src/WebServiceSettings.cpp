#include "webservices/WebServiceSettings.h"

#include "VRN/GuardedSettings.h"
#include "VRN/StringUtils.h"

namespace VRN {

namespace {

struct Settings {
    std::string apiHost = "api.vornhale.com/";
    std::string siteApiBase = "www.vornhale.com/api/common/";
    std::string statusPageHost = "status.vornhale.com/";
    std::string statusTestHost = "status-tests.vornhale.com";
    std::string oauthClientId = "kv-win";
    std::string oauthClientSecret; // obfuscated
    std::string passwordStrengthHost = "passwords.vornhale.com/";
    std::string passwordStrengthApiKey; // obfuscated
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds transferTimeout{60000};
    bool verbose = false;
};

template <typename T>
T read(T Settings::*field)
{
    return GuardedSettings<Settings>::read(field);
}

template <typename T>
void write(T Settings::*field, const T& value)
{
    GuardedSettings<Settings>::write(field, value);
}

// Masks by the name before the first "=", so "a=1&pw=x=y" becomes "a=1&pw=***". An item without
// "=" has no name to judge and passes through unchanged.
std::string redactItems(const std::string& query)
{
    std::string out;
    for (const auto& item : StringUtils::split(query, "&")) {
        if (!out.empty())
            out += "&";
        auto eq = item.find('=');
        out +=
            (eq != std::string::npos && isSecretNameForLog(item.substr(0, eq))) ? item.substr(0, eq + 1) + "***" : item;
    }
    return out;
}

} // namespace

std::string WebServiceSettings::apiHost() { return read(&Settings::apiHost); }
void WebServiceSettings::setApiHost(const std::string& host) { write(&Settings::apiHost, host); }
std::string WebServiceSettings::siteApiBase() { return read(&Settings::siteApiBase); }
void WebServiceSettings::setSiteApiBase(const std::string& base) { write(&Settings::siteApiBase, base); }
std::string WebServiceSettings::statusPageHost() { return read(&Settings::statusPageHost); }
void WebServiceSettings::setStatusPageHost(const std::string& host) { write(&Settings::statusPageHost, host); }
std::string WebServiceSettings::statusTestHost() { return read(&Settings::statusTestHost); }
void WebServiceSettings::setStatusTestHost(const std::string& host) { write(&Settings::statusTestHost, host); }
std::string WebServiceSettings::oauthClientId() { return read(&Settings::oauthClientId); }
void WebServiceSettings::setOAuthClientId(const std::string& clientId) { write(&Settings::oauthClientId, clientId); }
std::string WebServiceSettings::oauthClientSecret()
{
    return revealObfuscatedString(read(&Settings::oauthClientSecret));
}
void WebServiceSettings::setOAuthClientSecret(const std::string& secret)
{
    write(&Settings::oauthClientSecret, obfuscateString(secret));
}
std::string WebServiceSettings::passwordStrengthHost() { return read(&Settings::passwordStrengthHost); }
void WebServiceSettings::setPasswordStrengthHost(const std::string& host)
{
    write(&Settings::passwordStrengthHost, host);
}
std::string WebServiceSettings::passwordStrengthApiKey()
{
    return revealObfuscatedString(read(&Settings::passwordStrengthApiKey));
}
void WebServiceSettings::setPasswordStrengthApiKey(const std::string& key)
{
    write(&Settings::passwordStrengthApiKey, obfuscateString(key));
}
std::chrono::milliseconds WebServiceSettings::connectTimeout() { return read(&Settings::connectTimeout); }
std::chrono::milliseconds WebServiceSettings::transferTimeout() { return read(&Settings::transferTimeout); }

void WebServiceSettings::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer)
{
    // Both limits change within one update; two write calls would be two separate changes.
    GuardedSettings<Settings>::update([&](Settings& s) {
        s.connectTimeout = connect;
        s.transferTimeout = transfer;
    });
}

bool WebServiceSettings::verboseTransfers() { return read(&Settings::verbose); }
void WebServiceSettings::setVerboseTransfers(bool verbose) { write(&Settings::verbose, verbose); }

void WebServiceSettings::reset()
{
    // Replaces the whole value, so hosts and timeouts return to their defaults and both secrets
    // are blank until they are set again.
    GuardedSettings<Settings>::update([](Settings& s) { s = Settings(); });
}

// Words match anywhere in the name and in any case, so "access_token" and "Client_Secret" are both
// caught.
bool isSecretNameForLog(const std::string& name)
{
    // Credentials of the OAuth grants and the password-strength service too;
    // e-mail addresses (the account searches) are the player's own.
    for (const char* word : {"password", "secret", "token", "assertion", "ticket", "email", "apikey", "api_key"})
        if (StringUtils::containsIgnoreCase(name, word))
            return true;
    // Compared as a whole name, because as a fragment it would also hide a name such as "upward".
    return StringUtils::compareIgnoreCase(name, "pw") == 0;
}

std::string redactURLForLog(const std::string& url)
{
    auto q = url.find('?');
    if (q == std::string::npos)
        return url;
    // The fragment is split off before masking, or it would count as part of the last value and
    // vanish with it: "h/p?token=x#top" becomes "h/p?token=***#top".
    auto hash = url.find('#', q);
    std::string query = url.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1);
    std::string rest = hash == std::string::npos ? "" : url.substr(hash);
    return url.substr(0, q + 1) + redactItems(query) + rest;
}

} // namespace VRN
