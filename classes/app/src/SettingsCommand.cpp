#include "kvapp/SettingsCommand.h"

#include "kvapp/ApplicationBase.h"

#include "VRN/StringUtils.h"
#include "gx/GXOperationPool.h"
#include "gx/UserDefaultDocument.h"
#include "webservices/WebServiceSettings.h"

#include <boost/log/trivial.hpp>

#include <sstream>

namespace kvapp {

namespace {

const char* const kSettingKeys[] = {"displayMode",
                                    "playerColor",
                                    "musicVolume",
                                    "soundEffectsVolume",
                                    "musicMuted",
                                    "soundEffectsMuted",
                                    "antiAliasing",
                                    "directWriteEnabled",
                                    "textSuperSamplingRatio",
                                    "vrnId",
                                    "consolePort",
                                    "overriddenLanguageKey",
                                    "newsFeedAddress",
                                    "caFilePath",
                                    "deviceUUID"};

// Parts of the names of settings that decide trust, hosts or paths: those
// read today ("caFilePath", "newsFeedAddress", "asyncServerName",
// "customAsyncServerName", "hostname", "siteApiBase",
// "CounterTrackingTSVOutputPath") and any added later (certificate pins,
// other services). Compared in any case.
const char* const kLockedParts[] = {"cafile",  "cabundle", "pin",   "cert",     "trust",  "host",   "server",
                                    "address", "url",      "base",  "endpoint", "domain", "proxy",  "path",
                                    "folder",  "secret",   "token", "password", "apikey", "ticket", "steamid"};

std::string listKeys(VRN::ApplicationBaseSettings& s)
{
    std::string out;
    for (const char* k : kSettingKeys)
        out += std::string(k) + " = " + (s.hasKey(k) ? s.getStringForKey(k, "") : "(default)") + "\n";
    return out;
}

// Secrets are masked as the logs mask them: whether one is set shows, not what it is.
std::string getKey(VRN::ApplicationBaseSettings& s, const std::string& key)
{
    if (!s.hasKey(key))
        return key + " = (unset)\n";
    return key + " = " + (VRN::isSecretNameForLog(key) ? "***" : s.getStringForKey(key, "")) + "\n";
}

std::string setKey(VRN::ApplicationBaseSettings& s, const std::string& key, const std::string& value)
{
    if (SettingsCommand::isLockedKey(key))
        return "Not writable from the console: '" + key + "'\n";
    s.setStringForKey(key, value);
    // Refused keys and values (one the settings file could not hold) are told in the log.
    if (!s.hasKey(key) || s.getStringForKey(key, "") != value)
        return (gx::UserDefaultDocument::isValidKey(key) ? "Not stored: '" : "Invalid key: '") + key + "'\n";
    s.applyTextRenderingSettings();
    s.applySoundVolumes();
    return key + " = " + s.getStringForKey(key, "") + "\n";
}

// A fetch of the infrastructure status, not a stored setting: "default"
// reads the status page, a level name that level's test page.
std::string testInfraStatus(const std::string& value)
{
    BOOST_LOG_TRIVIAL(info) << "infraStatusTest set to " << value;
    auto fetch = [value] {
        VRN::ApplicationBase* application = VRN::ApplicationBase::sharedApplication();
        if (!application)
            return;
        if (value == "default")
            application->getStatusManager().resetInfraStatusOverridenBaseAPI();
        else
            application->getStatusManager().setInfraStatusOverridenBaseAPI(value);
    };
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(fetch);
    else
        fetch();
    return std::string(SettingsCommand::kInfraStatusTest) + " = " + value + "\n";
}

} // namespace

bool SettingsCommand::isLockedKey(const std::string& key)
{
    for (const char* part : kLockedParts)
        if (VRN::StringUtils::containsIgnoreCase(key, part))
            return true;
    return false;
}

std::string SettingsCommand::run(const std::string& args)
{
    VRN::ApplicationBaseSettings* s = VRN::ApplicationBaseSettings::sharedSettings();
    if (!s)
        return "no settings\n";
    std::istringstream in(args);
    std::string verb, key, value;
    in >> verb >> key;
    std::getline(in >> std::ws, value);
    if (verb.empty())
        return listKeys(*s);
    if (verb == "get" && !key.empty() && value.empty())
        return getKey(*s, key);
    if (verb == "set" && key == kInfraStatusTest && !value.empty())
        return testInfraStatus(value);
    if (verb == "set" && !key.empty() && !value.empty())
        return setKey(*s, key, value);
    return "Unsupported argument: '" + args + "'. Usage: settings [get KEY | set KEY VALUE]\n";
}

} // namespace kvapp
