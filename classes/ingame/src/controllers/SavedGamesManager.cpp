// Saved offline games: the four files, the resume offer and the rebuild.
#include "kvingame/controllers/SavedGamesManager.h"

#include "kvingame/core/GameModeData.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/core/MatchTracking.h"
#include "kvingame/screens/GameScreenFlow.h"

#include "groundfloor/MessageBoxController.h"
#include "analytics/Tracker.h"
#include "kvdm/Game.h"
#include "kvdm/GameBox.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXScheduler.h"
#include "gx/GXStringPool.h"
#include "gx/GXThread.h"
#include "gx/GXTransitionGrid.h"
#include "gx/GXWrittenFiles.h"

#include <VRN/DurableFiles.h>
#include <VRN/Exception.h>
#include <VRN/Logging.h>
#include <VRN/SystemUtils.h>

#include <cstdio>

#include "gameObjects.pb.h"

namespace kvapp {

namespace {

// Indexed by the save type, so the order is part of the file format: type 0 gives
// Solo_SavedGame.pbbin and type 3 gives Local_SavedGame.pbbin. Reordering would make existing
// saves turn up under another type.
const char* const kPrefixes[] = {"Solo_", "F2F_", "PnP_", "Local_"};

// The range must match kPrefixes and the _foundDamaged flags, which are indexed with the same
// number.
bool validType(int type) { return type >= 0 && type <= 3; }

// Does not check the index; callers must pass a valid type.
std::string fileNameOf(int type) { return std::string(kPrefixes[type]) + "SavedGame.pbbin"; }

std::string savedGamesText(const std::string& key)
{
    return gx::GXStringPool::sharedInstance()->stdStringForKey(key, key);
}

// Missing is kept apart from Corrupt so that an absent file is not mistaken for a damaged one.
enum class ReadResult { Missing, Corrupt, Ok };

// A FIFO, device, link or folder in the file's place is damage, never waited on or followed.
ReadResult readRecord(const std::string& path, pb::Game& record)
{
    std::string bytes;
    const VRN::OwnFileRead read = VRN::readOwnFile(path, SavedGamesManager::kMaxSavedGameBytes, false, bytes);
    if (read == VRN::OwnFileRead::Missing)
        return ReadResult::Missing;
    // Whatever is neither missing nor fully read and parsed counts as Corrupt.
    return read == VRN::OwnFileRead::Read && record.ParseFromString(bytes) ? ReadResult::Ok : ReadResult::Corrupt;
}

// The offered game's match: its kind, offline, and, from a record that reads,
// its expansions and match id.
void fillOfferedMatchRecord(int type, const pb::Game* record)
{
    Tracking::Tracker& tracker = Tracking::Tracker::getInstance();
    tracker.events.get<Tracking::Match::mode_field>() = type;
    tracker.events.get<Tracking::Match::is_online_field>() = Tracking::toFlag(false);
    tracker.clearOnlineMatchFlags();
    // A null record stands for a damaged save: only the kind and the offline flag are filled in.
    if (!record)
        return;
    std::shared_ptr<kvdm::GameOptions> options;
    try {
        options = kvdm::GameOptions::createFromMessage(record->game_options());
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "SavedGamesManager - the saved options do not read: " << e.message();
        return;
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "SavedGamesManager - the saved options do not read: " << e.what();
        return;
    }
    std::vector<std::string> packs;
    // The pack id is only available from an instance, so each class is instantiated briefly and
    // freed at the end of the round. Null classes and objects that are not component packs are
    // skipped.
    for (const VRN::DynObjectClass* pack : options->optionalComponentPacks) {
        std::unique_ptr<VRN::DynObject> instance(pack ? pack->createInstance() : nullptr);
        if (auto* componentPack = dynamic_cast<kvdm::ComponentPack*>(instance.get()))
            packs.push_back(componentPack->packId());
    }
    // Reached only when the options could be read; otherwise these two fields keep their earlier
    // values.
    tracker.events.get<Tracking::Match::activated_dlc_field>() = packs;
    tracker.events.get<Tracking::Match::match_session_id_field>() = options->matchId;
}

// The match of a declined offer ends: lost, with how far the saved game went.
void fillDeclinedMatchRecord(const pb::Game& record)
{
    auto& events = Tracking::Tracker::getInstance().events;
    events.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::resign;
    events.get<Tracking::Match::player_result_field>() = Tracking::PlayerResult::defeat;
    // Without a stored state only the reason and the result are known; turn count and score are
    // left as they were.
    if (!record.has_game_state())
        return;
    const pb::GameState& state = record.game_state();
    events.get<Tracking::Match::turn_count_field>() = static_cast<std::int16_t>(state.turn());
    if (state.players_size() > 0)
        events.get<Tracking::Match::player_score_field>() = static_cast<std::int16_t>(state.players(0).coins_count());
}

} // namespace

// Holds the rebuilt game until its first active player, applying one event per frame.
class SavedGamesManager::Impl : public gx::GXObject {
public:
    explicit Impl(SavedGamesManager* owner) : _owner(owner) {}

