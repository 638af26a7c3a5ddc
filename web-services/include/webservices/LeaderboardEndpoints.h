#pragma once
// The online leaderboards' requests: a game's rating ranking (one account's
// place or a page), its score leaderboards per period (one account's scores
// or a page), and the publication of the signed-in player's new score.
//
// Contract:
// - Endpoints of the account service (Endpoint); paths and queries are set
//   by the creators. The ranking endpoint replaces its ranking at each
//   answer; the two others append to their results.
// - A rating page's total: 0 with no ranked entry (first rank = offset+1),
//   2147483647 when the page is full (more may follow), otherwise the last
//   place received (first rank + entries - 1). A ranking keeps at most its
//   maximum number of entries, whatever the answer holds.
// - The score body is {"score":"<decimal>"} and a line feed.
#include "webservices/Endpoint.h"
#include "webservices/Leaderboard.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VRN {

// "game" or "game_variant".
std::string rankingName(const std::string& gameCode, const std::string& variant);
// "ever", "week", "day"; empty for any other value.
std::string periodName(int32_t period);

class GetELORankingEndpoint : public Endpoint {
public:
    enum RankingList : int32_t { Provisional = 1, Established = 2 };

    using Endpoint::Endpoint;
    static std::shared_ptr<GetELORankingEndpoint> createForUser(std::shared_ptr<OAuthGate> gate,
                                                                const std::string& gameCode, int32_t accountId,
                                                                const std::string& variant);
    static std::shared_ptr<GetELORankingEndpoint> createForGame(std::shared_ptr<OAuthGate> gate,
                                                                const std::string& gameCode, int32_t list,
                                                                int32_t offset, int32_t limit,
                                                                const std::string& variant);

    const std::string& getPath() const override { return _path; }
    OAuthToken::Scope getScope() const override { return OAuthToken::Public; }
    void willProcessResponse() override;
    void didProcessResponse() override;
    void onBeginDecodingKey(const std::string& key, const std::string& parentKey) override;
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;

    std::shared_ptr<ELOLeaderboard> getRanking() const { return _ranking; }

private:
    std::string _path;
    std::shared_ptr<ELOLeaderboard> _ranking;
    int32_t _offset = 0;
    int32_t _limit = 0;
};

class GetLeaderboardEndpoint : public Endpoint {
public:
    using Endpoint::Endpoint;
    static std::shared_ptr<GetLeaderboardEndpoint> createForUser(std::shared_ptr<OAuthGate> gate,
                                                                 const std::string& gameCode,
                                                                 const std::string& leaderboardId, int32_t accountId,
                                                                 int32_t period, int32_t offset, int32_t limit);
    static std::shared_ptr<GetLeaderboardEndpoint> createForGame(std::shared_ptr<OAuthGate> gate,
                                                                 const std::string& gameCode,
                                                                 const std::string& leaderboardId, int32_t period,
                                                                 int32_t offset, int32_t limit);

    const std::string& getPath() const override { return _path; }
    OAuthToken::Scope getScope() const override { return OAuthToken::Public; }
    void onBeginDecodingKey(const std::string& key, const std::string& parentKey) override;
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;

    const std::vector<std::shared_ptr<WorldwideLeaderboard>>& getLeaderboards() const { return _leaderboards; }

private:
    std::string _path;
    std::string _leaderboardId;
    std::string _periodName;
    std::vector<std::shared_ptr<WorldwideLeaderboard>> _leaderboards;
    std::shared_ptr<WorldwideLeaderboard> _inProgress;
};

class PublishScoreLeaderboardEndpoint : public Endpoint {
public:
    struct RankScoreUpdate {
        LeaderboardPeriod period = PeriodNone;
        int32_t rank = 0;
        int32_t score = 0;
        bool isNew = false;
    };
    using UpdateVisitor = std::function<bool(LeaderboardPeriod period, int32_t rank, int32_t score, bool isNew)>;

    using Endpoint::Endpoint;
    static std::shared_ptr<PublishScoreLeaderboardEndpoint> create(std::shared_ptr<OAuthGate> gate,
                                                                   OAuthGate::ResolutionMode mode,
                                                                   const std::string& gameCode,
                                                                   const std::string& leaderboardId, int32_t score);

    int getMethod() const override { return Download::PUT; }
    const std::string& getPath() const override { return _path; }
    OAuthToken::Scope getScope() const override { return OAuthToken::Private; }
    void onBeginDecodingKey(const std::string& key, const std::string& parentKey) override;
    void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;

    // Visits the updates in answer order until the visitor returns true;
    // whether one did.
    bool forEachUpdate(const UpdateVisitor& visitor) const;

private:
    std::string _path;
    std::shared_ptr<RankScoreUpdate> _inProgress;
    std::vector<std::shared_ptr<RankScoreUpdate>> _updates;
};

} // namespace VRN
