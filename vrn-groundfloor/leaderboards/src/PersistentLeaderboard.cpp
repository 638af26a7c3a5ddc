/*
 * Keeps a score table in step with its file and sends single scores online. Loading and saving
 * both read the file through one helper that tells missing, unparsable and parsed apart, and the
 * unreadable flag follows from that answer. An insertion that enters goes straight on to a save of
 * the whole table, which replaces the file with the entries in memory. Publishing is separate from
 * the file: one request at a time is held in a member, and its callback comes back through
 * _onPublished.
 */
#include "leaderboards/PersistentLeaderboard.h"

#include "gx/GXFileUtils.h"
#include "webservices/Authentication.h"
#include "webservices/LeaderboardEndpoints.h"
#include "webservices/VRNUser.h"

#include <VRN/DurableFiles.h>
#include <VRN/Logging.h>

#include <leaderboard.pb.h>

#include <boost/log/trivial.hpp>

namespace gx {

namespace {

enum class FileRead { Missing, Unparsable, Parsed };

// A FIFO, device, link or folder in the table's place does not parse: it is never waited on or followed.
FileRead readTable(const std::string& path, com::vornhale::Leaderboard& message)
{
    // The message holds the table only when the result is Parsed. A file over the size limit is
    // not read, so it ends as Unparsable just like bytes that fail to parse.
    std::string bytes;
    const VRN::OwnFileRead read = VRN::readOwnFile(path, PersistentLeaderboard::kMaxFileBytes, false, bytes);
    if (read == VRN::OwnFileRead::Missing)
        return FileRead::Missing;
    return read == VRN::OwnFileRead::Read && message.ParseFromString(bytes) ? FileRead::Parsed : FileRead::Unparsable;
}

} // namespace

PersistentLeaderboard::PersistentLeaderboard(std::string id) : VRN::Leaderboard(std::move(id), kMaxEntries) {}

PersistentLeaderboard::~PersistentLeaderboard()
{
    // The request's callback holds a bare pointer to this table, so it must not run once the table
    // is gone.
    if (_publishRequest)
        _publishRequest->cancel();
}

std::string PersistentLeaderboard::getFilePath() const
{
    GXFileUtils* files = GXFileUtils::sharedFileUtils();
    const std::string folder = files ? files->getWritablePath() : std::string();
    // Never a path relative to wherever the program was started from.
    if (folder.empty() || folder[0] != '/')
        return std::string();
    // Joined without a separator, so the writable folder has to end in a slash.
    return folder + fileNameOf(_id);
}

std::string PersistentLeaderboard::fileNameOf(const std::string& id) { return id + ".leaderboard"; }

int PersistentLeaderboard::addHighscore(const VRN::Highscore& entry)
{
    int position = VRN::Leaderboard::addHighscore(entry);
    // The position is returned whether or not the save worked; a caller learns of a failed write
    // from getSaveError().
    if (position >= 0)
        _save();
    return position;
}

bool PersistentLeaderboard::load()
{
    std::string path = getFilePath();
    if (path.empty())
        return false;
    com::vornhale::Leaderboard message;
    FileRead result = readTable(path, message);
    // Set before the early return, so a missing file clears a flag left by an earlier load.
    _unreadable = result == FileRead::Unparsable;
    if (result != FileRead::Parsed) {
        if (result == FileRead::Unparsable)
            BOOST_LOG_TRIVIAL(error) << "PersistentLeaderboard::load - " << path << " does not parse; entries kept";
        return false;
    }
    // Cleared only after a full parse, so a failed load leaves the entries as they were.
    _entries.clear();
    for (const auto& highscore : message.high_scores()) {
        // The entries are taken as they come, with no sorting: of 150 in a file, the first 100 are
        // kept.
        if (_entries.size() >= _maxEntries)
            break;
        _entries.push_back(VRN::Highscore::fromMessage(highscore));
    }
    return true;
}

void PersistentLeaderboard::_moveAsideUnreadable(const std::string& path)
{
    std::string error;
    const std::string aside = VRN::keepUnreadableAside(path, &error);
    if (!aside.empty())
        BOOST_LOG_TRIVIAL(warning) << "PersistentLeaderboard - unreadable " << path << " kept as " << aside;
    else
        BOOST_LOG_TRIVIAL(error) << "PersistentLeaderboard - " << error;
}

bool PersistentLeaderboard::_save()
{
    std::string path = getFilePath();
    if (path.empty()) {
        _saveError = "there is no writable folder";
        BOOST_LOG_TRIVIAL(warning) << "PersistentLeaderboard::save - " << _saveError;
        return false;
    }
    com::vornhale::Leaderboard existing;
    // The file is read again here because a score can be added without a load before it. Entries
    // of a file that parses are not merged in, so load first to keep them.
    if (readTable(path, existing) == FileRead::Unparsable)
        _moveAsideUnreadable(path);

    com::vornhale::Leaderboard message;
    message.set_id(_id);
    message.set_nb_max_entries(static_cast<int32_t>(_maxEntries));
    for (const auto& entry : _entries)
        entry->toMessage(*message.add_high_scores());
    std::string bytes;
    std::string error;
    if (!message.SerializeToString(&bytes) || !VRN::writeFileDurably(path, bytes.data(), bytes.size(), &error)) {
        _saveError = error.empty() ? std::string("cannot serialise the table") : error;
        BOOST_LOG_TRIVIAL(error) << "PersistentLeaderboard::save - " << path << " not written: " << _saveError;
        return false;
    }
    _saveError.clear();
    _unreadable = false;
    return true;
}

void PersistentLeaderboard::publishScore(int score, PublishCompletion completion)
{
    std::string onlineId = getOnlineLeaderboardId();
    auto gate = authentication::AuthenticationManager::getOAuthGate();
    // Cancelled before the checks below, so a call that cannot publish still ends the earlier
    // request.
    if (_publishRequest) {
        _publishRequest->cancel();
        _publishRequest.reset();
    }
    // Without a signed-in account there is no one to publish for.
    if (onlineId.empty() || !gate || !gate->hasTokenForScope(VRN::OAuthToken::Private)) {
        if (completion)
            completion(-1, std::string(), 0);
        return;
    }
    _publishRequest =
        VRN::PublishScoreLeaderboardEndpoint::create(gate, VRN::OAuthGate::Silent, getGameCode(), onlineId, score);
    // The callback moves the member away; this copy keeps the request alive until execute has
    // returned.
    auto request = _publishRequest;
    request->execute([this, score, completion](VRN::WebService*, const boost::system::error_code&) {
        _onPublished(score, completion);
    });
}

void PersistentLeaderboard::_onPublished(int score, const PublishCompletion& completion)
{
    // Emptying the member first lets the completion call publishScore again without cancelling
    // this finished request.
    auto request = std::move(_publishRequest);
    int rank = -1;
    std::string name;
    int published = 0;
    if (request && request->isSuccessful()) {
        request->forEachUpdate([&](VRN::LeaderboardPeriod period, int32_t updateRank, int32_t iScore, bool own) {
            if (period != VRN::PeriodEver || !own)
                return false;
            if (iScore != score)
                VRN::VRNLog("%s:%d - this expression: [%s] should be TRUE",
                            "gxvrn\\vrn-groundfloor\\leaderboards\\persistentleaderboard", 97, "iScore == score");
            rank = updateRank;
            return true;
        });
        if (auto identity = authentication::AuthenticationManager::getIdentity())
            name = identity->loginName;
        // Set on success even without an own all-time update: the completion then gets rank -1
        // with the login name and the score.
        published = score;
    }
    // Comes last, as nothing of the table is used after it.
    if (completion)
        completion(rank, name, published);
}

} // namespace gx
