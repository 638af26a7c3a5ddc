#pragma once
// What the online interfaces hand to the screens instead of protocol
// messages: games, status reports, players, clocks, configurations,
// invitations and ranking/karma changes, each converted once on the IO
// thread and never changed afterwards (shared, read on any thread).
// Contract: inside a game a player is named by a 0-based player index (the
// protocol's 1-based seat - 1; unset gives -1); a person by the account id.
// The names of players, partner accounts and games are cleaned as every name
// from another machine is (VRN/PeerName.h) before anything keeps them.
// A seat that does not fit the player list is refused with
// std::out_of_range (the interfaces turn that into an error code); a clock
// entry whose index has no slot is dropped; list decoders never fail and
// keep what they could read, except that a compressed list inflating beyond
// kDefaultMaxFrameLength (Framing.h), or holding more entries than its bound
// below, is refused whole (empty, with an error logged).
// Lists are bounded by their number of entries, not only by their bytes: one
// frame, or a few compressed bytes, can hold millions of empty entries that
// cost gigabytes once converted. A list over its bound is refused whole with
// an error logged, and a request whose answer it is fails with code 34.
#include <async.pb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace async {

namespace cva = com::vornhale::async;

// Games of the lobby, of the observable list and of the player's own games.
inline constexpr int kMaxListedGames = 10000;
// Players of the lobby, buddies, ignored players.
inline constexpr int kMaxListedPlayers = 10000;
// Seats of one game: a game has at most five.
inline constexpr int kMaxPlayersOfGame = 32;
inline constexpr int kMaxChatHistoryEntries = 10000;

// Whether a list of `size` entries stays within `bound`; logs the refusal,
// naming the list (`what`).
bool isListWithinBound(const char* what, int size, int bound);

struct PartnerUser {
    std::string partnerId;
    std::string displayName;
    std::string partnerUserId;

    static std::shared_ptr<PartnerUser> create(const com::vornhale::PartnerUser& message);
};

struct OnlinePlayer {
    std::int32_t id = 0; // account id
    std::string name;
    std::int32_t karma = 0;
    double rankScore = 0;
    std::int32_t rank = 0;
    std::int32_t gamesPlayed = 0;
    std::int32_t language = 0;
    std::shared_ptr<PartnerUser> partnerUser;
    bool bot = false;

    static std::shared_ptr<OnlinePlayer> create(const com::vornhale::Player& message);
    // Players with a seat go to seat - 1, the others follow the previous one.
    // More players than maxPlayers: std::out_of_range.
    static std::vector<std::shared_ptr<OnlinePlayer>>
    createList(const google::protobuf::RepeatedPtrField<com::vornhale::Player>& players,
               int maxPlayers = kMaxPlayersOfGame);

    const std::string& getName() const { return name; }
    const std::string& getPartnerId() const;
    const std::string& getPartnerUserId() const;
    const std::string& getPartnerDisplayName() const;
};
using OnlinePlayers = std::vector<std::shared_ptr<OnlinePlayer>>;

struct SmallPlayer {
    std::int32_t id = 0;
    std::string name;
    std::int32_t karma = 0;
    double rankScore = 0;
    std::int32_t rank = 0;
    std::int32_t gamesPlayed = 0;
    std::int32_t language = 0;
    std::shared_ptr<PartnerUser> partnerUser;

    explicit SmallPlayer(const cva::SmallPlayer& message);
    static std::vector<SmallPlayer> parseList(const cva::LobbyPlayerListRequest& message);
    static std::vector<SmallPlayer> createList(const cva::LobbyPlayerListRequest& message)
    {
        return parseList(message);
    }
};

struct AsyncGameConfig {
    enum GameMode : std::int32_t { RealTime = 1, TurnBased = 2 };
    enum Observers : std::int32_t { All = 1, Buddies = 2, Tournament = 3 };

    std::string password;
    std::string name;
    std::int16_t minPlayers = 2;
    std::int16_t maxPlayers = 2;
    std::int32_t timeout = 0;
    std::int32_t gameMode = TurnBased;
    std::int16_t minKarma = 0;
    std::int16_t minRankScore = 0;
    std::int16_t firstPlayer = 0;
    bool firstUserDataRound = false;
    std::vector<char> data;
    std::string initialState;
    std::string initialSummary;
    bool isPrivate = false;
    bool watchable = false; // "lurkable"
    bool rated = true;
    std::int32_t observers = All;
    std::int32_t rulesEngineVersion = 0;

    static std::shared_ptr<AsyncGameConfig> create(const cva::GameConfiguration& message);
};

struct PlayerClock {
    std::int64_t startedAt = 0;
    std::int64_t lastStartedAt = 0;
    std::int64_t duration = 0;
    bool armed = false;
    bool paused = false;
    std::int64_t receivedAt = 0; // seconds since 1970
    std::int64_t remaining = 0;  // milliseconds
    std::int32_t playerIndex = -1;

    static std::shared_ptr<PlayerClock> create(const cva::GameClock& message, std::int64_t receivedAt,
                                               std::int32_t playerIndex);
    // One slot per entry, each clock at its player index; entries whose
    // index has no slot are dropped.
    static std::vector<std::shared_ptr<PlayerClock>>
    createList(const google::protobuf::RepeatedPtrField<cva::StatusReport_PlayerClock>& entries,
               std::int64_t receivedAt);
    static std::vector<std::shared_ptr<PlayerClock>> createListFromMessage(const cva::ClocksStatusRequest& message);
    static std::vector<std::shared_ptr<PlayerClock>> createListFromMessage(const cva::ClockPausedRequest& message);
    static std::vector<std::shared_ptr<PlayerClock>> createListFromMessage(const cva::ClockResumedRequest& message);

