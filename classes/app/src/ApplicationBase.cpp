/*
 * Holds the application's stored settings and its whole life cycle: engine start-up, console,
 * background and foreground switches, language, and analytics. Settings are thin wrappers over the
 * shared user defaults; the sound and text setters also push the new values into the sound manager
 * and label renderer. The constructor restores saved files first, setupEngine then builds the
 * operation pool, user agent, device identifier and web services, and the tracker functions read
 * what it prepared. The destructor undoes this in a fixed order, because late work from other
 * threads may still arrive while it runs.
 */
#include "kvapp/ApplicationBase.h"
#include "analytics/AmplitudeREST.h"
#include "analytics/AnalyticsSettings.h"
#include "analytics/StatsTrackerGeneric.h"
#include "analytics/TSVPack.h"
#include "analytics/Tracker.h"
#include "asyncclient/Error.h"
#include "kvapp/GXLib.h"
#include "kvapp/GXWebView.h"
#include "kvapp/ProgramNodeLoaders.h"

#include "VRN/ErrorMessages.h"
#include "VRN/Logging.h"
#include "VRN/NotificationCenter.h"
#include "VRN/PlayerColor.h"
#include "VRN/SystemUtils.h"
#include "VRN/Version.h"
#include "gx/GXConsole.h"
#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"
#include "gx/GXTooltip.h"
#include "gx/GXUserDefault.h"
#include "gxplatform/GXDevice.h"
#include "gxmanagers/RssFeedManager.h"
#include "gxext/controls/GXButtonProtocol.h"
#include "gxext/controls/GXControl.h"
#include "gxext/loaders/GXLabelTTFLoader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"
#include "gxext/loaders/GXScrollViewLoaders.h"
#include "groundfloor/GXFrameworkLoaders.h"
#include "groundfloor/GXLayoutScenes.h"
#include "groundfloor/GXScreen.h"
#include "groundfloor/ScreenFocusController.h"
#include "onlineui/boxes/TextTooltipImpl.h"
#include "sound/SoundManager.h"
#include "webservices/Download.h"
#include "webservices/WebService.h"
#include "webservices/WebServiceSettings.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace VRN {

namespace {

// Every store reaches the disk at once (through a temporary file renamed into
// place): a crash never loses a setting the player changed.
gx::GXUserDefault* defaults() { return gx::GXUserDefault::sharedUserDefault(); }

// Kept in a function-local static so it exists by its first use. Until the ApplicationBase
// constructor writes it, it holds the default id, which matches no running thread, so isMainThread
// answers false.
std::thread::id& mainThreadId()
{
    static std::thread::id id;
    return id;
}

// The boxes of the libraries below tell the online client's failures in the running application's words.
class ApplicationErrorMessages : public ErrorMessages {
public:
    // Only errors of the async category are looked up, since their numbers are what the string
    // keys are built from. Another category, or no running application, gives an empty text.
    std::string messageFor(const std::error_code& error) const override
    {
        ApplicationBase* application = ApplicationBase::sharedApplication();
        if (!application || error.category() != async::async_category())
            return std::string();
        return application->getAsyncErrorText(error.value());
    }
};

// The generic user defaults keep no 64-bit integers: those go as decimal text.
bool parseLongLong(const std::string& text, long long& out)
{
    // The whole text must be one number: "42" gives 42, while "", "abc" and "12x" are refused. On
    // refusal the output argument keeps its previous value.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so a value left by an earlier
    // call would look like a failure here.
    errno = 0;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    out = value;
    return true;
}

// Maps the stored anti-aliasing mode to a renderer: 1 is mip-mapped, 2 is screen space, and 0 or
// any other number falls back to local space.
gx::GXLabelTTF::RenderingMethod renderingMethodFor(int antiAliasing)
{
    switch (antiAliasing) {
    case 1:
        return gx::GXLabelTTF::MipMap;
    case 2:
        return gx::GXLabelTTF::ScreenSpace;
    default:
        return gx::GXLabelTTF::LocalSpace;
    }
}

} // namespace

const char* const ApplicationBaseSettings::kDefaultNewsFeedAddress = gx::RssFeedManager::kDefaultFeedAddress;

// The cast gives null when the shared settings are absent or of another type, so callers outside a
// running application must expect null.
ApplicationBaseSettings* ApplicationBaseSettings::sharedSettings()
{
    return dynamic_cast<ApplicationBaseSettings*>(gx::GXEnhancedApplication::sharedSettings());
}

