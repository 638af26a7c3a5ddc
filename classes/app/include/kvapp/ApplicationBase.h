#pragma once
// The maker's application base: the settings object over the user defaults
// and the application object whose virtual operations configure a product.
//
// Contract:
// - One application per process; constructing it records the main thread.
//   Once it is gone, work handed to the main thread from another thread is
//   dropped (no frame runs it any more); the main thread's own runs at once.
//   The settings object is made by createSettings on first use.
// - Settings are read with a default when a key is missing and written at
//   once (the user defaults write their file to a temporary and rename it).
//   ownKeys() is the one list of the keys the program writes; a key written
//   anywhere in the program belongs in it.
//   Setters of volumes and text rendering apply their value straight away.
// - setupEngine() is the one-time engine set-up step: every later call
//   returns at once. Launch runs it, and so does every return to the
//   foreground.
// - The debug console listens on 127.0.0.1 only; activateConsole() is what
//   the "console" argument and the debug-tools switch do: it starts the
//   automation server first (initCucumberServer), when the program was
//   handed one (setCucumberAutomation), then the console.
// - initCucumberServer starts one server at most, on 127.0.0.1 and the port
//   "cucumberPort" (8889 when unset); a failure is logged as
//   "initCucumberServer failed: <what>" and leaves the program without one.
// - Destroying the application purges the shared node-loader library and
//   drops the operation pool it created.
// - While the application exists, every box tells an online client's failure
//   in its words (VRN::localizedErrorMessage): getAsyncErrorText, else the
//   category's message.
// - createAsyncClient makes an online session for the game server named by
//   the settings "asyncServerName", "customAsyncServerName", "hostname"
//   (the first set), else kDefaultAsyncServer; it trusts the CA file of
//   "caFilePath" (the system's store when empty) and checks the server's
//   key against the pins of "asyncServerPins" (SHA-256 digests in hex,
//   separated by commas) whenever pins are set.
#include "analytics/StatsTracker.h"
#include "kvapp/CucumberServer.h"
#include "gx/GXConsole.h"
#include "gx/GXObject.h"
#include "webservices/InfraStatus.h"
#include "gxplatform/GXEnhancedApplication.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace async {
class AsyncSession;
}

namespace gx {
class Console;
class GXScene;
namespace extension {
class GXNodeLoaderLibrary;
}
} // namespace gx

namespace VRN {

class PlayerColor;

class ApplicationBaseSettings : public gx::GXEnhancedApplicationSettings {
public:
    ApplicationBaseSettings() = default;
    ~ApplicationBaseSettings() override = default;
    static ApplicationBaseSettings* sharedSettings();
    // Every key the program itself writes ('*' for any run of characters),
    // handed to the user defaults before the restore: a salvage of the
    // settings keeps the named ones first, in this order (the device
    // identifier first), and other values leave them room; the patterns'
    // entries never take the named keys' room.
    static const std::vector<std::string>& ownKeys();

    bool flush() override;
    bool forceFlush() override;
    bool hasKey(const std::string& key) override;
    void removeKey(const std::string& key) override;
    bool getBoolForKey(const std::string& key, bool defaultValue) override;
    void setBoolForKey(const std::string& key, bool value) override;
    std::string getCheckedStringForKey(const std::string& key, const std::string& defaultValue) override;
    void setCheckedStringForKey(const std::string& key, const std::string& value) override;
    int getIntegerForKey(const std::string& key, int defaultValue) override;
    void setIntegerForKey(const std::string& key, int value) override;
    long getLongForKey(const std::string& key, long defaultValue) override;
    void setLongForKey(const std::string& key, long value) override;
    long long getLongLongForKey(const std::string& key, long long defaultValue) override;
    void setLongLongForKey(const std::string& key, long long value) override;
    float getFloatForKey(const std::string& key, float defaultValue) override;
    void setFloatForKey(const std::string& key, float value) override;
    double getDoubleForKey(const std::string& key, double defaultValue) override;
    void setDoubleForKey(const std::string& key, double value) override;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue) override;
    void setStringForKey(const std::string& key, const std::string& value) override;

