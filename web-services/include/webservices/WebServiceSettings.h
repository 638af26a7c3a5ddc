#pragma once
// Where the web services go and how long a transfer may take: process-wide
// settings read when a request is built, so tests (and the debug console)
// can point every service at another host.
//
// Contract:
// - Hosts are texts appended directly after "http://" or "https://"; each
//   ends with "/" so that a path can follow. Defaults are the production
//   hosts.
// - Setters and getters may be called from any thread (a mutex guards them);
//   a request reads them once, when it builds its URL.
#include <chrono>
#include <string>

namespace VRN {

class WebServiceSettings {
public:
    WebServiceSettings() = delete;

    // The account service's REST API ("api.vornhale.com/").
    static std::string apiHost();
    static void setApiHost(const std::string& host);
    // The maker's site API base ("www.vornhale.com/api/common/").
    static std::string siteApiBase();
    static void setSiteApiBase(const std::string& base);
    // The hosted status page ("status.vornhale.com/") and its test pages'
    // host ("status-tests.vornhale.com", no trailing slash: the test path
    // starts with "/").
    static std::string statusPageHost();
    static void setStatusPageHost(const std::string& host);
    static std::string statusTestHost();
    static void setStatusTestHost(const std::string& host);

    // OAuth client credentials of this application: the identifier ("kv-win")
    // and the secret (configuration of the deployment, empty by default).
    // The secret is held in the obfuscated form of VRN::obfuscateString and
    // revealed only when a grant is made.
    static std::string oauthClientId();
    static void setOAuthClientId(const std::string& clientId);
    static std::string oauthClientSecret();
    static void setOAuthClientSecret(const std::string& secret);
    // The password-strength service's host ("passwords.vornhale.com/") and
    // its API key (configuration, empty by default).
    static std::string passwordStrengthHost();
    static void setPasswordStrengthHost(const std::string& host);
    static std::string passwordStrengthApiKey();
    static void setPasswordStrengthApiKey(const std::string& key);

    // Transfer time-outs: connecting (15 s) and the whole transfer (60 s).
    static std::chrono::milliseconds connectTimeout();
    static std::chrono::milliseconds transferTimeout();
    static void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer);

    // libcurl's diagnostics on standard error (off by default); the values
    // of authorisation and cookie headers, sent or received, and of secret
    // query items never appear in them.
    static bool verboseTransfers();
    static void setVerboseTransfers(bool verbose);

    // Restores every default.
    static void reset();
};

// Whether what goes by that name (a query item, a setting) is never shown
// by the logs: the name holds "password", "secret", "token", "assertion",
// "ticket", "email", "apikey" or "api_key" (any case), or is "pw".
bool isSecretNameForLog(const std::string& name);

// The URL text with the value of every query item whose name is secret
// (isSecretNameForLog) replaced by "***": what logs show.
std::string redactURLForLog(const std::string& url);

} // namespace VRN
