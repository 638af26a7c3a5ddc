#pragma once
// High-score entries and leaderboards: the local lists kept on the
// player's machine and the online lists decoded from the account service.
//
// Contract:
// - A leaderboard owns its entries, best first. addHighscore inserts a
//   plain copy after every entry with a score greater or equal (earlier
//   entries win ties) and keeps at most the maximum number of entries; it
//   returns the position from 0, or -1 when the score does not enter.
// - Entries convert to and from the stored message com::vornhale::Highscore
//   (the variant only when not empty).
// - A worldwide leaderboard decodes an answer through its begin/end hooks;
//   entries stay in answer order, and a players element without "when" is
//   dropped (its rank still counts for the first rank).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace com {
namespace vornhale {
class Highscore;
}
} // namespace com

namespace VRN {

enum LeaderboardPeriod : int32_t { PeriodNone = 0, PeriodEver = 1, PeriodWeek = 2, PeriodDay = 3 };

class Highscore {
public:
    Highscore() = default;
    Highscore(std::string playerName, int32_t score, std::string variant)
        : playerName(std::move(playerName)), score(score), variant(std::move(variant))
    {}
    virtual ~Highscore() = default;

    static std::unique_ptr<Highscore> fromMessage(const com::vornhale::Highscore& message);
    void toMessage(com::vornhale::Highscore& message) const;

    std::string playerName;
    int32_t score = 0;
    std::string variant;
};

class OnlineHighscore : public Highscore {
public:
    int32_t rank = 0;
    int32_t id = 0;
    int32_t nbGames = 0;
    int32_t karma = 0;
};

class ELOHighscore : public OnlineHighscore {
public:
    void setMember(const std::string& key, const std::string& value);
};

class WorldwideHighscore : public OnlineHighscore {
public:
    void setMember(const std::string& key, const std::string& value);
    std::string when;
};

class Leaderboard {
public:
    Leaderboard(std::string id, uint32_t maxEntries) : _id(std::move(id)), _maxEntries(maxEntries) {}
    virtual ~Leaderboard() = default;
    Leaderboard(const Leaderboard&) = delete;
    Leaderboard& operator=(const Leaderboard&) = delete;

    virtual int addHighscore(const Highscore& entry);
    virtual int32_t getHighscoreCount() const { return static_cast<int32_t>(_entries.size()); }
    virtual int32_t getOwnEntryIndex() const { return 0; }
    bool isHighscore(const Highscore& entry) const;

    const std::string& getId() const { return _id; }
    uint32_t getMaxEntries() const { return _maxEntries; }
    const std::vector<std::unique_ptr<Highscore>>& getEntries() const { return _entries; }

protected:
    uint32_t _positionFor(int32_t score) const;

    std::string _id;
    uint32_t _maxEntries;
    std::vector<std::unique_ptr<Highscore>> _entries;
};

class OnlineLeaderboard : public Leaderboard {
public:
    OnlineLeaderboard() : Leaderboard(std::string(), 100) {}
    int32_t getHighscoreCount() const override { return total; }
    int32_t getOwnEntryIndex() const override { return firstRank == 0 ? 0 : firstRank - 1; }

    int32_t total = 0;
    int32_t firstRank = 0;
};

class ELOLeaderboard : public OnlineLeaderboard {
public:
    // Appends an entry at its defaults; null once the maximum is reached.
    ELOHighscore* addEntry();
    // The last entry, or null.
    ELOHighscore* lastEntry();
};

class WorldwideLeaderboard : public OnlineLeaderboard {
public:
    void beginDecodingKey(const std::string& key, const std::string& parentKey);
    void endDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value);

    LeaderboardPeriod period = PeriodNone;

private:
    void _endEntry();
    std::unique_ptr<WorldwideHighscore> _inProgress;
};

} // namespace VRN