// The constructor hands this list to the user defaults before anything is restored. A setting that
// is missing here is not counted among the program's own when damaged settings are salvaged.
const std::vector<std::string>& ApplicationBaseSettings::ownKeys()
{
    static const std::vector<std::string> keys = {
        // this object: the device (kept first of all), the player, sound and text rendering
        "deviceUUID", "vrnId", "playerColor", "musicVolume", "soundEffectsVolume", "musicMuted", "soundEffectsMuted",
        "antiAliasing", "directWriteEnabled", "textSuperSamplingRatio",
        // the window and the screens' layout
        "displayMode", "LayoutIphoneX", "WindowedAtStartKey",
        // the account and its sign-in
        "VRNlogin", "sessionId", "coppaFlag", "shouldAutologWithPartner", "userSkippedAskEmailPanel_LastDialogDate",
        // the rate-the-app prompt and the news feed
        "WinningGameCount", "AlreadyRatingApp", "mostRecentItemReadDate",
        // the game set-ups and the expansions chosen
        "localPlayerName", "*GameSetupScreen_*", "*_IAPEnabled",
        // the online games: with buddies, the arena's create panel
        "PlayWithBuddies_FirstPlayer", "automaticDefeatedRedeployEnabledWithBuddies", "onlineGamesWithBuddiesRanked",
        "onlineGameMode", "OnlineArenaCreate_*", "automaticDefeatedRedeployEnabled_*", "privateGame",
        "singleSessionturnTimeout", "singleSessioncustomTimeout", "turnBasedturnTimeout", "turnBasedcustomTimeout"};
    return keys;
}

bool ApplicationBaseSettings::flush() { return defaults()->flush(); }
bool ApplicationBaseSettings::forceFlush() { return defaults()->forceFlush(); }
bool ApplicationBaseSettings::hasKey(const std::string& key) { return defaults()->hasKey(key.c_str()); }
bool ApplicationBaseSettings::hasEntry(const std::string& key) { return defaults()->hasEntry(key.c_str()); }
void ApplicationBaseSettings::removeKey(const std::string& key)
{
    // The removal is followed by a forced flush, as each store is; otherwise the key could come
    // back after a crash.
    defaults()->removeKey(key.c_str());
    defaults()->forceFlush();
}

bool ApplicationBaseSettings::getBoolForKey(const std::string& key, bool defaultValue)
{
    return defaults()->getBoolForKey(key.c_str(), defaultValue);
}

void ApplicationBaseSettings::setBoolForKey(const std::string& key, bool value)
{
    defaults()->setBoolForKey(key.c_str(), value);
    defaults()->forceFlush();
}

// The checked pair shares its storage with the plain string pair, so a value written through one
// reads back through the other.
std::string ApplicationBaseSettings::getCheckedStringForKey(const std::string& key, const std::string& defaultValue)
{
    return getStringForKey(key, defaultValue);
}

void ApplicationBaseSettings::setCheckedStringForKey(const std::string& key, const std::string& value)
{
    setStringForKey(key, value);
}

int ApplicationBaseSettings::getIntegerForKey(const std::string& key, int defaultValue)
{
    return defaults()->getIntegerForKey(key.c_str(), defaultValue);
}

void ApplicationBaseSettings::setIntegerForKey(const std::string& key, int value)
{
    defaults()->setIntegerForKey(key.c_str(), value);
    defaults()->forceFlush();
}

// Goes through the 64-bit text form, so a long and a long long stored under one key are
// interchangeable. The cast would cut large values only where long is narrower than 64 bits.
long ApplicationBaseSettings::getLongForKey(const std::string& key, long defaultValue)
{
    return static_cast<long>(getLongLongForKey(key, defaultValue));
}

void ApplicationBaseSettings::setLongForKey(const std::string& key, long value) { setLongLongForKey(key, value); }

// A missing key reads as an empty string, which the parser refuses, so the default covers both
// absent and malformed values. A stored "0" is a valid number and yields 0, not the default.
long long ApplicationBaseSettings::getLongLongForKey(const std::string& key, long long defaultValue)
{
    long long value = 0;
    return parseLongLong(getStringForKey(key, std::string()), value) ? value : defaultValue;
}

