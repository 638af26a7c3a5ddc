#pragma once
// The game's application object: configures the engine for Kestrevale,
// opens the main window (85 % of the screen, aspect between 4:3 and 16:9),
// installs the shared services screens use (colours, avatars, cursor,
// tracking, news) and runs the first scene.
//
// Contract:
// - Main thread only; one per process (sharedApplication).
// - Launch fails (run() returns at once) when no window can be opened.
// - The news manager is made, and its download started, on the first
//   request; the local-network service likewise.
// - With "console" among the arguments the debug console listens on
//   127.0.0.1 with the commands "settings" and "engine" added.
// - Launch installs the authentication manager with the launch options'
//   sign-in flow and the store partner (identity and ticket from the
//   settings "steamId" and "steamTicket"; not running without them), and
//   the launch options' online games manager (none without a factory).
// - Launch also starts telling the screens when the online authorisation
//   (the player's token) is gained or lost (OnlineAuthorizationWatcher).
// - The store's launch parameter "_context" (on this platform the argument
//   "_context=<game id>") opens that online game once the first scene runs
//   (the manager's openGameFromNotification, silent sign-in).
// - Destruction stops the schedulers, saves the tracking file, removes the
//   shared managers it installed and shuts the sound manager down.
#include "kvapp/ApplicationBase.h"
#include "kvapp/KV2Authentication.h"

#include "gx/GXObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gx {
class RssFeedManager;
class UserActivityTracking;
namespace extension {
class OnlineGamesManager;
class StatsHeartBeatEventScheduler;
class TrackerCacheFileManagerVFS;
} // namespace extension
} // namespace gx

namespace VRN {
class LocalService;

// Every 0.1 s: drops cached data nothing uses any more (sprite frames, textures).
class GarbageCollector : public gx::GXObject {
public:
    static gx::GXObjectPtr<GarbageCollector> create();
    ~GarbageCollector() override;
    void start();
    void collect(float dt);

private:
    GarbageCollector() = default;
};
} // namespace VRN

namespace kvapp {

class OnlineAuthorizationWatcher;

class KV2Application : public VRN::ApplicationBase {
public:
    // What launch does beside the window, for a program that wants less (tests, benchmarks).
    struct LaunchOptions {
        int frames = 0;     // stop after this many frames; 0 runs until the window closes
        bool window = true; // false: no window, director or first scene
        std::string resourceRoot;
        // Makes the first scene (the main screen, which lives in a later
        // library); an empty scene when unset.
        std::function<gx::GXScene*()> firstScene;
        // Names the pictures the first scene shows at once: decoded on a
        // worker while the window opens, so that its first frame decodes none.
        std::function<std::vector<std::string>()> firstScenePictures;
        // The automation server the debug tools start (it lives in a later library); none when unset.
        cucumber::CucumberAutomation automation;
        // Makes the sign-in flow (the sign-in panels, a later library); without
        // it every sign-in ends at once without a token.
        SignInFlowFactory signInFlow;
        // Makes the game's online games manager (the online screens, a later library).
        std::function<gx::GXObjectPtr<gx::extension::OnlineGamesManager>()> onlineGamesManager;
        // Makes the local-network service on its first use; the machine's own when unset.
        std::function<std::unique_ptr<VRN::LocalService>()> localService;
    };

    KV2Application();
    explicit KV2Application(LaunchOptions options);
    ~KV2Application() override;
    static KV2Application* sharedApplication();
    // Registers the files the application and its services write, each with the most its writer
    // writes of it, with gx::WrittenFiles; before the application is made, its start reads them first.
    static void registerWrittenFiles();

    std::string getProductName() const override { return "Kestrevale"; }
    std::string getProductIdentifier() const override { return "com.vornhale.kestrevale"; }
    std::string getGameCode() const override { return "KV"; }

    bool applicationDidFinishLaunching() override;

    // The first scene: the launch options' factory, else an empty scene.
    virtual gx::GXScene* createFirstScene();
    gx::RssFeedManager* getRssFeedManager();
    VRN::LocalService* getLocalService();
    gx::UserActivityTracking* getUserActivityTracking() const { return _activity.get(); }
    const std::shared_ptr<gx::extension::TrackerCacheFileManagerVFS>& getTrackerCache() const { return _trackerCache; }
    gx::extension::StatsHeartBeatEventScheduler* getHeartBeatScheduler() const { return _heartBeat.get(); }
    // The ids of the games on screen (the running game screen's, when there is one).
    void setActiveIdsProvider(std::function<void(std::vector<std::string>&)> provider);

    // The main window's size for the current screen.
    static void initialWindowSize(int& width, int& height);
    // Folders searched for resources, language first, in the order used.
    std::vector<std::string> resourceSearchPaths() override;
    std::vector<std::string> resourceRoots() const;
    static const std::vector<std::string>& resourceFolders();

    const LaunchOptions& getLaunchOptions() const { return _options; }
    unsigned int framesDrawn() const { return _frames; }
    // Whether the launch finished: services installed and, in window mode, the window open on its first scene.
    bool launched() const { return _launched; }

protected:
    void addConsoleCommands(gx::Console& console) override;

private:
    bool _openWindow();
    void _installServices();
    // The achievements manager over the engine, reporting to the account service.
    void _installAchievements();
    void _startAnalytics();
    void _startTracking();
    void _watchConnectivity();
    void _installFrameHooks();
    void _stopServices();
    void _openGameOfLaunchParameter();

    LaunchOptions _options;
    std::unique_ptr<gx::RssFeedManager> _rss;
    std::unique_ptr<VRN::LocalService> _localService;
    gx::GXObjectPtr<gx::UserActivityTracking> _activity;
    gx::GXObjectPtr<gx::extension::StatsHeartBeatEventScheduler> _heartBeat;
    gx::GXObjectPtr<VRN::GarbageCollector> _collector;
    std::shared_ptr<gx::extension::TrackerCacheFileManagerVFS> _trackerCache;
    std::unique_ptr<OnlineAuthorizationWatcher> _authorizationWatcher;
    unsigned int _frames = 0;
    bool _launched = false;
};

// The program's window mode: "--frames N", "--resources DIR" and "console"
// among the arguments; firstScene makes the scene the window opens on,
// automation gives the server "console" starts, signInFlow makes the
// sign-in flow and onlineGamesManager the online games manager. Returns the
// exit code: 1 when the window could not open, else the run's own (0 when
// asked to quit, even before the first frame).
int runApplication(const std::vector<std::string>& arguments, std::function<gx::GXScene*()> firstScene = nullptr,
                   cucumber::CucumberAutomation automation = {}, SignInFlowFactory signInFlow = nullptr,
                   std::function<gx::GXObjectPtr<gx::extension::OnlineGamesManager>()> onlineGamesManager = nullptr,
                   std::function<std::vector<std::string>()> firstScenePictures = nullptr);

// Whether SDL can open a video device here (a display is reachable).
bool canOpenVideoDevice();

} // namespace kvapp