    // Takes over the game and schedules update. The resume is not finished on return: the callback
    // comes from a later frame.
    void start(std::shared_ptr<kvdm::Game> game, EGameType type, ResumeCallback callback)
    {
        _game = std::move(game);
        _type = type;
        _resuming = true;
        _callback = std::move(callback);
        if (gx::GXDirector::hasSharedInstance())
            gx::GXDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
    }

    // Runs each frame until the resume is reported. A game with an engine gets one event per call,
    // and once a player is active the updates stop and the screen is shown.
    void update(float) override
    {
        if (!_game || !_resuming)
            return;
        // A local-network game without an engine is reported as resumed right away and stays in
        // _game, where getPendingGame can hand it out. Other types wait for an engine.
        if (!_game->hasEngine()) {
            if (_type == Local)
                report(true, false);
            return;
        }
        _game->processNextEvent();
        if (!_game->getGameState().hasActivePlayer())
            return;
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
        // This copy keeps the game alive through the screen's creation, whatever happens to _game
        // meanwhile.
        auto game = _game;
        const EGameType type = _type;
        // A screen that cannot be made (a bad board definition) is a failed resume.
        const bool shown = _owner->_showGameScreen(game, type);
        report(shown, !shown);
        // The pending game is dropped only after the callback, so the callback can still read it
        // through getPendingGame.
        _game.reset();
    }

    // Ends the resume and tells the caller. The callback is moved out and _resuming cleared before
    // the call, so code run from it already sees the resume as over.
    void report(bool resumed, bool failed)
    {
        const EGameType type = _type;
        ResumeCallback callback = std::move(_callback);
        _resuming = false;
        if (callback)
            callback(_owner, type, resumed, failed);
    }

    ~Impl() override
    {
        // The manager is a static object, so this may run at program exit, when the director can
        // already be gone.
        if (gx::GXDirector::hasSharedInstance())
            gx::GXDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    }