// The text must stay plain decimal, with no separators or suffix, because parseLongLong refuses
// anything left after the digits.
void ApplicationBaseSettings::setLongLongForKey(const std::string& key, long long value)
{
    setStringForKey(key, std::to_string(value));
}

float ApplicationBaseSettings::getFloatForKey(const std::string& key, float defaultValue)
{
    return defaults()->getFloatForKey(key.c_str(), defaultValue);
}

void ApplicationBaseSettings::setFloatForKey(const std::string& key, float value)
{
    defaults()->setFloatForKey(key.c_str(), value);
    defaults()->forceFlush();
}

double ApplicationBaseSettings::getDoubleForKey(const std::string& key, double defaultValue)
{
    return defaults()->getDoubleForKey(key.c_str(), defaultValue);
}

void ApplicationBaseSettings::setDoubleForKey(const std::string& key, double value)
{
    defaults()->setDoubleForKey(key.c_str(), value);
    defaults()->forceFlush();
}

std::string ApplicationBaseSettings::getStringForKey(const std::string& key, const std::string& defaultValue)
{
    return defaults()->getStringForKey(key.c_str(), defaultValue);
}

void ApplicationBaseSettings::setStringForKey(const std::string& key, const std::string& value)
{
    defaults()->setStringForKey(key.c_str(), value);
    defaults()->forceFlush();
}

int ApplicationBaseSettings::getVrnId() { return getIntegerForKey("vrnId", 0); }
void ApplicationBaseSettings::setVrnId(int id) { setIntegerForKey("vrnId", id); }

// Returns null only when there is no palette or it is empty. A saved index outside the palette,
// such as 7 with five colours, falls back to the default colour instead of failing.
PlayerColor* ApplicationBaseSettings::getPlayerColor()
{
    PlayerColors* colors = PlayerColors::getInstance();
    if (!colors || colors->getCount() == 0)
        return nullptr;
    int index = getIntegerForKey("playerColor", colors->getDefaultColorIndex());
    if (index < 0 || static_cast<unsigned>(index) >= colors->getCount())
        return colors->getDefaultColor();
    return colors->getColorAt(static_cast<unsigned>(index));
}

void ApplicationBaseSettings::setPlayerColor(const PlayerColor* color)
{
    // A null colour or one with a negative index is ignored, which leaves the player's earlier
    // choice in place.
    if (color && color->getIndex() >= 0)
        setIntegerForKey("playerColor", color->getIndex());
}

float ApplicationBaseSettings::getMusicVolume() { return getFloatForKey("musicVolume", 1.0f); }
float ApplicationBaseSettings::getSoundEffectsVolume() { return getFloatForKey("soundEffectsVolume", 1.0f); }
bool ApplicationBaseSettings::isMusicMuted() { return getBoolForKey("musicMuted", false); }
bool ApplicationBaseSettings::isSoundEffectsMuted() { return getBoolForKey("soundEffectsMuted", false); }

void ApplicationBaseSettings::setMusicVolume(float volume)
{
    // NaN passes through std::clamp unchanged because its comparisons are all false, so non-finite
    // input becomes full volume first. After that 1.7 is stored as 1.0 and -0.2 as 0.0.
    setFloatForKey("musicVolume", std::clamp(std::isfinite(volume) ? volume : 1.0f, 0.0f, 1.0f));
    // Must follow the store: applySoundVolumes takes no argument and reads the saved values back.
    applySoundVolumes();
}

void ApplicationBaseSettings::setSoundEffectsVolume(float volume)
{
    setFloatForKey("soundEffectsVolume", std::clamp(std::isfinite(volume) ? volume : 1.0f, 0.0f, 1.0f));
    applySoundVolumes();
}

// Muting keeps its own flag and leaves the stored volume alone, so music muted at 0.4 returns at
// 0.4 when it is unmuted.
void ApplicationBaseSettings::setMusicMuted(bool muted)
{
    setBoolForKey("musicMuted", muted);
    applySoundVolumes();
}

void ApplicationBaseSettings::setSoundEffectsMuted(bool muted)
{
    setBoolForKey("soundEffectsMuted", muted);
    applySoundVolumes();
}

// Combines flag and volume for both categories on each call, whichever of the four settings
// changed. Sound effects go through the default category, so sounds left in that category follow
// the effects slider.
void ApplicationBaseSettings::applySoundVolumes()
{
    SoundManager* sound = SoundManager::getInstance();
    sound->setCategoryVolume(isMusicMuted() ? 0.0f : getMusicVolume(), SoundManager::kMusicCategory);
    sound->setCategoryVolume(isSoundEffectsMuted() ? 0.0f : getSoundEffectsVolume(), SoundManager::kDefaultCategory);
}