    // The signed-in account's id ("vrnId"), 0 when there is none.
    int getVrnId();
    void setVrnId(int id);
    // The chosen colour, kept as its index ("playerColor"); the current set's
    // default colour when unset or out of range.
    PlayerColor* getPlayerColor();
    void setPlayerColor(const PlayerColor* color);

    // Volumes 0.0 to 1.0 ("musicVolume", "soundEffectsVolume", 1.0 when
    // absent); a muted category ("musicMuted", "soundEffectsMuted") plays at 0.
    float getMusicVolume();
    void setMusicVolume(float volume);
    float getSoundEffectsVolume();
    void setSoundEffectsVolume(float volume);
    bool isMusicMuted();
    void setMusicMuted(bool muted);
    bool isSoundEffectsMuted();
    void setSoundEffectsMuted(bool muted);
    // Hands the stored volumes to the sound manager's "Music" and "Default" categories.
    void applySoundVolumes();

    // Text rendering: "antiAliasing" (0 local space, 1 mipmaps, 2 screen
    // space), "directWriteEnabled", "textSuperSamplingRatio" (1.0 when absent).
    int getAntiAliasing();
    void setAntiAliasing(int mode);
    bool isDirectWriteEnabled();
    void setDirectWriteEnabled(bool enabled);
    float getTextSuperSamplingRatio();
    void setTextSuperSamplingRatio(float ratio);
    void applyTextRenderingSettings();
    // What reaches the label renderer: 1.0 to 4.0, 1.0 for anything not a number.
    static float clampSuperSamplingRatio(float ratio);

    // The debug console's port ("consolePort", 8888 when unset or out of range).
    int getConsolePort();
    // The automation server's port ("cucumberPort", 8889 when unset or out of range).
    int getCucumberPort();
    // "overriddenLanguageKey": a language code forced over the system's, empty when none.
    std::string getOverriddenLanguage();
    // Whether the key is in the settings at all, an empty value included:
    // an empty host setting turns its service off.
    bool hasEntry(const std::string& key);
    // Address of the news feed before the language code ("newsFeedAddress";
    // empty: no news is fetched).
    std::string getNewsFeedAddress();

    // Filled by the engine set-up step.
    const std::string& getDeviceIdentifier() const { return _deviceIdentifier; }
    void setDeviceIdentifier(const std::string& id) { _deviceIdentifier = id; }
    const std::string& getProductIdentifier() const { return _productIdentifier; }
    void setProductIdentifier(const std::string& id) { _productIdentifier = id; }

    static const char* const kDefaultNewsFeedAddress;

private:
    std::string _deviceIdentifier;
    std::string _productIdentifier;
};

class ApplicationBase : public gx::GXEnhancedApplication {
public:
    ApplicationBase();
    ~ApplicationBase() override;
    static ApplicationBase* sharedApplication();
    ApplicationBaseSettings* getSettings();

    void setCommandLineArguments(const std::vector<std::string>& arguments) override;
    const std::vector<std::string>& getCommandLineArguments() const { return _arguments; }
    bool isConsoleRequested() const { return _consoleFlag; }
    bool isConsoleActive() const { return _consoleActive; }
    bool isEngineSetUp() const { return _engineSetUp; }
    // Whether the calling thread constructed the application.
    static bool isMainThread();

    // The product.
    virtual std::string getProductName() const = 0;
    virtual std::string getProductIdentifier() const = 0;
    virtual std::string getGameCode() const = 0;
    gx::TargetPlatform getTargetPlatform() override { return gx::kTargetLinux; }
    // The localised text of an online error code ("OnlineError_<code>"); empty when it has none.
    virtual std::string getAsyncErrorText(int code) const;
    // "overriddenLanguageKey", else the system's language, when its ".lproj"
    // folder exists among the resources; "en" otherwise.
    virtual std::string getCurrentLanguageCode();
    // Whether the resources hold the texts of a language ("<code>.lproj").
    bool isLanguageSupported(const std::string& code);
    // Searches the resources with the language's folder first ("en" when the
    // language has no texts), until the next call; the settings keep theirs.
    void setResourceLanguage(const std::string& code);

