#pragma once
// A local high-score table kept in one file of the writable folder, which can
// also publish a score to the maker's online leaderboard.
//
// Contract:
// - The file is the writable folder, the table id and ".leaderboard"; it holds
//   one serialised com::vornhale::Leaderboard (id, maximum, entries best
//   first); a table with the empty id keeps the file ".leaderboard". Without
//   a writable folder a table has no file: it reads and writes none (a save
//   then reports the error).
// - addHighscore inserts as VRN::Leaderboard does and, when the score enters,
//   saves the whole table: written to a temporary file and renamed into
//   place. A failed write is logged and kept in getSaveError(); the entry
//   stays in the table. A score that does not enter writes nothing.
// - load replaces the entries with the file's, in file order (at most the
//   table's maximum; the file's id and maximum are not used) and returns
//   true; a missing or unparsable file leaves the entries and returns false.
//   An existing file that does not parse is renamed aside (".unreadable",
//   then ".unreadable-2", ...) before a new table replaces it; until then
//   isUnreadable() says so, for screens to tell the player.
// - publishScore completes at once with (-1, "", 0) when the table has no
//   online id or no account is signed in; otherwise it sends the score and
//   completes on the main thread with the player's all-time rank (-1 when
//   the answer has none or the request failed). A new publishScore, or the
//   table's destruction, cancels the running one: its completion never runs.
#include "webservices/Leaderboard.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace VRN {
class PublishScoreLeaderboardEndpoint;
}

namespace gx {

class PersistentLeaderboard : public VRN::Leaderboard {
public:
    using PublishCompletion = std::function<void(int rank, const std::string& playerName, int score)>;
    static constexpr uint32_t kMaxEntries = 100;
    // The most a table's file takes: 100 entries of a name of at most 64
    // characters and a score are under 28 KB. A larger file is not read.
    static constexpr std::size_t kMaxFileBytes = 256 * 1024;

    explicit PersistentLeaderboard(std::string id);
    ~PersistentLeaderboard() override;

    int addHighscore(const VRN::Highscore& entry) override;
    bool load();
    void publishScore(int score, PublishCompletion completion);

    // The online leaderboard this table publishes to; empty for none.
    virtual std::string getOnlineLeaderboardId() const = 0;

    // Empty when the table has no file (no writable folder).
    std::string getFilePath() const;
    // The name of the file of a table id (no folder).
    static std::string fileNameOf(const std::string& id);
    // Why the last save failed; empty after a successful one.
    const std::string& getSaveError() const { return _saveError; }
    // Whether the last load found a file it could not read (and no table has
    // replaced it since).
    bool isUnreadable() const { return _unreadable; }

protected:
    // The game code the online leaderboards are kept under.
    virtual std::string getGameCode() const = 0;

private:
    bool _save();
    void _moveAsideUnreadable(const std::string& path);
    void _onPublished(int score, const PublishCompletion& completion);

    std::shared_ptr<VRN::PublishScoreLeaderboardEndpoint> _publishRequest;
    std::string _saveError;
    bool _unreadable = false;
};

} // namespace gx