// Clamped on reading as well as on writing, since the stored number may not have come through
// setAntiAliasing; a saved 9 reads as 2.
int ApplicationBaseSettings::getAntiAliasing() { return std::clamp(getIntegerForKey("antiAliasing", 0), 0, 2); }

void ApplicationBaseSettings::setAntiAliasing(int mode)
{
    setIntegerForKey("antiAliasing", std::clamp(mode, 0, 2));
    applyTextRenderingSettings();
}

bool ApplicationBaseSettings::isDirectWriteEnabled() { return getBoolForKey("directWriteEnabled", false); }

void ApplicationBaseSettings::setDirectWriteEnabled(bool enabled)
{
    setBoolForKey("directWriteEnabled", enabled);
    applyTextRenderingSettings();
}

float ApplicationBaseSettings::getTextSuperSamplingRatio()
{
    return clampSuperSamplingRatio(getFloatForKey("textSuperSamplingRatio", 1.0f));
}

void ApplicationBaseSettings::setTextSuperSamplingRatio(float ratio)
{
    setFloatForKey("textSuperSamplingRatio", clampSuperSamplingRatio(ratio));
    applyTextRenderingSettings();
}

// Applied on both reading and writing. The ratio never drops below 1, so labels are not rendered
// smaller than their size, and the finite check comes first because clamp would let NaN through.
float ApplicationBaseSettings::clampSuperSamplingRatio(float ratio)
{
    // Past 4 the label textures grow sixteen-fold for no visible gain.
    if (!std::isfinite(ratio))
        return 1.0f;
    return std::clamp(ratio, 1.0f, 4.0f);
}

// Works from the saved values, not from arguments, so each setter stores its value before calling
// this. All values are pushed again even if just one changed.
void ApplicationBaseSettings::applyTextRenderingSettings()
{
    // One text renderer on this platform: the DirectWrite switch is stored and has nothing to switch.
    gx::GXLabelTTF::setDefaultRenderingMethod(renderingMethodFor(getAntiAliasing()));
    gx::GXLabelTTF::setSuperSamplingRatio(getTextSuperSamplingRatio());
    gx::GXLabelTTF::setMinDurationBetweenGlobalScaleUpdates(50.0);
}

int ApplicationBaseSettings::getConsolePort()
{
    int port = getIntegerForKey("consolePort", 8888);
    // Port 0, negative numbers and anything above 65535 fall back to the default, so a saved 70000
    // gives 8888.
    return port > 0 && port < 65536 ? port : 8888;
}

int ApplicationBaseSettings::getCucumberPort()
{
    int port = getIntegerForKey("cucumberPort", 8889);
    // initCucumberServer narrows this result to 16 bits and relies on the range kept here: 70000
    // would otherwise wrap round to 4464.
    return port > 0 && port < 65536 ? port : 8889;
}

std::string ApplicationBaseSettings::getOverriddenLanguage() { return getStringForKey("overriddenLanguageKey", ""); }

// The choice depends on whether an entry exists, not on whether its text is empty: an entry that
// hasEntry finds is returned as it stands.
std::string ApplicationBaseSettings::getNewsFeedAddress()
{
    return hasEntry("newsFeedAddress") ? getStringForKey("newsFeedAddress", "") : kDefaultNewsFeedAddress;
}

// ---------------------------------------------------------------------------

ApplicationBase::ApplicationBase()
    : _statusManagerRunner(gx::GXObjectPtr<StatusManagerRunner>::adopt(new StatusManagerRunner()))
{
    // Whichever thread constructs the application becomes the main thread for isMainThread and for
    // the gx library, so construction belongs on the thread that will run the main loop.
    mainThreadId() = std::this_thread::get_id();
    gx::setMainThreadId();
    // What earlier runs saved (settings, caches) is read back before anything reads it;
    // a salvage of the settings among them keeps the program's own first.
    gx::GXUserDefault::setOwnKeys(ApplicationBaseSettings::ownKeys());
    gx::GXFileUtils::sharedFileUtils()->getVirtualFilesManager().restore("");
    // From here on the libraries can ask for error texts. The registered object keeps no pointer
    // to this application and looks it up on each request.
    ErrorMessages::registerMessages(std::make_shared<ApplicationErrorMessages>());
}

