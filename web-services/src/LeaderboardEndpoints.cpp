/*
 * Builds the requests for rating lists, score tables and score publishing, and turns the decoded
 * answers into table objects. The static creators put game, variant, account and period into the
 * path and the paging into parameters; the decoding hooks then receive the nested keys that
 * Endpoint passes on. Array elements arrive with an empty key and the array's name as parent, and
 * their fields arrive with an empty parent. Results are complete only once the answer has been
 * decoded, and for ratings after didProcessResponse has worked out the total.
 */
#include "webservices/LeaderboardEndpoints.h"

#include "VRN/StringUtils.h"

#include <climits>

namespace VRN {

// Joins the two with an underscore, so game "abc" with variant "x" gives "abc_x", and without a
// variant the game code stands alone.
std::string rankingName(const std::string& gameCode, const std::string& variant)
{
    return variant.empty() ? gameCode : gameCode + "_" + variant;
}

// The inverse of periodOfKey for the three periods; another value gives an empty text, and so an
// empty last part of the path.
std::string periodName(int32_t period)
{
    switch (period) {
    case PeriodEver:
        return "ever";
    case PeriodWeek:
        return "week";
    case PeriodDay:
        return "day";
    }
    return std::string();
}

namespace {

std::string listName(int32_t list)
{
    switch (list) {
    case GetELORankingEndpoint::Provisional:
        return "provisional";
    case GetELORankingEndpoint::Established:
        return "established";
    }
    return std::string();
}

// Also serves as the test for whether a key opens a period object in a publishing answer:
// PeriodNone means it does not.
LeaderboardPeriod periodOfKey(const std::string& key)
{
    if (key == "day")
        return PeriodDay;
    if (key == "week")
        return PeriodWeek;
    if (key == "ever")
        return PeriodEver;
    return PeriodNone;
}

} // namespace

// ---- GetELORankingEndpoint

std::shared_ptr<GetELORankingEndpoint> GetELORankingEndpoint::createForUser(std::shared_ptr<OAuthGate> gate,
                                                                            const std::string& gameCode,
                                                                            int32_t accountId,
                                                                            const std::string& variant)
{
    auto endpoint = std::make_shared<GetELORankingEndpoint>(std::move(gate), OAuthGate::Silent);
    endpoint->_path = "main/v1/user/" + std::to_string(accountId) + "/rank/" + rankingName(gameCode, variant);
    // No paging is sent for a single account. These values serve didProcessResponse, where one
    // received entry with a rank then counts as a full page.
    endpoint->_offset = 0;
    endpoint->_limit = 1;
    return endpoint;
}

std::shared_ptr<GetELORankingEndpoint> GetELORankingEndpoint::createForGame(std::shared_ptr<OAuthGate> gate,
                                                                            const std::string& gameCode, int32_t list,
                                                                            int32_t offset, int32_t limit,
                                                                            const std::string& variant)
{
    auto endpoint = std::make_shared<GetELORankingEndpoint>(std::move(gate), OAuthGate::Silent);
    endpoint->_path = "main/v1/game/" + rankingName(gameCode, variant) + "/rank/" + listName(list);
    // Kept besides being sent, because didProcessResponse needs the requested offset and limit to
    // interpret the answer.
    endpoint->_offset = offset;
    endpoint->_limit = limit;
    endpoint->setParameter("offset", offset);
    endpoint->setParameter("limit", limit);
    return endpoint;
}

// A new table for each response, so entries from an earlier attempt are not mixed into this one.
void GetELORankingEndpoint::willProcessResponse() { _ranking = std::make_shared<ELOLeaderboard>(); }

void GetELORankingEndpoint::onBeginDecodingKey(const std::string& key, const std::string& parentKey)
{
    // A single account comes under "user", a list as the elements of "ranks"; either one opens a
    // new entry that the following fields fill.
    if (_ranking && (key == "user" || (key.empty() && parentKey == "ranks")))
        _ranking->addEntry();
}

void GetELORankingEndpoint::onEndDecodingKey(const std::string& key, const std::string& parentKey,
                                             const std::string& value)
{
    // Fields of a "ranks" element have an empty parent, those of a single account have "user".
    // Other keys are ignored, including the end of the element itself, whose parent is "ranks".
    if (!_ranking || (parentKey != "user" && !parentKey.empty()))
        return;
    auto* entry = _ranking->lastEntry();
    if (!entry)
        return;
    entry->setMember(key, value);
    if (key == "rank" &&
        (_ranking->firstRank == 0 || static_cast<uint32_t>(entry->rank) < static_cast<uint32_t>(_ranking->firstRank)))
        _ranking->firstRank = entry->rank;
}

void GetELORankingEndpoint::didProcessResponse()
{
    if (!_ranking)
        return;
    int32_t count = static_cast<int32_t>(_ranking->getEntries().size());
    // No rank was received, so the page is empty: the total is 0 and firstRank is set to where the
    // page would have started, for example 21 for offset 20.
    if (_ranking->firstRank == 0) {
        _ranking->total = 0;
        _ranking->firstRank = _offset + 1;
    } else if (count == _limit) {
        // A full page does not tell whether more follow, so the total is left open at the largest
        // value.
        _ranking->total = INT32_MAX;
    } else {
        // The last place received: what a rating screen can page to.
        int64_t last = static_cast<int64_t>(_ranking->firstRank) + count - 1;
        // A short page is the last one. With a limit of 10 and ranks 21 to 24 the total is 21 + 4
        // - 1 = 24. The sum is made in 64 bits so that it cannot overflow before it is limited to
        // the range of int32_t.
        _ranking->total = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, std::max<int64_t>(0, last)));
    }
}