    float getRemainingSeconds() const;
    bool isNewerThan(const std::shared_ptr<const PlayerClock>& other) const;
};
using PlayerClocks = std::vector<std::shared_ptr<PlayerClock>>;
std::shared_ptr<PlayerClock> clockAtIndex(const PlayerClocks& clocks, std::uint32_t index);

struct InvitationDetails {
    std::int32_t inviterIndex = -1;
    std::map<std::int32_t, bool> answers;
    std::int64_t timeout = 0;

    static std::shared_ptr<InvitationDetails> create(const cva::InvitationDetails& message);
};

struct RankingUpdate {
    std::int32_t playerId = 0;
    std::string variant;
    double oldRankScore = 0;
    double newRankScore = 0;
    std::int32_t delta = 0;
    std::int32_t oldGamesPlayed = 0;
    std::int32_t newGamesPlayed = 0;

    static std::shared_ptr<const RankingUpdate> create(const com::vornhale::PlayerRankingUpdate& message);
};

struct KarmaUpdate {
    std::int32_t playerId = 0;
    std::int32_t oldKarma = 0;
    std::int32_t newKarma = 0;

    static std::shared_ptr<const KarmaUpdate> create(const cva::KarmaUpdate& message);
};

class GameDetails {
public:
    explicit GameDetails(const cva::GameDetails& message);
    virtual ~GameDetails() = default;

    std::int64_t gameId = 0;
    OnlinePlayers players;
    std::shared_ptr<AsyncGameConfig> configuration;

    static std::vector<std::shared_ptr<GameDetails>> parseList(const std::string& bytes);
    static std::vector<std::shared_ptr<const GameDetails>> createList(const std::string& bytes);

    std::string getName() const;
    // Index of the last player with that account id; -1 when none.
    int getPlayerIndex(std::int32_t accountId) const;
    bool isConfigurationDataEmpty() const;
    std::vector<char> getConfigurationData() const;

protected:
    GameDetails() = default;
};

class CreateGameResult : public GameDetails {
public:
    explicit CreateGameResult(const cva::LobbyGameCreatedRequest& message) : GameDetails(message.game()) {}
};

class JoinGameResult : public GameDetails {
public:
    explicit JoinGameResult(const cva::LobbyNewPlayerRequest& message) : GameDetails(message.game()) {}
};

class WithFriendResult : public GameDetails {
public:
    explicit WithFriendResult(const cva::GameCreatedRequest& message) : GameDetails(message.details()) {}
};

class StatusReport : public GameDetails {
public:
    enum Status : int {
        InProgress = 1,
        Over = 2,
        NotStarted = 3,
        Aborting = 4,
        Aborted = 5,
        PlayerTimeout = 6,
        Outcome = 7,
        WaitingForInvitations = 8,
        FirstUserDataRound = 9
    };

    // Throws std::out_of_range for a seat that does not fit the players.
    StatusReport(const cva::StatusReport& message, std::int32_t localPlayerId);

    std::int32_t localPlayerId = -1;
    std::int64_t receivedAt = 0;
    PlayerClocks clocks;
    Status status = NotStarted;
    std::int32_t turnIndex = -1;
    std::int32_t activePlayerIndex = -1;
    std::shared_ptr<InvitationDetails> invitation;
    std::int64_t createdAt = 0;
    std::vector<std::int32_t> forfeiters;
    std::vector<std::int32_t> timedOut;
    std::vector<std::int32_t> left;
    std::vector<std::int32_t> outcomeNotSeen;
    std::string summary;
    std::vector<std::string> userData;
    std::vector<std::shared_ptr<const RankingUpdate>> rankingUpdates;

    static Status statusFromProtocol(int status);

    bool isForfeited(std::int32_t accountId) const;
    bool isTimedOut(std::int32_t accountId) const;
    bool isPlayableForLocalPlayer() const;
    bool isActiveForLocalPlayer() const;
    bool isLocalPlayerToPlay() const;
    // Throws std::out_of_range for an index in no list and beyond the players.
    bool isSeatOutOfPlay(std::uint32_t playerIndex) const;
    float getActivePlayerRemainingSeconds() const;
};

class StatusReportWithState : public StatusReport {
public:
    StatusReportWithState(const cva::StatusReport& message, std::int32_t localPlayerId)
        : StatusReport(message, localPlayerId), state(message.has_data() ? message.data() : std::string())
    {}
    std::string state;

    static std::shared_ptr<StatusReportWithState> create(const cva::StatusReport& message, std::int32_t localPlayerId);
};

// A value built from a server message, or null when the message's seats do
// not fit its players (refused instead of thrown on the IO thread).
template <typename Value, typename... Args>
std::shared_ptr<Value> tryCreate(const Args&... args)
{
    try {
        return std::make_shared<Value>(args...);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}

void countHumansAndBots(OnlinePlayers players, std::int16_t& humans, std::int16_t& bots);
// MD5 of the bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& text);

} // namespace async
