#pragma once
// The debug console's "settings" command over the application's settings:
// "settings" lists the usual keys, "settings get KEY" shows one and
// "settings set KEY VALUE" writes one, then applies the text-rendering and
// sound settings. Runs on the main thread.
//
// Contract:
// - "settings set infraStatusTest VALUE" stores nothing: it fetches the
//   infrastructure status into the application's status manager on the main
//   thread ("default": the status page; "none" ... "maintenance": that
//   level's test page; another name: nothing) and logs
//   "infraStatusTest set to VALUE".
// - Settings that decide whom the program trusts or where it goes or writes
//   (the CA file, certificate pins, service hosts and addresses, file paths,
//   secrets) are locked: "set" refuses them, changes nothing and says so.
//   Any local process can reach the console, and so could a web page were
//   it not for the console's own refusal of HTTP.
// - "get" shows a secret (a key the logs mask: VRN::isSecretNameForLog) as
//   "***" when it is set.
// - A "set" the settings refuse answers "Invalid key: 'KEY'" for a key that
//   is no element name, else "Not stored: 'KEY'" (a value the settings file
//   could not hold; the settings log why), and changes nothing.
#include <string>

namespace kvapp {

class SettingsCommand {
public:
    // The command's answer to one argument line.
    static std::string run(const std::string& args);
    // Whether "settings set" refuses the key.
    static bool isLockedKey(const std::string& key);

    static constexpr const char* kHelp = "settings [get KEY | set KEY VALUE]: the application's settings";
    static constexpr const char* kInfraStatusTest = "infraStatusTest";
};

} // namespace kvapp