ApplicationBase::~ApplicationBase()
{
    // Unregistered first, so that no library asks a half-destroyed application for its words.
    ErrorMessages::registerMessages(nullptr);
    shutdownCucumberServer();
    shutdownTrackers();
    // Comes after shutdownTrackers, which writes the lifetime counters into the cache file;
    // flushing earlier would miss them.
    gx::GXFileUtils::sharedFileUtils()->flushVFS();
    // The focus engine goes with the application, not with the process's statics.
    gx::extension::uninstallFocusNavigation();
    gx::extension::GXNodeLoaderLibrary::purgeSharedGXNodeLoaderLibrary();
    // Run on their own thread, late work from the online or web threads would
    // touch the main thread's objects while it takes them down.
    gx::setMainThreadDispatcher([](std::function<void()> work) {
        if (gx::isMainThread())
            work();
    });
    // The pool is destroyed only if setupEngine created it. By now the dispatcher no longer uses
    // the pool, so work arriving late cannot reach for one that is gone.
    if (_ownsOperationPool)
        gx::GXOperationPool::destroyInstance();
}

// Null when no application exists or when the running one is not derived from ApplicationBase;
// ApplicationErrorMessages depends on that answer.
ApplicationBase* ApplicationBase::sharedApplication()
{
    return dynamic_cast<ApplicationBase*>(gx::GXApplication::sharedApplication());
}

ApplicationBaseSettings* ApplicationBase::getSettings() { return dynamic_cast<ApplicationBaseSettings*>(settings()); }

bool ApplicationBase::isMainThread() { return std::this_thread::get_id() == mainThreadId(); }

// Must be called before setupEngine, which looks for the "console" argument once and does not look
// again.
void ApplicationBase::setCommandLineArguments(const std::vector<std::string>& arguments) { _arguments = arguments; }

// getSettings and sharedSettings both cast to this type; a settings object of an unrelated type
// would make them return null.
gx::GXEnhancedApplicationSettings* ApplicationBase::createSettings() { return new ApplicationBaseSettings(); }

// Code 12 is looked up as "OnlineError_12". The key is searched for before it is read, so an
// unknown code, or a missing string pool, gives an empty text.
std::string ApplicationBase::getAsyncErrorText(int code) const
{
    gx::GXStringPool* pool = gx::GXStringPool::sharedInstance();
    const std::string key = "OnlineError_" + std::to_string(code);
    return pool && pool->findStringForKey(key) ? pool->stdStringForKey(key) : std::string();
}

// The resource language set at run time wins, then the override from the settings, then the pack
// for the current language. A result without a string file becomes "en", which is returned without
// being checked itself.
std::string ApplicationBase::getCurrentLanguageCode()
{
    std::string code = _resourceLanguage.empty() ? getSettings()->getOverriddenLanguage() : _resourceLanguage;
    if (code.empty())
        code = gx::Language::packForType(getCurrentLanguage()).code;
    return isLanguageSupported(code) ? code : "en";
}

// A language counts as supported when its string file can be found: "fr" needs
// fr.lproj/localizedStrings.xml. The lookup uses the current search paths, so the answer can
// change after setResourceLanguage.
bool ApplicationBase::isLanguageSupported(const std::string& code)
{
    const std::string folder = code + ".lproj/localizedStrings.xml";
    return !code.empty() && !gx::GXFileUtils::sharedFileUtils()->fullPathForFilename(folder.c_str()).empty();
}

void ApplicationBase::setResourceLanguage(const std::string& code)
{
    // Assigned before the search paths are asked for, so that they can be computed from the new
    // language.
    _resourceLanguage = code;
    gx::GXFileUtils::sharedFileUtils()->setSearchPaths(resourceSearchPaths());
}

std::string ApplicationBase::buildUserAgent() const
{
    std::string kernel = getOSVersion();
    // Blanks separate the parts of a user agent, so the kernel text is closed up to stay one part:
    // "6.1 generic" becomes "6.1generic".
    kernel.erase(std::remove(kernel.begin(), kernel.end(), ' '), kernel.end());
    return getProductName() + "/" + getApplicationVersion().toString() + " linux/" + kernel;
}

// Ordinary web requests and downloads each keep their own user agent; setting both from one string
// makes the servers see the same client.
void ApplicationBase::_installUserAgent()
{
    const std::string agent = buildUserAgent();
    WebService::setUserAgent(agent);
    Download::setUserAgent(agent);
}

