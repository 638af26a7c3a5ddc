/*
 * Starts, wires together and tears down the game application. runApplication turns the command
 * line into launch options and runs the application; applicationDidFinishLaunching then installs
 * the services, opens the window if one is wanted, hooks into the frames, starts tracking and
 * shows the first scene. Later steps use what earlier ones put in place, such as the search paths
 * and the tracker cache, so their order matters. _launched marks a completed launch, and both the
 * teardown and the exit code read it. A scheduled cache cleaner and a probe for a usable display
 * stand beside this.
 */
#include "groundfloor/GXUITestMap.h"
#include "kvapp/KV2Application.h"
#include "onlineui/achievements/GXAchievementsManager.h"
#include "onlineui/boxes/OnlineFeatureRestrictionBadgeController.h"
#include "onlineui/games/OnlineGamesManager.h"
#include "kvapp/EngineCommand.h"
#include "kvapp/KV2Authentication.h"
#include "kvapp/KV2PersistentLeaderboard.h"

#include "webservices/SSOPartner.h"
#include "kvapp/KV2AvatarManager.h"
#include "kvapp/KV2UserDetailsService.h"
#include "kvapp/OnlineAuthorizationWatcher.h"
#include "kvapp/SettingsCommand.h"
#include "kvapp/WebAccessCurl.h"
#include "kvapp/WindowGeometry.h"
#include "kvbots/BotManager.h"
#include "analytics/StatsTracker.h"
#include "analytics/Tracker.h"
#include "gx/GXTextureCache.h"
#include "gx/GXThread.h"

#include "VRN/Library.h"
#include "VRN/Logging.h"
#include "VRN/NotificationCenter.h"
#include "VRN/SystemUtils.h"
#include "VRN/PlayerColorRGB.h"
#include "VRN/Version.h"
#include "gx/GXConsole.h"
#include "gx/GXCursor.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXOperationPool.h"
#include "gx/GXScene.h"
#include "gx/GXSceneGraphTouchDispatcher.h"
#include "gx/GXScheduler.h"
#include "gx/GXSpriteFrame.h"
#include "gx/GXTransitionFade.h"
#include "gx/GXWrittenFiles.h"
#include "gxext/controls/GXControl.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxmanagers/RssFeedManager.h"
#include "gxmanagers/TrackerCacheFileManager.h"
#include "gxmanagers/UserActivityTracking.h"
#include "gxplatform/GXCursorSDL.h"
#include "gxplatform/GXEGLView.h"
#include "sound/SoundManager.h"
#include "vrnlocal/LocalService.h"

#include <SDL.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#ifndef KV_GENERATED_RESOURCES_DIR
#define KV_GENERATED_RESOURCES_DIR ""
#endif

namespace VRN {

gx::GXObjectPtr<GarbageCollector> GarbageCollector::create()
{
    gx::GXObjectPtr<GarbageCollector> collector(new GarbageCollector());
    // The smart pointer holds its own reference, so the one that came with new is given up here;
    // otherwise the count could never fall to zero.
    collector->release();
    return collector;
}

GarbageCollector::~GarbageCollector()
{
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(this);
}

// Schedules collect at an interval of 0.1. Without a director nothing is scheduled and the object
// just stays idle.
void GarbageCollector::start()
{
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->scheduleSelector(
            gxschedule_selector(GarbageCollector::collect), this, 0.1f, false);
}

void GarbageCollector::collect(float)
{
    gx::GXDirector::sharedDirector()->purgeCachedData();
    gx::GXSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
}

} // namespace VRN

