/*
 * Holds score tables of three kinds and fills them from stored messages or from decoded keys. The
 * local table keeps itself ordered from high to low and cuts itself to its maximum size, while the
 * other two append entries in the order received. Server values arrive as text, one key at a time,
 * and setMember converts them; WorldwideLeaderboard also tracks which entry is open, so its begin
 * and end calls must come in matching pairs.
 */
#include "webservices/Leaderboard.h"

#include "VRN/StringUtils.h"

#include <leaderboard.pb.h>

namespace VRN {

std::unique_ptr<Highscore> Highscore::fromMessage(const com::vornhale::Highscore& message)
{
    return std::make_unique<Highscore>(message.player_name(), message.score(), message.variant());
}

void Highscore::toMessage(com::vornhale::Highscore& message) const
{
    message.set_player_name(playerName);
    message.set_score(score);
    // An empty variant leaves the field unset instead of storing an empty text.
    if (!variant.empty())
        message.set_variant(variant);
}

void ELOHighscore::setMember(const std::string& key, const std::string& value)
{
    if (key == "id")
        id = StringUtils::toInt(value);
    else if (key == "name")
        playerName = value;
    else if (key == "nbgames")
        nbGames = StringUtils::toInt(value);
    else if (key == "karma")
        karma = StringUtils::toInt(value);
    else if (key == "score")
        score = StringUtils::toInt(value);
    else if (key == "rank")
        rank = StringUtils::toInt(value);
}

void WorldwideHighscore::setMember(const std::string& key, const std::string& value)
{
    if (key == "rank")
        rank = StringUtils::toInt(value);
    else if (key == "id")
        id = StringUtils::toInt(value);
    else if (key == "score")
        score = StringUtils::toInt(value);
    else if (key == "name")
        playerName = value;
    else if (key == "when")
        when = value;
}

// Counts the entries that score at least as much, stopping at the first lower one, which requires
// the descending order addHighscore maintains. Among 90, 70, 50 a new 70 gets position 2, behind
// the equal score that was there first.
uint32_t Leaderboard::_positionFor(int32_t score) const
{
    uint32_t position = 0;
    for (const auto& entry : _entries) {
        if (entry->score < score)
            break;
        ++position;
    }
    return position;
}

int Leaderboard::addHighscore(const Highscore& entry)
{
    uint32_t position = _positionFor(entry.score);
    // A position past the end of a full table means the score does not qualify. With a maximum of
    // 3, a 70 added to 90, 70, 50 goes in at 2 and the 50 drops out; a 40 would get position 3 and
    // is refused with -1.
    if (position >= _maxEntries)
        return -1;
    _entries.insert(_entries.begin() + position,
                    std::make_unique<Highscore>(entry.playerName, entry.score, entry.variant));
    if (_entries.size() > _maxEntries)
        _entries.pop_back();
    return static_cast<int>(position);
}

bool Leaderboard::isHighscore(const Highscore& entry) const { return _positionFor(entry.score) < _maxEntries; }

ELOHighscore* ELOLeaderboard::addEntry()
{
    // A full table gives null, and nothing is added.
    if (_entries.size() >= _maxEntries)
        return nullptr;
    auto entry = std::make_unique<ELOHighscore>();
    auto* raw = entry.get();
    _entries.push_back(std::move(entry));
    return raw;
}

ELOHighscore* ELOLeaderboard::lastEntry()
{
    // The base class stores Highscore pointers, hence the cast; the result is null for an empty
    // table or an entry of another type.
    return _entries.empty() ? nullptr : dynamic_cast<ELOHighscore*>(_entries.back().get());
}

void WorldwideLeaderboard::beginDecodingKey(const std::string& key, const std::string& parentKey)
{
    // The fields of a user object all describe one entry, so only the first of them creates it.
    // Its values go straight into the table, without _inProgress.
    if (parentKey == "user") {
        if (_entries.empty())
            _entries.push_back(std::make_unique<WorldwideHighscore>());
        return;
    }
    // Array elements have an empty key and the array's name as parent, so this is the start of one
    // player.
    if (!_inProgress && key.empty() && parentKey == "players")
        _inProgress = std::make_unique<WorldwideHighscore>();
}

void WorldwideLeaderboard::_endEntry()
{
    uint32_t rank = static_cast<uint32_t>(_inProgress->rank);
    // Keeps the lowest rank, with 0 meaning none yet. In the unsigned comparison a negative rank
    // counts as very large, so it cannot replace a rank already found.
    if (firstRank == 0 || rank < static_cast<uint32_t>(firstRank))
        firstRank = _inProgress->rank;
    // An entry without a date is dropped, though its rank has counted above. Both branches leave
    // _inProgress null, which lets the next player begin.
    if (_inProgress->when.empty())
        _inProgress.reset();
    else
        _entries.push_back(std::move(_inProgress));
}

void WorldwideLeaderboard::endDecodingKey(const std::string& key, const std::string& parentKey,
                                          const std::string& value)
{
    if (parentKey == "user") {
        if (!_entries.empty())
            if (auto* entry = dynamic_cast<WorldwideHighscore*>(_entries.back().get()))
                entry->setMember(key, value);
        return;
    }
    // While a player is open, keys such as "id" belong to him; the same key outside a player is
    // the table's own and is handled further down.
    if (_inProgress) {
        if (key.empty() && parentKey == "players")
            _endEntry();
        else
            _inProgress->setMember(key, value);
        return;
    }
    if (key == "id")
        _id = value;
    else if (key == "period")
        period = value == "ever" ? PeriodEver : value == "week" ? PeriodWeek : value == "day" ? PeriodDay : PeriodNone;
    else if (key == "total")
        total = StringUtils::toInt(value);
}

} // namespace VRN