// Gives the device one lasting identifier: a readable stored one is kept, otherwise a random one
// is made and saved at once, so the next run finds it again.
void ApplicationBase::_loadDeviceIdentifier()
{
    ApplicationBaseSettings* s = getSettings();
    const std::string stored = s->getStringForKey("deviceUUID", "");
    boost::uuids::uuid id{};
    bool valid = false;
    try {
        // The generator throws on text that is not a UUID, including the empty string of a first
        // run, so the catch is the normal path to a new identifier.
        id = boost::uuids::string_generator()(stored);
        // A nil UUID parses without error but would be shared by every device that had it, so it
        // is replaced too.
        valid = !id.is_nil();
    } catch (const std::exception&) {
        valid = false;
    }
    if (!valid) {
        id = boost::uuids::random_generator()();
        s->setStringForKey("deviceUUID", boost::uuids::to_string(id));
    }
    // The identifier is written out again from its parsed form, so other spellings that the
    // generator accepts, such as capitals, reach the rest of the program in one canonical form.
    s->setDeviceIdentifier(boost::uuids::to_string(id));
    s->setProductIdentifier(getProductIdentifier());
}

// Safe to repeat: once a run has completed, later calls return at once.
// applicationWillEnterForeground counts on this and calls it each time.
void ApplicationBase::setupEngine()
{
    if (_engineSetUp)
        return;
    // Matches one whole argument, so "console" sets the flag while "--console" does not.
    _consoleFlag = std::find(_arguments.begin(), _arguments.end(), "console") != _arguments.end();
    gx::GXLib::getInstance();
    // Any pool left from before is dropped first, so the engine starts with an empty one, and the
    // flag below tells the destructor that this application must destroy it.
    gx::GXOperationPool::destroyInstance();
    gx::GXOperationPool::createInstance();
    _ownsOperationPool = true;
    gx::setMainThreadDispatcher([](std::function<void()> work) {
        // The pool is fetched anew for each piece of work because it can be destroyed in between.
        // Without a pool, the work runs directly on the calling thread.
        if (auto pool = gx::GXOperationPool::instance())
            pool->executeInMainThread(std::move(work));
        else if (work)
            work();
    });
    _installUserAgent();
    gx::TextTooltipImpl::registerFactory();
    registerEngineNodeLoaders(gx::extension::GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary());
    gx::extension::registerFrameworkSceneClasses(); // the XML scene loader's layout rows
    gx::extension::installFocusNavigation();        // keyboard and gamepad focus, standard scroll bars
    // fillTrackingHeader and makeDeviceInfo read the identifier set here, so the trackers are to
    // be set up after the engine.
    _loadDeviceIdentifier();
    configureWebServices();
    // Set last: if a step above throws, the next call starts the set-up again.
    _engineSetUp = true;
}

// The engine fork's node classes: the framework nodes (smart layers, layouts,
// spinners, ...) and the styled label. The standard controls are already in
// every library.
void ApplicationBase::registerEngineNodeLoaders(gx::extension::GXNodeLoaderLibrary* library)
{
    kvapp::registerProgramNodeLoaders(library);
}

void ApplicationBase::configureWebServices()
{
    // Completions reach the main thread through the operation pool; an
    // empty CA file keeps the system's certificate store. libcurl's trace
    // is for a maintainer who asks for it.
    DownloadManagerCurl& downloads = DownloadManagerCurl::getInstance();
    downloads.setDispatcher(DownloadManager::operationPoolDispatcher());
    downloads.setCAFilePath(getSettings()->getStringForKey("caFilePath", ""));
    WebServiceSettings::setVerboseTransfers(getSettings()->getBoolForKey("verboseTransfers", false));
}

void ApplicationBase::addConsoleCommands(gx::Console&) {}