namespace kvapp {

namespace {

// The trackers' files in the writable folder.
const char* const kTrackerCacheFileName = "TrackerCache.json";
// UserActivityTracking::setup gets this bare name, while the tracker cache gets a full path built
// from getWritablePath(). Both names also go to registerWrittenFiles, so a file renamed here stays
// registered under the name it is written with.
const char* const kActivityFileName = "CacheTracking.json";

// stat follows symbolic links, so a link to a directory counts as one. An empty path, a missing
// one or one that cannot be read gives false, not an error.
bool isDirectory(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The game's own loaders join the library here as their node classes appear;
// the qualifier words of layouts test the settings and this platform.
void registerGameNodeLoaders(gx::extension::GXNodeLoaderLibrary* library)
{
    // The library gets a function rather than a finished state, so the display mode is read from
    // the settings at the moment of asking and a later change is seen. With no application yet,
    // the state keeps its default values.
    library->setQualifierStateProvider([] {
        gx::extension::GXBQualifierState state;
        if (auto* app = VRN::ApplicationBase::sharedApplication()) {
            state.displayMode = app->getSettings()->getDisplayMode();
            state.targetPlatform = static_cast<int>(app->getTargetPlatform());
        }
        return state;
    });
}

} // namespace

KV2Application::KV2Application() : KV2Application(LaunchOptions()) {}

KV2Application::KV2Application(LaunchOptions options) : _options(std::move(options))
{
    // The registration callback is global to the process while applications are objects, so a
    // second instance must not add it again.
    static bool registered = false;
    if (!registered) {
        registered = true;
        gx::extension::GXNodeLoaderLibrary::addRegistrationCallback(registerGameNodeLoaders);
    }
    // Set in the constructor because resourceRoots() reads the library's root later, during
    // launch. From the initialiser on, only _options may be read: the parameter has been moved
    // from.
    if (!_options.resourceRoot.empty())
        VRN::LibraryBase::setResourceRoot(_options.resourceRoot);
    setCucumberAutomation(_options.automation);
}

KV2Application::~KV2Application()
{
    // Steps must not wait on services that are going away.
    shutdownCucumberServer();
    _stopServices();
    // The application ends with the program: its audio thread is not waited on.
    if (_launched)
        VRN::SoundManager::getInstance()->shutdownAtExit();
}

// Gives null when no application exists and also when the running one is of another class, so
// callers have to test the result.
KV2Application* KV2Application::sharedApplication()
{
    return dynamic_cast<KV2Application*>(gx::GXApplication::sharedApplication());
}

// Undoes the launch and is called from the destructor, also after a launch that failed halfway;
// hence the tests for members that may never have been made. Users go before what they use: the
// scheduled objects first, then the trackers, then the cache they share.
void KV2Application::_stopServices()
{
    // The scheduler keeps its targets: unschedule them so that they can go.
    if (_activity) {
        // Saved while the object is still held, since the pointer is dropped a few lines below.
        _activity->save();
        if (gx::GXDirector::hasSharedInstance())
            gx::GXDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(_activity.get());
    }
    if (_heartBeat && gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(_heartBeat.get());
    _collector = nullptr;
    _heartBeat = nullptr;
    _activity = nullptr;
    _rss.reset();
    _localService.reset();
    // Cleared before the trackers shut down, so that a scene replaced from here on no longer calls
    // into StatsTracker.
    gx::GXDirector::setScreenDisplayTracker(nullptr);
    shutdownTrackers();
    // The trackers were handed this same cache by setupTrackers, so it is flushed after their
    // shutdown, when what they stored last is included. The reset then drops this object's share
    // of it.
    if (_trackerCache)
        _trackerCache->flush();
    _trackerCache.reset();
    if (gx::extension::AvatarManager::getInstance())
        gx::extension::AvatarManager::setInstance(nullptr);
    VRN::AchievementsManager::setInstance(nullptr);
    gx::extension::RemoteFetcher::registerFetcher(nullptr);
    // Others see the player leave at once, not when the server gives up on a silent connection.
    authentication::AuthenticationManager::disconnectBeforeQuit(std::chrono::seconds(2));
    authentication::AuthenticationManager::destroyInstance();
    // Same condition as at launch: the instance is reset here only if this application's options
    // supplied it.
    if (_options.onlineGamesManager)
        gx::extension::OnlineGamesManager::resetInstance();
    if (_launched)
        VRN::SSOPartner::clearRegisteredPartners();
    if (_launched)
        gx::extension::UserDetailsService::registerService(nullptr);
    if (_launched)
        VRN::setInternetConnectionCallback(nullptr);
}

// If SDL's video cannot start or reports no desktop mode, the screen size stays 0 x 0 and
// windowSizeForScreen has to choose a size without knowing the screen. Display 0 is the one
// measured.
void KV2Application::initialWindowSize(int& width, int& height)
{
    SDL_DisplayMode mode{};
    int screenWidth = 0, screenHeight = 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        // Kept initialised: the window opens on the same connection next.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            screenWidth = mode.w;
            screenHeight = mode.h;
        }
    }
    const WindowSize size = windowSizeForScreen(screenWidth, screenHeight);
    width = size.width;
    height = size.height;
}

// The order is the order of search: a picture in "16-9" hides one of the same name in "common",
// which in turn hides one in "small".
const std::vector<std::string>& KV2Application::resourceFolders()
{
    static const std::vector<std::string> folders = {"16-9", "common", "small", ""};
    return folders;
}

// Lists the existing directories that hold resources, the configured root first so that its files
// win over generated ones. Missing directories are left out, so the result can be empty.
std::vector<std::string> KV2Application::resourceRoots() const
{
    std::vector<std::string> roots;
    const std::string resources = VRN::LibraryBase::getResourceRoot();
    if (isDirectory(resources))
        roots.push_back(resources);
    // The layout compiler and the art generator write beside the resources of a build tree.
    const std::string exeDir = VRN::getExecutableDirectory();
    // Tries the folder beside the executable's directory, then the one fixed at build time. The
    // duplicate test compares the path text, so that a directory named the same way twice is
    // searched once.
    for (const std::string& generated : {exeDir + "/../generated-resources", std::string(KV_GENERATED_RESOURCES_DIR)})
        if (isDirectory(generated) && std::find(roots.begin(), roots.end(), generated) == roots.end())
            roots.push_back(generated);
    return roots;
}

// Builds the full search list, folder by folder and within a folder root by root. With roots A and
// B and the language "de" it starts A/de.lproj, B/de.lproj, A/en.lproj, B/en.lproj, A/16-9, B/16-9
// and has 2 x (2 + 4) = 12 entries; for "en" the second language step is skipped and 10 remain.
// Calling it has a side effect: the file utilities are left searching the bare roots until the
// caller installs the returned list.
std::vector<std::string> KV2Application::resourceSearchPaths()
{
    std::vector<std::string> roots = resourceRoots();
    std::vector<std::string> paths;
    // Appends the folder under every root, so the folder's rank outweighs the root's. An empty
    // folder name stands for the root itself.
    auto add = [&](const std::string& folder) {
        for (const std::string& root : roots)
            paths.push_back(folder.empty() ? root : root + "/" + folder);
    };
    // The language folder first, so that localised files win; "en" always stays as the fallback.
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths(roots);
    const std::string language = getCurrentLanguageCode();
    add(language + ".lproj");
    if (language != "en")
        add("en.lproj");
    for (const std::string& folder : resourceFolders())
        add(folder);
    return paths;
}

// Takes effect only once _startTracking has made _activity; an earlier call is ignored. The first
// scene is created after that step, so code that builds scenes can call this. It replaces the
// provider set at launch, which reports no ids.
void KV2Application::setActiveIdsProvider(std::function<void(std::vector<std::string>&)> provider)
{
    if (_activity)
        _activity->setActiveIdsProvider(std::move(provider));
}

// A missing factory and a factory that returns null both end in an empty scene, so runWithScene is
// never given null from here.
gx::GXScene* KV2Application::createFirstScene()
{
    if (_options.firstScene)
        if (gx::GXScene* scene = _options.firstScene())
            return scene;
    return gx::GXScene::create();
}

// Made on first use and owned by the application: the returned pointer must not be kept past
// _stopServices, which destroys the manager.
gx::RssFeedManager* KV2Application::getRssFeedManager()
{
    if (!_rss) {
        _rss = std::make_unique<gx::RssFeedManager>();
        _rss->init();
    }
    return _rss.get();
}

// Made on first use, with a factory from the options taking precedence over the default service.
// If that factory returns null, so does this method, and the next call asks the factory again.
VRN::LocalService* KV2Application::getLocalService()
{
    if (!_localService && _options.localService) {
        _localService = _options.localService();
    } else if (!_localService) {
        // The engine is set up before the settings are read for the device identifier, the same
        // order as in applicationDidFinishLaunching.
        setupEngine();
        _localService = VRN::createLocalService("kv2vornhale", getSettings()->getDeviceIdentifier(),
                                                VRN::getApplicationVersion(), VRN::Version(3, 0, 0));
    }
    return _localService.get();
}

// A false return ends the launch before _launched is set, which runApplication turns into exit
// code 1.
bool KV2Application::_openWindow()
{
    int width = 0, height = 0;
    initialWindowSize(width, height);
    gx::GXEGLView* view = gx::GXEGLView::create(getProductName(), width, height);
    if (!view) {
        BOOST_LOG_TRIVIAL(error) << "KV2Application - cannot open the main window";
        return false;
    }
    BOOST_LOG_TRIVIAL(info) << "Main window created: " << width << "x" << height;
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    // The scene-graph dispatcher must be in place before the view hands it touches.
    director->setTouchDispatcher(gx::GXSceneGraphTouchDispatcher::create());
    director->setOpenGLView(view);
    view->setDesignBox(gx::GXSize(kDesignBoxWidth, kDesignHeight));
    view->setMinimumWindowSize(kMinimumWindowSize.width, kMinimumWindowSize.height);
    // The override counts only from 1 up to kMaxContentScale. A missing key reads as 0 and so
    // falls back to 1, as does 0.5 or anything above the maximum.
    const float forced = getSettings()->getFloatForKey("overriddenContentScaleFactorKey", 0.0f);
    director->setContentScaleFactor(forced >= 1.0f && forced <= kMaxContentScale ? forced : 1.0f);
    // The screens lay out in the whole window, as after any resize: no letterbox bands at any aspect.
    const gx::GXSize frame = view->getFrameSize();
    view->onWindowResized(static_cast<int>(frame.width), static_cast<int>(frame.height));
    setAnimationInterval(1.0 / 60.0);
    director->setAnimationInterval(1.0 / 60.0);
    // Off unless KV_TEST_UI_MAP names a file: the UI checks click at its rectangles.
    gx::GXUITestMap::installFromEnvironment(director);
    return true;
}

void KV2Application::_installFrameHooks()
{
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    director->addFrameHook([] { VRN::SoundManager::getInstance()->update(); });
    // The hook captures this, so the director must not draw frames after the application is gone.
    director->addFrameHook([this] {
        ++_frames;
        if (_frames == 1) {
            BOOST_LOG_TRIVIAL(info) << "KV2Application - first frame drawn";
            BOOST_LOG_TRIVIAL(info) << "KV2Application - pictures decoded on the main thread before it: "
                                    << gx::GXTextureCache::sharedTextureCache()->mainThreadDecodeCount();
        }
        // With a limit of 3 the director is ended by the third frame. Testing for equality asks
        // for the end once, even if further frames are drawn before the loop stops; a limit of 0
        // means no limit.
        if (_options.frames > 0 && _frames == static_cast<unsigned>(_options.frames))
            gx::GXDirector::sharedDirector()->end();
    });
    gx::GXScene::setShowTransition([](float duration, gx::GXScene* scene) -> gx::GXScene* {
        return gx::GXTransitionCrossFade::create(duration, scene);
    });
}

// Pairs each file name with the largest size its owner declares for it. A normal start runs this
// twice, from runApplication before the application exists and from _installServices, so it has to
// stay repeatable and must not depend on an instance.
void KV2Application::registerWrittenFiles()
{
    using Achievements = gx::extension::GXAchievementsManager;
    gx::WrittenFiles::registerFiles("KV2Application",
                                    {{kTrackerCacheFileName, gx::extension::TrackerCacheFileManagerVFS::kMaxFileBytes},
                                     {kActivityFileName, gx::UserActivityTracking::kMaxFileBytes},
                                     {Achievements::kCacheFileName, Achievements::kMaxCacheFileBytes}});
    KV2PersistentLeaderboard::registerWrittenFiles();
    registerAuthenticationFiles();
}

void KV2Application::_installServices()
{
    // Before any game can be made or resumed: a saved game's computer players
    // are seated by it, and without it they would come back as people.
    kvdm::registerBotManager();
    VRN::PlayerColors::setInstance(VRN::createUSPlayerColors());
    gx::extension::AvatarManager::setInstance(new KV2AvatarManager());
    _installAchievements();
    gx::extension::RemoteFetcher::registerFetcher(std::make_shared<WebAccessCurl>());
    gx::extension::UserDetailsService::registerService(std::make_shared<KV2UserDetailsService>());
    using gx::extension::OnlineFeatureRestriction;
    // A test returns true when the feature is allowed, the reverse of what the restriction names
    // suggest: NoInternetConnection passes while there is a connection. NoInfraConnection passes
    // at status 0, and also when there is no application to ask. ParentalControl always passes.
    gx::extension::installOnlineFeatureRestrictionTests(
        {{OnlineFeatureRestriction::NoInternetConnection, [] { return VRN::hasInternetConnection(); }},
         {OnlineFeatureRestriction::NoInfraConnection,
          [] {
              VRN::ApplicationBase* application = VRN::ApplicationBase::sharedApplication();
              return !application || application->getInfraStatusIndicator() == 0;
          }},
         {OnlineFeatureRestriction::ParentalControl, [] { return true; }}});
    gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
    // The search paths must be complete before the cursor picture below is looked up by its bare
    // name.
    files->setSearchPaths(resourceSearchPaths());
    _trackerCache = std::make_shared<gx::extension::TrackerCacheFileManagerVFS>();
    _trackerCache->setFilePath(files->getWritablePath() + kTrackerCacheFileName);
    registerWrittenFiles();
    if (_options.window) {
        auto* cursors = new gx::GXCursorManagerSDL();
        gx::GXCursorManager::setSharedCursorManager(cursors);
        if (gx::GXCursor* cursor = cursors->createCursorFromImageFile("KV2-cursor-classic.png", gx::GXPoint(0, 0))) {
            cursors->setCurrentCursor(cursor);
            // Gives up the reference that came with creation; the manager keeps the cursor as the
            // current one. If the picture cannot be loaded, no cursor is set here.
            cursor->release();
        }
    }
}

void KV2Application::_installAchievements()
{
    auto manager = std::make_unique<gx::extension::GXAchievementsManager>();
    // The gate is passed as a function, not a value, because achievements are installed before
    // installAuthentication runs. Fetching it here would ask for it too early.
    manager->addAchievementsSystem(std::make_unique<VRN::VrnAchievementsSystem>(
        [] { return authentication::AuthenticationManager::getOAuthGate(); }, getGameCode()));
    VRN::AchievementsManager::setInstance(std::move(manager));
}

void KV2Application::_watchConnectivity()
{
    // The watcher calls from its own thread: notifications go out on the main thread only.
    VRN::setInternetConnectionCallback([](bool connected) {
        // If the pool no longer exists, the change is dropped instead of being posted from the
        // watcher's thread.
        if (auto pool = gx::GXOperationPool::instance())
            pool->executeInMainThread([connected] {
                VRN::NotificationCenter::getInstance().postNotification(
                    connected ? "ApplicationDidGainInternetConnection" : "ApplicationDidLoseInternetConnection");
            });
    });
    VRN::hasInternetConnection();
}

// The tracking packs and header, the boot event once the loop runs, then the
// stats tracker keeping its lifetime counters in "TrackerCache.json".
void KV2Application::_startAnalytics()
{
    // The trackers are created before initialize, and the header is filled before the boot event
    // is queued. _installServices must have run already, since the tracker cache handed on below
    // is made there.
    createTrackers();
    Tracking::Tracker& tracker = Tracking::Tracker::getInstance();
    tracker.initialize();
    fillTrackingHeader();
    tracker.events.get<Tracking::AppBoot::launch_method_field>() = Tracking::LaunchMethod::boot;
    gx::runInMainThread([] {
        Tracking::Tracker& t = Tracking::Tracker::getInstance();
        // The session id goes into the header directly before the boot event is sent, so that this
        // event already carries it.
        t.header.get<Tracking::Header::app_boot_session_id_field>() = Tracking::makeSessionId();
        t.sendAppBoot();
    });
    setupTrackers(_trackerCache);
    // Scene replacements that ask for statistics send "screen_display".
    gx::GXDirector::setScreenDisplayTracker(
        [](const std::string& name, const std::map<std::string, std::string>& properties) {
            VRN::StatsProperties extra;
            for (const auto& [key, value] : properties)
                VRN::setStatsProperty(extra, key, value);
            VRN::StatsTracker::sendScreenDisplay(name, &extra);
        });
}

void KV2Application::_startTracking()
{
    _activity = new gx::UserActivityTracking(5.0f);
    // As in GarbageCollector::create, the member holds its own reference and the one from new is
    // given up.
    _activity->release();
    _activity->setup(kActivityFileName, 5.0f);
    _activity->start();
    // Until game screens exist no game is ever on screen.
    _activity->setActiveIdsProvider([](std::vector<std::string>&) {});
    _heartBeat = gx::extension::StatsHeartBeatEventScheduler::create();
    // The heartbeat has two receivers, StatsTracker and the Tracking library. Both senders and the
    // task runner are in place before start, so the first beat finds them set.
    _heartBeat->setEventSender([] { VRN::StatsTracker::sendHeartbeatStat(); });
    _heartBeat->setTrackingSender([] { Tracking::Tracker::getInstance().sendHeartbeat(); });
    _heartBeat->setTaskRunner([](std::function<void()> task) { gx::runInMainThread(std::move(task)); });
    _heartBeat->start(600.0f);
    _collector = VRN::GarbageCollector::create();
    _collector->start();
}

// Authentication is installed after the services and before the window and first scene. Returning
// false leaves _launched unset, so the teardown skips the steps that belong to a completed launch.
bool KV2Application::applicationDidFinishLaunching()
{
    setupEngine();
    VRN::ApplicationBaseSettings* settings = getSettings();
    settings->applyTextRenderingSettings();
    _installServices();
    // The factory's result is a temporary that dies at the end of this statement, so setInstance
    // has to take a reference of its own for the manager to live on.
    if (_options.onlineGamesManager)
        gx::extension::OnlineGamesManager::setInstance(_options.onlineGamesManager().get());
    installAuthentication(*settings, gx::GXFileUtils::sharedFileUtils()->getWritablePath(), buildUserAgent(),
                          _options.signInFlow);
    _authorizationWatcher = std::make_unique<OnlineAuthorizationWatcher>();
    installStorePartner(*settings);
    // Started before the window opens and completed by finishPreloads just before the first scene
    // is created, so that the scene finds its pictures ready. The count logged at the first frame
    // shows how many were still decoded on the main thread.
    if (_options.window && _options.firstScenePictures)
        gx::GXTextureCache::sharedTextureCache()->preloadImages(_options.firstScenePictures());
    if (_options.window && !_openWindow())
        return false;
    settings->applySoundVolumes();
    _installFrameHooks();
    _startAnalytics();
    _startTracking();
    _watchConnectivity();
    if (isConsoleRequested())
        activateConsole();
    if (_options.window) {
        gx::GXTextureCache::sharedTextureCache()->finishPreloads();
        gx::GXDirector::sharedDirector()->runWithScene(createFirstScene());
        // Comes after runWithScene, so the game is opened on top of a director that already has a
        // scene.
        _openGameOfLaunchParameter();
    }
    // Controls made from now on click when pressed.
    gx::extension::GXControl::sDefaultTouchDownSound = VRN::Sounds::ButtonClick;
    // Set last on purpose: anything that returned earlier counts as not launched.
    _launched = true;
    return true;
}

// Reads the game id from the arguments that runApplication did not recognise and passed on.
// "_context=812" opens game 812. The first match is used and later ones are ignored; without a
// games manager the id is only logged.
void KV2Application::_openGameOfLaunchParameter()
{
    const std::string key = "_context=";
    for (const std::string& argument : getCommandLineArguments()) {
        // compare stops at the end of a shorter argument and then reports a difference, so short
        // arguments need no length check of their own.
        if (argument.compare(0, key.size(), key) != 0)
            continue;
        const std::string gameId = argument.substr(key.size());
        BOOST_LOG_TRIVIAL(info) << "KV2Application - launched for the online game " << gameId;
        if (auto* manager = gx::extension::OnlineGamesManager::getInstance())
            manager->openGameFromNotification(gameId, 1);
        return;
    }
}

void KV2Application::addConsoleCommands(gx::Console& console)
{
    gx::Console::Command settings;
    settings.name = "settings";
    settings.help = SettingsCommand::kHelp;
    // The work is dispatched away from the callback, so the console, captured by reference, must
    // still exist when the task runs.
    settings.callback = [&console](int socket, const std::string& args) {
        // The token is taken now, while the client is known to be the one asking. Socket numbers
        // are reused after a close, and the token lets the late answer be matched to this client.
        const std::uint64_t token = console.clientToken(socket);
        console.dispatch([&console, socket, token, args] {
            // The length 3 is intended to count the literal's terminating zero: the answer ends
            // with '>', a space and a zero byte.
            console.sendToClient(socket, token, SettingsCommand::run(args) + std::string("> ", 3));
        });
    };
    console.addCommand(settings, "Other");
    gx::Console::Command engine;
    engine.name = "engine";
    engine.help = EngineCommand::kHelp;
    // Unlike "settings", this runs and answers directly on the thread that calls the callback. The
    // answer goes through "%s" so that a percent sign in it is not read as a format.
    engine.callback = [](int socket, const std::string& args) {
        const std::string answer = EngineCommand::run(args);
        gx::Console::dprintf(socket, "%s", answer.c_str());
    };
    console.addCommand(engine, "Other");
}

// ---------------------------------------------------------------------------

bool canOpenVideoDevice()
{
    // Without either variable SDL could only probe (noisily) for drivers that draw nowhere.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return false;
    // Probed in a child: SDL keeps state from an init and quit that the window's own start trips over.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    // The child reports through its exit code, 0 for a usable display and 1 for none. It leaves
    // with _exit so that it neither runs the parent's exit handlers nor writes out buffered output
    // copied by fork.
    if (child == 0) {
        bool displays = false;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            // SDL falls back to drivers that draw nowhere; those are no display.
            const char* driver = SDL_GetCurrentVideoDriver();
            const std::string name = driver ? driver : "";
            displays = SDL_GetNumVideoDisplays() > 0 && name != "offscreen" && name != "dummy";
        }
        ::_exit(displays ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait before the child has ended; the wait is then repeated, which
    // also keeps the child from staying behind unreaped.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // A child killed by a signal, for instance by a crashing driver, did not exit normally and
    // counts as no display.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns 2 for a bad command line, before anything is started, 1 when a wanted window did not
// come up, and otherwise the code of run().
int runApplication(const std::vector<std::string>& arguments, std::function<gx::GXScene*()> firstScene,
                   cucumber::CucumberAutomation automation, SignInFlowFactory signInFlow,
                   std::function<gx::GXObjectPtr<gx::extension::OnlineGamesManager>()> onlineGamesManager,
                   std::function<std::vector<std::string>()> firstScenePictures)
{
    KV2Application::LaunchOptions options;
    options.firstScenePictures = std::move(firstScenePictures);
    options.onlineGamesManager = std::move(onlineGamesManager);
    options.firstScene = std::move(firstScene);
    options.automation = std::move(automation);
    options.signInFlow = std::move(signInFlow);
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // An option takes the next argument as its value, whatever it looks like, and ++i steps
        // over it. "--frames 120 _context=812" gives 120 frames and leaves "_context=812" in rest.
        // If an option is repeated, the last value stands.
        if ((a == "--frames" || a == "--resources") && i + 1 < arguments.size()) {
            const std::string& value = arguments[++i];
            if (a == "--resources") {
                options.resourceRoot = value;
                continue;
            }
            char* end = nullptr;
            const long frames = std::strtol(value.c_str(), &end, 10);
            // "12x" stops the parse at the x and is refused. A number too large for long is
            // clamped by strtol and then fails the upper limit, so the cast to int below loses
            // nothing.
            if (*end != '\0' || frames < 0 || frames > 1000000) {
                std::fprintf(stderr, "kestrevale: --frames needs a number of frames\n");
                return 2;
            }
            options.frames = static_cast<int>(frames);
        } else if (a == "--frames" || a == "--resources") {
            std::fprintf(stderr, "kestrevale: %s needs a value\n", a.c_str());
            return 2;
        } else {
            rest.push_back(a);
        }
    }
    initLogging("");
    KV2Application::registerWrittenFiles();
    // The options are copied, not moved, because options.window is read again after the run. The
    // application is destroyed on return, once the exit code has been worked out, and that is when
    // _stopServices runs.
    KV2Application app(options);
    app.setCommandLineArguments(rest);
    const int code = app.run();
    // A window that could not open is a failure; a quit asked for (SIGTERM, the window closed) before the
    // first frame is not.
    return options.window && !app.launched() ? 1 : code;
}

} // namespace kvapp