// ---- GetLeaderboardEndpoint

std::shared_ptr<GetLeaderboardEndpoint> GetLeaderboardEndpoint::createForUser(std::shared_ptr<OAuthGate> gate,
                                                                              const std::string& gameCode,
                                                                              const std::string& leaderboardId,
                                                                              int32_t accountId, int32_t period,
                                                                              int32_t offset, int32_t limit)
{
    auto endpoint = std::make_shared<GetLeaderboardEndpoint>(std::move(gate), OAuthGate::Silent);
    endpoint->_leaderboardId = leaderboardId;
    endpoint->_periodName = periodName(period);
    // The account's own scores: account 7 and the weekly period give a path that starts
    // "main/v1/user/7/scores/" and ends "/week".
    endpoint->_path = "main/v1/user/" + std::to_string(accountId) + "/scores/" + gameCode + "/" + leaderboardId + "/" +
                      endpoint->_periodName;
    endpoint->setParameter("offset", offset);
    endpoint->setParameter("limit", limit);
    return endpoint;
}

std::shared_ptr<GetLeaderboardEndpoint>
GetLeaderboardEndpoint::createForGame(std::shared_ptr<OAuthGate> gate, const std::string& gameCode,
                                      const std::string& leaderboardId, int32_t period, int32_t offset, int32_t limit)
{
    auto endpoint = std::make_shared<GetLeaderboardEndpoint>(std::move(gate), OAuthGate::Silent);
    endpoint->_leaderboardId = leaderboardId;
    endpoint->_periodName = periodName(period);
    endpoint->_path = "main/v1/game/" + gameCode + "/leaderboards/" + leaderboardId + "/" + endpoint->_periodName;
    endpoint->setParameter("offset", offset);
    endpoint->setParameter("limit", limit);
    return endpoint;
}

void GetLeaderboardEndpoint::onBeginDecodingKey(const std::string& key, const std::string& parentKey)
{
    // Both keys open a new table and are not passed on themselves. The fields of "user" still
    // reach the table with "user" as their parent, which is how it knows to build a single entry
    // from them.
    if (key == "leaderboard" || key == "user")
        _inProgress = std::make_shared<WorldwideLeaderboard>();
    else if (_inProgress)
        _inProgress->beginDecodingKey(key, parentKey);
}

void GetLeaderboardEndpoint::onEndDecodingKey(const std::string& key, const std::string& parentKey,
                                              const std::string& value)
{
    // The finished table is added to the results in the order received. It also stays current, so
    // keys that follow go to it until another table is opened.
    if (key == "leaderboard" || key == "user") {
        if (_inProgress)
            _leaderboards.push_back(_inProgress);
    } else if (_inProgress) {
        // The table sorts out by itself whether a key belongs to it or to one of its players.
        _inProgress->endDecodingKey(key, parentKey, value);
    }
}

// ---- PublishScoreLeaderboardEndpoint

std::shared_ptr<PublishScoreLeaderboardEndpoint>
PublishScoreLeaderboardEndpoint::create(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode,
                                        const std::string& gameCode, const std::string& leaderboardId, int32_t score)
{
    auto endpoint = std::make_shared<PublishScoreLeaderboardEndpoint>(std::move(gate), mode);
    endpoint->_path = "main/v1/user/me/scores/" + gameCode + "/" + leaderboardId;
    endpoint->setHeader("Content-Type", "application/json");
    // The score is sent as a JSON string, not as a number: 1500 gives {"score":"1500"} and a line
    // break.
    endpoint->setBodyText("{\"score\":\"" + std::to_string(score) + "\"}\n");
    return endpoint;
}

void PublishScoreLeaderboardEndpoint::onBeginDecodingKey(const std::string& key, const std::string&)
{
    // "day", "week" and "ever" each open an update for that period; other keys leave the open one
    // as it is.
    LeaderboardPeriod period = periodOfKey(key);
    if (period != PeriodNone) {
        _inProgress = std::make_shared<RankScoreUpdate>();
        _inProgress->period = period;
    }
}

void PublishScoreLeaderboardEndpoint::onEndDecodingKey(const std::string& key, const std::string&,
                                                       const std::string& value)
{
    // The end of the period object completes its update. Afterwards none is open, so fields
    // outside a period object are ignored by the test below.
    if (periodOfKey(key) != PeriodNone) {
        if (_inProgress)
            _updates.push_back(std::move(_inProgress));
        _inProgress.reset();
        return;
    }
    if (!_inProgress)
        return;
    if (key == "rank")
        _inProgress->rank = StringUtils::toInt(value);
    else if (key == "score")
        _inProgress->score = StringUtils::toInt(value);
    else if (key == "isNew")
        _inProgress->isNew = StringUtils::toBool(value);
}

// Visits the updates in the order received. A visitor that returns true stops the loop and makes
// the result true; false means that all were visited, or that there were none.
bool PublishScoreLeaderboardEndpoint::forEachUpdate(const UpdateVisitor& visitor) const
{
    for (const auto& update : _updates)
        if (visitor(update->period, update->rank, update->score, update->isNew))
            return true;
    return false;
}

} // namespace VRN