// What the console's "buttons", "showButtons" and "iphoneXLayout" ask of the screens.
gx::Console::UIHooks ApplicationBase::consoleScreenHooks()
{
    gx::Console::UIHooks hooks;
    hooks.isButton = [](gx::GXNode* node) { return dynamic_cast<gx::extension::GXButtonProtocol*>(node) != nullptr; };
    hooks.setShowControlNames = [](bool show) { gx::extension::GXControl::setShowButtonNames(show); };
    // The preview can only be put on: a screen keeps its mask once shown.
    hooks.showIphoneXLayout = [](bool show) {
        // Asks for an existing director first, because merely querying the screen should not bring
        // one into being. A running scene that is not a GXScreen leaves the pointer null, and the
        // hook reports false.
        auto* screen = gx::GXDirector::hasSharedInstance()
                           ? dynamic_cast<gx::GXScreen*>(gx::GXDirector::sharedDirector()->getRunningScene())
                           : nullptr;
        if (!screen || !show)
            return false;
        screen->showIphoneXMask();
        return true;
    };
    return hooks;
}

// Returns whether a server is running, not whether this call started it: a second call gives true,
// and a build without a server factory gives false.
bool ApplicationBase::initCucumberServer()
{
    if (_cucumberServer || !_automation.createServer)
        return _cucumberServer != nullptr;
    try {
        _cucumberServer = _automation.createServer();
        _cucumberServer->listen(static_cast<std::uint16_t>(getSettings()->getCucumberPort()));
        _cucumberServer->start();
        // Inside the try block on purpose: if linking the steps throws, the server is dropped as
        // well and a later call can try again from the beginning.
        linkStepDefinitions();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(error) << "initCucumberServer failed: " << e.what();
        _cucumberServer.reset();
        return false;
    }
    BOOST_LOG_TRIVIAL(info) << "ApplicationBase::initCucumberServer - listening on 127.0.0.1:"
                            << getSettings()->getCucumberPort();
    return true;
}

void ApplicationBase::linkStepDefinitions()
{
    if (_automation.linkStepDefinitions)
        _automation.linkStepDefinitions();
}

bool ApplicationBase::activateConsole()
{
    // The result is ignored, so the console opens even when the automation server could not start.
    initCucumberServer();
    gx::Console* console = gx::GXDirector::sharedDirector()->getConsole();
    // A console that is already running keeps its port, hooks and commands; adding them again
    // would register the commands twice.
    if (!console->isRunning()) {
        // Has to be set before listening starts, as it binds the port to the loopback address:
        // only programs on this machine can connect.
        console->setBindAddress("127.0.0.1");
        if (!console->listenOnTCP(getSettings()->getConsolePort())) {
            BOOST_LOG_TRIVIAL(error) << "ApplicationBase::activateConsole - cannot listen on port "
                                     << getSettings()->getConsolePort();
            return false;
        }
        console->setUIHooks(consoleScreenHooks());
        // Never over a file the program writes: its writers registered their names (gx::WrittenFiles).
        console->setUploadDirectory(gx::GXFileUtils::sharedFileUtils()->getWritablePath());
        addConsoleCommands(*console);
    }
    _console = console;
    _consoleActive = true;
    BOOST_LOG_TRIVIAL(info) << "ApplicationBase::activateConsole - listening on 127.0.0.1:" << console->getPort();
    return true;
}

std::vector<std::string> ApplicationBase::resourceSearchPaths() { return {}; }

void ApplicationBase::applicationDidEnterBackground()
{
    // The check keeps a switch to the background before the engine is up from creating a director
    // just to stop it.
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->stopAnimation();
    SoundManager::getInstance()->pauseAudio();
    // Remembered so that the return to the foreground can be told from the first start, which
    // passes through applicationWillEnterForeground too.
    _inBackground = true;
    StatsTracker::pauseCaches();
    NotificationCenter::getInstance().postNotification("ApplicationDidEnterBackground");
}

void ApplicationBase::applicationWillEnterForeground()
{
    // The first foreground event may be what starts the engine, so this precedes everything that
    // needs it; later it does nothing.
    setupEngine();
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->startAnimation();
    SoundManager::getInstance()->resumeAudio();
    StatsTracker::resumeCaches();
    // Each return to the foreground opens a new analytics session, named by the current time in
    // milliseconds. It is set before the resume stat is sent.
    Tracking::Tracker::getInstance().header.get<Tracking::Header::session_id_field>() =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The stat is sent only after a real stay in the background, and clearing the flag keeps a
    // repeated foreground event from sending it twice.
    if (_inBackground) {
        _inBackground = false;
        StatsTracker::sendAppBootStat("resume");
    }
    NotificationCenter::getInstance().postNotification("ApplicationWillEnterForeground");
}

// ---------------------------------------------------------------------------
// Analytics

std::string ApplicationBase::getAnalyticsApiKey() const { return AnalyticsSettings::apiKey(); }