    // Plain back pointer: the manager holds this object through _impl and sets the pointer in its
    // constructor.
    SavedGamesManager* _owner;
    // Apart from the type: a value outside the enumeration's would be undefined.
    EGameType _type = Solo;
    bool _resuming = false;
    std::shared_ptr<kvdm::Game> _game;
    ResumeCallback _callback;
};

SavedGamesManager& SavedGamesManager::getInstance()
{
    static SavedGamesManager manager;
    return manager;
}

SavedGamesManager::SavedGamesManager() : _impl(gx::GXObjectPtr<Impl>::adopt(new Impl(this))) {}

SavedGamesManager::~SavedGamesManager() = default;

// Refers to the Impl's own pointer, so its value changes over time: it is set by start and emptied
// after the screen was shown. Copy it to keep the game.
const std::shared_ptr<kvdm::Game>& SavedGamesManager::getPendingGame() const { return _impl->_game; }

std::vector<std::string> SavedGamesManager::fileNames()
{
    std::vector<std::string> names;
    for (int type = Solo; type <= Local; ++type)
        names.push_back(fileNameOf(type));
    return names;
}

void SavedGamesManager::registerWrittenFiles()
{
    std::vector<gx::WrittenFiles::File> files;
    // The registered size limit is the one readRecord applies when reading, so the two stay in
    // step.
    for (const std::string& name : fileNames())
        files.push_back({name, kMaxSavedGameBytes});
    gx::WrittenFiles::registerFiles("SavedGamesManager", std::move(files));
}

// _folder, if set, replaces the writable folder. No separator is added, so the folder has to end
// with one. An invalid type gives the plain name SavedGame.pbbin, which belongs to none of the
// four types.
std::string SavedGamesManager::getSavedGamePath(int type) const
{
    std::string folder = _folder;
    if (folder.empty() && gx::GXFileUtils::sharedFileUtils())
        folder = gx::GXFileUtils::sharedFileUtils()->getWritablePath();
    return folder + (validType(type) ? fileNameOf(type) : std::string("SavedGame.pbbin"));
}

bool SavedGamesManager::hasSavedGame(int type) const
{
    // The type is tested first; otherwise an invalid one would be looked up under the plain name.
    return validType(type) && VRN::fileExists(getSavedGamePath(type));
}

// Reports failure by its result: exceptions from the save are logged and do not reach the caller.
bool SavedGamesManager::saveGame(kvdm::Game& game, int type)
{
    if (!validType(type))
        return false;
    const std::string path = getSavedGamePath(type);
    try {
        // Written beside the target and renamed into place.
        game.saveToFile(path);
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(error) << "SavedGamesManager - cannot save " << path << ": " << e.what();
        return false;
    }
    return true;
}

// Deletes the save and ends the match's tracking. Anything that should be recorded about the match
// must be filled in before this call, as a declined offer and a finished local game do.
void SavedGamesManager::removeSavedGame(int type)
{
    if (!validType(type))
        return;
    const std::string path = getSavedGamePath(type);
    // The result is ignored, so a file that is already gone is no error.
    std::remove(path.c_str());
    // In the writable folder the virtual files may hold a copy read at start:
    // it goes too, and the removal reaches the disk now.
    if (_folder.empty())
        if (gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils()) {
            files->removeFile(path);
            files->flushVFS();
        }
    // Queued for the main thread even if no file existed, because the match ends either way.
    gx::runInMainThread([] { trackMatchStop(); });
}

// Tests from cheap to expensive: parsing, play mode, version, then the game's own check. The first
// failure decides the result and fills why; record holds the parsed save for every result but a
// failed read.
SavedGamesManager::SaveCheck SavedGamesManager::_checkSavedGame(int type, pb::Game& record, std::string& why) const
{
    if (readRecord(getSavedGamePath(type), record) != ReadResult::Ok) {
        why = "the file does not parse";
        return SaveCheck::Damaged;
    }
    // A record of another play mode would never get an active player here.
    const int expectedMode = type == Local ? 3 : 1;
    if (record.game_options().play_mode() != expectedMode) {
        why = "the record is of another play mode";
        return SaveCheck::Damaged;
    }
    // LocalInGameController writes version 1 into its saves, so they pass. A missing version or 0
    // is not damage: the file is left in place.
    if (type == Local && (!record.has_file_version() || record.file_version() <= 0)) {
        why = "a local-network save without version";
        return SaveCheck::NotResumable;
    }
    try {
        kvdm::Game::checkSavedGame(record);
    } catch (const std::exception& e) {
        why = e.what();
        return SaveCheck::Damaged;
    }
    return SaveCheck::Usable;
}

// Needs a valid type, since it indexes _foundDamaged; both callers have checked it. The flag is
// set even if the file could not be kept aside, in which case the log carries the error instead of
// the new name.
void SavedGamesManager::_keepDamagedAside(int type, const std::string& why)
{
    const std::string path = getSavedGamePath(type);
    std::string error;
    const std::string aside = VRN::keepUnreadableAside(path, &error);
    BOOST_LOG_TRIVIAL(error) << "SavedGamesManager - " << path << " is damaged (" << why << "); "
                             << (aside.empty() ? error : "kept as " + aside);
    _foundDamaged[type] = true;
}

bool SavedGamesManager::wasFoundDamaged(int type) const { return validType(type) && _foundDamaged[type]; }

// The callback's two flags mean resumed and failed. No file or the answer "No" gives false, false;
// a damaged file gives false, true; after "Resume" the result comes from resumeGame. onDismissed
// belongs to the box and is not called when no box is shown.
void SavedGamesManager::offerResume(int type, const ResumeCallback& callback, std::function<void()> onDismissed)
{
    const EGameType kind = EGameType(type);
    // The flag describes the latest attempt only, so an older finding is cleared before the file
    // is looked at.
    if (validType(type))
        _foundDamaged[type] = false;
    if (!hasSavedGame(type)) {
        if (callback)
            callback(this, kind, false, false);
        return;
    }
    // A damaged save is never offered: its bytes are kept aside. A local-network save without a version is
    // offered: "Resume" finds nothing to resume and keeps it, "No" removes it.
    pb::Game record;
    std::string why;
    const SaveCheck check = _checkSavedGame(type, record, why);
    fillOfferedMatchRecord(type, check == SaveCheck::Damaged ? nullptr : &record);
    if (check == SaveCheck::Damaged) {
        _keepDamagedAside(type, why);
        if (callback)
            callback(this, kind, false, true);
        return;
    }
    auto box = gx::extension::MessageBoxController::createWithTwoButtons(
        savedGamesText("ResumeGame_Title"), savedGamesText("ResumeGame_Message"),
        savedGamesText("ResumeGame_ResumeButton"), savedGamesText("MessageBox_No"));
    gx::GXNode* parent =
        gx::GXDirector::hasSharedInstance() ? gx::GXDirector::sharedDirector()->getRunningScene() : nullptr;
    // The box answers after this function has returned, so the lambda needs its own copy of the
    // callback; the record is captured by value for the same reason.
    ResumeCallback copy = callback;
    // "No" removes the save: Escape must never answer it.
    box->setOnDismiss([onDismissed](gx::extension::MessageBoxController*) {
        if (onDismissed)
            onDismissed();
    });
    box->showInNode(
        parent,
        [this, type, kind, copy, record](gx::extension::MessageBoxController*,
                                         gx::extension::MessageBoxController::UserChoice choice) {
            if (choice == gx::extension::MessageBoxController::OK) {
                // Reads and checks the file again instead of using the captured record, so damage
                // that occurred while the box was open is still noticed.
                resumeGame(type, copy);
                return;
            }
            // The callback runs before the removal, so hasSavedGame still finds the file during
            // this call.
            if (copy)
                copy(this, kind, false, false);
            // Filled before the removal hands the match's end over.
            fillDeclinedMatchRecord(record);
            removeSavedGame(type);
        },
        false);
}

// Checks the save, rebuilds the game and hands it to the Impl. Problems found here are reported
// before returning; success, or a screen that cannot be made, is reported later from update.
void SavedGamesManager::resumeGame(int type, const ResumeCallback& callback)
{
    const EGameType kind = EGameType(type);
    // Captures by reference, which is sound because it is only used during this call. It returns
    // void, so "return fail(...)" reports and leaves in one step.
    auto fail = [&](const std::string& why) {
        BOOST_LOG_TRIVIAL(error) << "SavedGamesManager - cannot resume " << getSavedGamePath(type) << ": " << why;
        if (callback)
            callback(this, kind, false, true);
    };
    if (!validType(type))
        return fail("no saved games of that kind");
    _foundDamaged[type] = false;
    pb::Game record;
    std::string why;
    switch (_checkSavedGame(type, record, why)) {
    case SaveCheck::Usable:
        break;
    case SaveCheck::NotResumable:
        // Nothing to resume; the file stays.
        if (callback)
            callback(this, kind, false, false);
        return;
    case SaveCheck::Damaged:
        _keepDamagedAside(type, why);
        return fail(why);
    }
    // Set only after the check has passed, so a damaged or unversioned save does not count as a
    // launch by resume.
    Tracking::Tracker::getInstance().events.get<Tracking::Match::launch_method_field>() = Tracking::LobbyAction::resume;
    std::shared_ptr<kvdm::Game> game;
    try {
        game = kvdm::Game::createFromSavedGame(record);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // A rebuild may also yield null without throwing; the Impl would then wait forever, because
    // update returns at once without a game.
    if (!game)
        return fail("nothing rebuilt");
    _impl->start(game, kind, callback);
}

// A result of false makes update report the resume as failed. An installed presenter takes over
// completely, and its outcome is not examined.
bool SavedGamesManager::_showGameScreen(const std::shared_ptr<kvdm::Game>& game, EGameType type)
{
    if (_presenter) {
        _presenter(game, type);
        return true;
    }
    // Local-network games get no screen here, yet this counts as success.
    if (type != Solo && type != PnP && type != F2F)
        return true;
    auto screen = GameScreenFlow::createForGame(game, std::make_shared<GameModeData>(type));
    if (!screen || !gx::GXDirector::hasSharedInstance())
        return false;
    if (auto* gameScreen = dynamic_cast<GameScreen*>(screen.get()))
        gameScreen->setFastForwardOnAppear(true);
    gx::GXDirector* director = gx::GXDirector::sharedDirector();
    // A page turn of half a second needs a scene to turn from; without a running one the new
    // screen becomes the first scene.
    if (director->getRunningScene())
        director->replaceScene(gx::GXTransitionPageTurn::create(0.5f, screen.get(), false));
    else
        director->runWithScene(screen.get());
    return true;
}

} // namespace kvapp