    // A new online session for the game server of the settings (see above).
    virtual std::shared_ptr<async::AsyncSession> createAsyncClient();
    static constexpr const char* kDefaultAsyncServer = "async.vornhale.com";

    // "<product>/<version> linux/<kernel major.minor>", spaces removed from the kernel part.
    std::string buildUserAgent() const;
    // The one-time engine set-up step.
    void setupEngine();
    // Starts the debug console on 127.0.0.1 with the application's commands
    // and its screen hooks.
    bool activateConsole();
    // The automation server the debug tools start; nothing when none was handed over.
    void setCucumberAutomation(cucumber::CucumberAutomation automation) { _automation = std::move(automation); }
    bool initCucumberServer();
    bool hasCucumberServer() const { return _cucumberServer != nullptr; }
    // Stops the automation server (joining its thread); the destructor does it too.
    void shutdownCucumberServer() { _cucumberServer.reset(); }
    // The console's hooks into the screens: buttons are the nodes with the
    // button protocol, "showButtons" switches the controls' name display,
    // "iphoneXLayout show" puts the notch preview on the running screen (the
    // hook answers false for "hide" and when no screen runs).
    static gx::Console::UIHooks consoleScreenHooks();
    gx::Console* getConsole() const { return _console; }

    // The status manager the application owns for its whole life; the
    // console's "infraStatusTest" starts its fetches.
    StatusManager& getStatusManager() { return _statusManagerRunner->getStatusManager(); }
    // Non-zero while a problem of the online infrastructure is reported: the
    // status manager's level, which posts "InfraStatusChanged" when it
    // changes and on which the online restriction badges re-read it.
    int getInfraStatusIndicator() const { return _statusManagerRunner->getStatusManager().getLevel(); }

    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The screens are drawn for 1280 x 720 points; their widest panel needs
    // 1160: the window always shows at least 1160 x 720 points, scaled to fill
    // it (see GXEGLView::setDesignBox).
    static constexpr float kDesignWidth = 1280.0f;
    static constexpr float kDesignHeight = 720.0f;
    static constexpr float kDesignBoxWidth = 1160.0f;
    static constexpr float kMaxContentScale = 2.0f;

protected:
    gx::GXEnhancedApplicationSettings* createSettings() override;
    // Hooks of the set-up step: the engine fork's node loaders (in the order
    // the layouts expect) and the web services' configuration.
    virtual void registerEngineNodeLoaders(gx::extension::GXNodeLoaderLibrary* library);
    virtual void configureWebServices();
    // Keeps the step definitions in the program; run last by initCucumberServer.
    virtual void linkStepDefinitions();
    // Commands the console adds beside the engine's ("Other" category).
    virtual void addConsoleCommands(gx::Console& console);
    // The search paths: the language folder, the resource folders and the roots.
    virtual std::vector<std::string> resourceSearchPaths();

    // Analytics, run once at launch in this order: the tracking packs, the
    // tracking header, then the stats tracker with its caches kept in the
    // given tracker cache file. Stopped (and the cache file written) by
    // shutdownTrackers, which the destructor also runs.
    virtual void createTrackers();
    void fillTrackingHeader();
    void setupTrackers(const std::shared_ptr<TrackerCacheFileManager>& cacheFile);
    void shutdownTrackers();
    StatsTracker::ApplicationInfo makeApplicationInfo() const;
    StatsTracker::DeviceInfo makeDeviceInfo();
    virtual std::int32_t getAbTestGroupCount() const { return 2; }
    // The deployment's analytics key (the collector's own setting).
    virtual std::string getAnalyticsApiKey() const;

private:
    void _loadDeviceIdentifier();
    void _installUserAgent();

    std::vector<std::string> _arguments;
    bool _consoleFlag = false;
    bool _consoleActive = false;
    bool _engineSetUp = false;
    bool _ownsOperationPool = false;
    gx::GXObjectPtr<StatusManagerRunner> _statusManagerRunner;
    gx::Console* _console = nullptr;
    bool _inBackground = false;
    std::string _resourceLanguage;
    cucumber::CucumberAutomation _automation;
    std::unique_ptr<cucumber::CucumberServer> _cucumberServer;
};

} // namespace VRN