// The file pack is added only when the settings name an output folder, the network pack in any
// case. Each has its own try block, so a failure of the first does not skip the second.
void ApplicationBase::createTrackers()
{
    Tracking::Tracker& tracker = Tracking::Tracker::getInstance();
    const std::string tsvFolder = getSettings()->getStringForKey("CounterTrackingTSVOutputPath", "");
    // A pack that cannot start is left out; tracking goes on with the others.
    try {
        if (!tsvFolder.empty())
            tracker.addPacker(std::make_unique<Tracking::Pack::TSV>(tsvFolder));
    } catch (const std::exception&) {}
    try {
        tracker.addPacker(std::make_unique<Tracking::Pack::AmplitudeREST>(getAnalyticsApiKey()));
    } catch (const std::exception&) {}
}

namespace {
std::int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gives text such as "1280x720", or an empty string while there is no director or window. The two
// callers treat the empty case differently.
std::string windowSizeText()
{
    if (!gx::GXDirector::hasSharedInstance() || !gx::GXDirector::sharedDirector()->getOpenGLView())
        return "";
    const gx::GXSize size = gx::GXDirector::sharedDirector()->getOpenGLView()->getFrameSize();
    std::ostringstream out;
    out << size.width << "x" << size.height;
    return out.str();
}
} // namespace

// Fills the header shared by all packs. It needs the device identifier from setupEngine and starts
// a new session id, as a return to the foreground does.
void ApplicationBase::fillTrackingHeader()
{
    namespace H = Tracking::Header;
    auto& header = Tracking::Tracker::getInstance().header;
    header.get<H::device_id_field>() = getSettings()->getDeviceIdentifier();
    header.get<H::session_id_field>() = nowMilliseconds();
    header.get<H::version_name_field>() = getVersionString();
    header.get<H::version_build_number_field>() = getBuildNumber();
    header.get<H::os_name_field>() = Tracking::Platform::Linux;
    header.get<H::os_version_field>() = getOSVersion();
    header.get<H::language_field>() = getLocaleName();
    header.get<H::platform_field>() = "linux";
    const std::string size = windowSizeText();
    // Without a window the field is left as it was, so a size recorded earlier is not overwritten
    // with an empty one.
    if (!size.empty())
        header.get<H::screen_resolution_field>() = size;
    // Only the presence of a connection is known here, so any connection, wireless included, is
    // reported as a local network.
    header.get<H::connection_type_field>() = hasInternetConnection() ? Tracking::ConnectionType::local_area_network
                                                                     : Tracking::ConnectionType::no_connection;
}

StatsTracker::ApplicationInfo ApplicationBase::makeApplicationInfo() const
{
    StatsTracker::ApplicationInfo info;
    info.productId = getProductIdentifier();
    info.bundleId = getProductIdentifier();
    info.analyticsKey = getAnalyticsApiKey();
    info.productIdAgain = getProductIdentifier();
    info.version = getVersionString();
    info.firstParty = "direct";
    return info;
}

StatsTracker::DeviceInfo ApplicationBase::makeDeviceInfo()
{
    StatsTracker::DeviceInfo info;
    info.locale = getLocaleName();
    const std::string size = windowSizeText();
    // Unlike the tracking header, this structure always carries a resolution, with a fixed word
    // when there is no window.
    info.screenResolution = size.empty() ? "not_available" : size;
    info.deviceId = getSettings()->getDeviceIdentifier();
    info.osVersion = getOSVersion();
    info.platform = "linux";
    return info;
}

// The tracker is created before its caches and header are set, and the lifetime counters are
// loaded last because they come from the cache file given to setupCaches.
void ApplicationBase::setupTrackers(const std::shared_ptr<TrackerCacheFileManager>& cacheFile)
{
    const StatsTracker::ApplicationInfo application = makeApplicationInfo();
    const StatsTracker::DeviceInfo device = makeDeviceInfo();
    StatsTrackerGeneric::create(application, device, getAnalyticsApiKey());
    StatsTracker::setupCaches(cacheFile);
    StatsTracker::setAbGroupCount(getAbTestGroupCount());
    StatsTracker::updateHeaderProperties(application, device);
    StatsTracker::loadLifetimeCounters();
}

void ApplicationBase::shutdownTrackers()
{
    // Writes the lifetime counters into the cache file before the tracker goes.
    StatsTracker::shutdown();
}

} // namespace VRN
