/*
 * Turns the server's protobuf messages into plain value objects and answers questions about them,
 * such as whose turn it is. Data flows one way: a create function, list parser or constructor
 * copies the fields, and the queries then work on the copies. Seats count from 1 in the messages
 * and from 0 here, so -1 stands for no seat. Compressed lists pass through one bounded inflate and
 * count step before they are parsed. A status report builds its players first, because the
 * pre-game data is sized by them. Most queries about an account first look up its seat and then
 * search the seat lists.
 */
#include "asyncclient/ValueTypes.h"

#include "asyncclient/Framing.h"

#include "Loggers.h"

#include "VRN/PeerName.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/gzip_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace async {

namespace {

// The partner getters return references, so the empty answer needs an object that outlives the
// call; a temporary string would dangle.
const std::string& emptyText()
{
    static const std::string empty;
    return empty;
}

// Whole seconds of the system clock. A clock's receivedAt and its later countdown must both come
// from here, since one is subtracted from the other.
std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// A ranking change from the server in whole points, held to int's range (NaN is no change).
std::int32_t wholeDelta(float delta)
{
    // Must come before the clamp: every comparison with NaN is false, so clamp would hand it
    // through, and casting NaN to an integer is undefined.
    if (std::isnan(delta))
        return 0;
    // The bounds are doubles because a float cannot hold 2147483647; it would round up to
    // 2147483648, which no longer fits the result.
    constexpr double low = std::numeric_limits<std::int32_t>::min(), high = std::numeric_limits<std::int32_t>::max();
    // The cast cuts towards zero after the clamp: 12.9 gives 12, -12.9 gives -12, and 3e9 gives
    // 2147483647.
    return static_cast<std::int32_t>(std::clamp(static_cast<double>(delta), low, high));
}

bool contains(const std::vector<std::int32_t>& list, std::int32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Shifts seats from the wire's count to list indexes: {1, 3} becomes {0, 2}. Order and duplicates
// stay, and nothing is compared with the player list; contains() merely searches the result.
std::vector<std::int32_t> indexes(const google::protobuf::RepeatedField<std::int32_t>& seats)
{
    std::vector<std::int32_t> result;
    result.reserve(seats.size());
    for (std::int32_t seat : seats)
        result.push_back(seat - 1);
    return result;
}

// Entries of field 1 (the list's only field) in serialised bytes, counted
// without building them; stops counting past `stop`.
int countEntries(const std::string& bytes, int stop)
{
    using google::protobuf::internal::WireFormatLite;
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              static_cast<int>(bytes.size()));
    int count = 0;
    // ReadTag gives 0 at the end of the bytes and also for a tag it cannot read, so both end the
    // loop.
    while (const std::uint32_t tag = in.ReadTag()) {
        // The count rises only for field 1. With stop = 3 the fourth entry makes it 4 and ends the
        // loop, which is all the caller needs to know that the bound is passed.
        if (WireFormatLite::GetTagFieldNumber(tag) == 1 && ++count > stop)
            break;
        // An entry cut off in the middle has already been counted when the skip fails, so the
        // count may include a last, incomplete entry.
        if (!WireFormatLite::SkipField(&in, tag))
            break;
    }
    return count;
}

// Inflates a zlib or gzip stream and parses it; a damaged tail leaves the
// entries read before it. A list that inflates to more than one frame may
// carry, or that holds more than maxEntries entries, is refused whole: a few
// compressed bytes could otherwise ask for gigabytes.
void parseCompressed(const std::string& bytes, google::protobuf::MessageLite& message, const char* what, int maxEntries)
{
    // The message stays untouched here, as it does on each refusal below, so the caller sees a
    // list without entries rather than an error.
    if (bytes.empty())
        return;
    google::protobuf::io::ArrayInputStream raw(bytes.data(), static_cast<int>(bytes.size()));
    google::protobuf::io::GzipInputStream inflated(&raw, google::protobuf::io::GzipInputStream::AUTO);
    std::string text;
    const void* chunk = nullptr;
    int size = 0;
    // Next() returns false both at the end of the stream and at damaged data; what was inflated
    // until then goes on to the parser.
    while (inflated.Next(&chunk, &size)) {
        // Tested before the append, so the text never grows past the limit, however large the next
        // chunk is.
        if (text.size() + static_cast<std::size_t>(size) > kDefaultMaxFrameLength) {
            BOOST_LOG_SEV(detail::receiveLog(), detail::Severity::error)
                << "compressed list refused: it inflates to more than " << kDefaultMaxFrameLength << " bytes";
            return;
        }
        text.append(static_cast<const char*>(chunk), static_cast<std::size_t>(size));
    }
    // Counting comes before parsing because the parser builds an object for each entry, and tiny
    // entries take far more memory as objects than as bytes.
    if (!isListWithinBound(what, countEntries(text, maxEntries), maxEntries))
        return;
    (void)message.ParsePartialFromString(text);
}

} // namespace

// A size equal to the bound passes. The log names the bound and not the size, since a caller that
// stopped counting early has no true total.
bool isListWithinBound(const char* what, int size, int bound)
{
    if (size <= bound)
        return true;
    BOOST_LOG_SEV(detail::receiveLog(), detail::Severity::error)
        << what << " refused: more than " << bound << " entries";
    return false;
}

// Fields absent from the message keep the defaults of a fresh object. The display name alone is
// sanitised; both ids are kept as received.
std::shared_ptr<PartnerUser> PartnerUser::create(const com::vornhale::PartnerUser& message)
{
    auto user = std::make_shared<PartnerUser>();
    if (message.has_partner_id())
        user->partnerId = message.partner_id();
    if (message.has_partner_display_name())
        user->displayName = VRN::sanitizePeerName(message.partner_display_name());
    if (message.has_partner_user_id())
        user->partnerUserId = message.partner_user_id();
    return user;
}

std::shared_ptr<OnlinePlayer> OnlinePlayer::create(const com::vornhale::Player& message)
{
    auto player = std::make_shared<OnlinePlayer>();
    player->id = message.w_w_w_id();
    player->name = VRN::sanitizePeerName(message.name());
    player->karma = message.karma();
    player->rankScore = message.rank_score();
    player->rank = message.rank();
    player->gamesPlayed = message.nb_games();
    player->language = message.language();
    // Without this part partnerUser stays null, which the three partner getters turn into an empty
    // text.
    if (message.has_partner_user())
        player->partnerUser = PartnerUser::create(message.partner_user());
    player->bot = message.is_bot();
    return player;
}

// Places each player by its seat; one without a seat number follows the player before it. Three
// entries with no id, id 3 and id 2 land in slots 0, 2 and 1. When two entries name the same seat
// the later one wins and another slot stays null, so users of the list must test each pointer. Too
// many players or a seat beyond the list throws std::out_of_range, which GameDetails::parseList
// catches for each game.
OnlinePlayers OnlinePlayer::createList(const google::protobuf::RepeatedPtrField<com::vornhale::Player>& players,
                                       int maxPlayers)
{
    if (!isListWithinBound("player list", players.size(), maxPlayers))
        throw std::out_of_range("more players than the list may hold");
    OnlinePlayers result(static_cast<std::size_t>(players.size()));
    std::size_t position = 0;
    for (const auto& message : players) {
        if (message.has_id() && message.id() > 0)
            position = static_cast<std::size_t>(message.id()) - 1;
        // Also reached without an id: after an entry in the last seat, a following entry without a
        // number has no slot left.
        if (position >= result.size())
            throw std::out_of_range("player seat beyond the player list");
        result[position++] = create(message);
    }
    return result;
}

// The reference points into the shared PartnerUser, so it must not be kept longer than that object
// lives.
const std::string& OnlinePlayer::getPartnerId() const { return partnerUser ? partnerUser->partnerId : emptyText(); }
const std::string& OnlinePlayer::getPartnerUserId() const
{
    return partnerUser ? partnerUser->partnerUserId : emptyText();
}
const std::string& OnlinePlayer::getPartnerDisplayName() const
{
    return partnerUser ? partnerUser->displayName : emptyText();
}

SmallPlayer::SmallPlayer(const cva::SmallPlayer& message)
    : id(message.w_w_w_id()), name(VRN::sanitizePeerName(message.name())), karma(message.karma()),
      rankScore(message.rank_score()), rank(message.rank()), gamesPlayed(message.nb_games()),
      language(message.language())
{
    if (message.has_partner_user())
        partnerUser = PartnerUser::create(message.partner_user());
}

// A refused or unreadable list comes back as an empty vector, just like a list that really has no
// players.
std::vector<SmallPlayer> SmallPlayer::parseList(const cva::LobbyPlayerListRequest& message)
{
    cva::LobbyPlayerListRequest_PlayerList list;
    parseCompressed(message.player_list(), list, "lobby player list", kMaxListedPlayers);
    std::vector<SmallPlayer> result;
    result.reserve(static_cast<std::size_t>(list.players_size()));
    for (const auto& player : list.players())
        result.emplace_back(player);
    return result;
}

std::shared_ptr<AsyncGameConfig> AsyncGameConfig::create(const cva::GameConfiguration& message)
{
    auto config = std::make_shared<AsyncGameConfig>();
    config->name = VRN::sanitizePeerName(message.name());
    config->minPlayers = static_cast<std::int16_t>(message.min_players());
    config->maxPlayers = static_cast<std::int16_t>(message.max_players());
    config->timeout = message.timeout();
    // Every mode other than ASYNCHRONOUS counts as real time.
    config->gameMode = message.game_mode() == cva::GameConfiguration::ASYNCHRONOUS ? TurnBased : RealTime;
    config->minKarma = static_cast<std::int16_t>(message.min_karma());
    config->minRankScore = static_cast<std::int16_t>(message.min_rankscore());
    config->firstPlayer = static_cast<std::int16_t>(message.first_player());
    // Copied by length and not as a C string, so zero bytes in the data survive.
    config->data.assign(message.data().begin(), message.data().end());
    config->isPrivate = message.private_();
    config->watchable = message.lurkable();
    config->rated = message.rated();
    // 0 stands for a message that names no rules engine version.
    config->rulesEngineVersion = message.has_rules_engine_version() ? message.rules_engine_version() : 0;
    return config;
}

// receivedAt is the client's own time of arrival, not a server time; getRemainingSeconds() counts
// down from it.
std::shared_ptr<PlayerClock> PlayerClock::create(const cva::GameClock& message, std::int64_t receivedAt,
                                                 std::int32_t playerIndex)
{
    auto clock = std::make_shared<PlayerClock>();
    clock->startedAt = message.started_at();
    clock->lastStartedAt = message.last_started_at();
    clock->duration = message.duration();
    clock->armed = message.armed();
    clock->paused = message.paused();
    clock->receivedAt = receivedAt;
    clock->remaining = message.remaining();
    clock->playerIndex = playerIndex;
    return clock;
}

// The result has as many slots as the message has entries, and each clock goes to its player's
// slot. With two entries for players 2 and 5, slot 1 is filled, player 5 is skipped and slot 0
// stays null.
PlayerClocks PlayerClock::createList(const google::protobuf::RepeatedPtrField<cva::StatusReport_PlayerClock>& entries,
                                     std::int64_t receivedAt)
{
    PlayerClocks result(static_cast<std::size_t>(entries.size()));
    for (const auto& entry : entries) {
        // Widened to 64 bits before the subtraction, so the smallest 32-bit id cannot overflow.
        const std::int64_t index = static_cast<std::int64_t>(entry.player_id()) - 1;
        if (index < 0 || index >= static_cast<std::int64_t>(result.size()))
            continue; // a seat the list has no slot for
        result[static_cast<std::size_t>(index)] = create(entry.clock(), receivedAt, static_cast<std::int32_t>(index));
    }
    return result;
}

PlayerClocks PlayerClock::createListFromMessage(const cva::ClocksStatusRequest& message)
{
    // The time is taken once for the whole message, so all its clocks count down from the same
    // moment.
    return createList(message.clock(), nowSeconds());
}
PlayerClocks PlayerClock::createListFromMessage(const cva::ClockPausedRequest& message)
{
    return createList(message.clock(), nowSeconds());
}
PlayerClocks PlayerClock::createListFromMessage(const cva::ClockResumedRequest& message)
{
    return createList(message.clock(), nowSeconds());
}

// The remaining time was right when the message arrived, so an armed clock subtracts the seconds
// since then: 90000 received 30 seconds ago gives 60. The result is not held at zero and turns
// negative once the time is used up. A clock that is not armed, or has no arrival time, gives the
// stored value.
float PlayerClock::getRemainingSeconds() const
{
    const double base = static_cast<double>(remaining) / 1000.0;
    if (armed && receivedAt > 0)
        return static_cast<float>(base - static_cast<double>(nowSeconds() - receivedAt));
    return static_cast<float>(base);
}

// Anything is newer than no clock at all. Otherwise both need an arrival time and this one must be
// strictly later: 101 beats 100, but two clocks from the same second are not newer than each
// other.
bool PlayerClock::isNewerThan(const std::shared_ptr<const PlayerClock>& other) const
{
    if (!other)
        return true;
    if (receivedAt <= 0)
        return false;
    return other->receivedAt > 0 && other->receivedAt < receivedAt;
}

// An index past the end and a seat without a clock give the same null, so callers need one test
// only.
std::shared_ptr<PlayerClock> clockAtIndex(const PlayerClocks& clocks, std::uint32_t index)
{
    return index < clocks.size() ? clocks[index] : nullptr;
}

std::shared_ptr<InvitationDetails> InvitationDetails::create(const cva::InvitationDetails& message)
{
    auto details = std::make_shared<InvitationDetails>();
    details->inviterIndex = message.invited_by() - 1;
    // A seat that has not answered has no key in the map, which differs from a stored refusal. If
    // a seat appears twice, its last answer stays.
    for (const auto& confirmation : message.confirmation())
        details->answers[confirmation.player_id() - 1] = confirmation.accepted();
    details->timeout = message.timeout();
    return details;
}

std::shared_ptr<const RankingUpdate> RankingUpdate::create(const com::vornhale::PlayerRankingUpdate& message)
{
    auto update = std::make_shared<RankingUpdate>();
    update->playerId = message.player_id();
    update->variant = message.variant();
    update->oldRankScore = message.old_rank_score();
    update->newRankScore = message.new_rank_score();
    update->delta = wholeDelta(message.delta());
    update->oldGamesPlayed = message.old_nb_games();
    update->newGamesPlayed = message.new_nb_games();
    return update;
}

std::shared_ptr<const KarmaUpdate> KarmaUpdate::create(const cva::KarmaUpdate& message)
{
    auto update = std::make_shared<KarmaUpdate>();
    update->playerId = message.player_id();
    update->oldKarma = message.old_karma();
    update->newKarma = message.new_karma();
    return update;
}

// A bad seat makes createList throw out of this constructor, so no half-filled game exists. A
// missing configuration leaves a null pointer that the getters below allow for.
GameDetails::GameDetails(const cva::GameDetails& message)
    : gameId(message.game_id()), players(OnlinePlayer::createList(message.players()))
{
    if (message.has_configuration())
        configuration = AsyncGameConfig::create(message.configuration());
}

std::vector<std::shared_ptr<GameDetails>> GameDetails::parseList(const std::string& bytes)
{
    cva::GameList list;
    parseCompressed(bytes, list, "game list", kMaxListedGames);
    std::vector<std::shared_ptr<GameDetails>> result;
    for (const auto& game : list.games()) {
        // The try block sits inside the loop so that one bad game costs only itself and the others
        // are still listed.
        try {
            result.push_back(std::make_shared<GameDetails>(game));
        } catch (const std::out_of_range&) {
            // A game whose seats do not fit its players is left out.
        }
    }
    return result;
}

std::vector<std::shared_ptr<const GameDetails>> GameDetails::createList(const std::string& bytes)
{
    auto games = parseList(bytes);
    // A vector of pointers does not convert to one of pointers to const, so a new vector is built;
    // the games themselves are shared, not copied.
    return {games.begin(), games.end()};
}

std::string GameDetails::getName() const { return configuration ? configuration->name : std::string(); }

// The scan runs to the end, so the last matching seat wins: ids 7, empty, 7 give 2 for account 7.
// Empty seats are skipped, and -1 means the account has no seat.
int GameDetails::getPlayerIndex(std::int32_t accountId) const
{
    int found = -1;
    for (std::size_t i = 0; i < players.size(); ++i)
        if (players[i] && players[i]->id == accountId)
            found = static_cast<int>(i);
    return found;
}

bool GameDetails::isConfigurationDataEmpty() const { return !configuration || configuration->data.empty(); }

std::vector<char> GameDetails::getConfigurationData() const
{
    return configuration ? configuration->data : std::vector<char>();
}

// Takes an int so that values outside the known set can arrive; they become NotStarted, which the
// queries below treat as a game still open.
StatusReport::Status StatusReport::statusFromProtocol(int status)
{
    switch (status) {
    case cva::IN_PROGRESS:
        return InProgress;
    case cva::OVER:
        return Over;
    case cva::NOT_STARTED:
        return NotStarted;
    case cva::ABORTING:
        return Aborting;
    case cva::ABORTED:
        return Aborted;
    case cva::PLAYER_TIMEOUT:
        return PlayerTimeout;
    case cva::OUTCOME:
        return Outcome;
    case cva::WAITING_INVITATION:
        return WaitingForInvitations;
    case cva::FIRST_USER_DATA_ROUND:
        return FirstUserDataRound;
    default:
        return NotStarted;
    }
}

// The order matters: receivedAt is set before the clocks that copy it, and the players before
// userData is sized by them. A seat out of range among the players or the pre-game data throws and
// gives up the whole report, whereas a clock for an unknown seat is just dropped.
StatusReport::StatusReport(const cva::StatusReport& message, std::int32_t localId)
    : localPlayerId(localId), receivedAt(nowSeconds())
{
    gameId = message.game_id();
    players = OnlinePlayer::createList(message.players());
    if (message.has_configuration())
        configuration = AsyncGameConfig::create(message.configuration());
    clocks = PlayerClock::createList(message.clock(), receivedAt);
    if (message.has_status())
        status = statusFromProtocol(message.status());
    // Turn 3 on the wire becomes index 2; -1 says that no turn is given and matches no seated
    // player.
    turnIndex = message.has_turn_id() ? message.turn_id() - 1 : -1;
    activePlayerIndex = message.has_active_player() ? message.active_player() - 1 : -1;
    if (message.has_invitation())
        invitation = InvitationDetails::create(message.invitation());
    createdAt = message.game_created_at();
    forfeiters = indexes(message.forfeiters());
    timedOut = indexes(message.timed_out_players());
    left = indexes(message.left_players());
    outcomeNotSeen = indexes(message.outcome_not_seen());
    // Every seat gets a slot, and an empty string means that nothing has come from that seat yet;
    // isLocalPlayerToPlay() relies on this.
    userData.resize(players.size());
    for (const auto& entry : message.user_data()) {
        const std::int64_t index = static_cast<std::int64_t>(entry.player_id()) - 1;
        if (index < 0 || index >= static_cast<std::int64_t>(userData.size()))
            throw std::out_of_range("pre-game data for a seat beyond the player list");
        userData[static_cast<std::size_t>(index)] = entry.data();
    }
    summary = message.summary_data();
    for (const auto& update : message.ranking_update())
        rankingUpdates.push_back(RankingUpdate::create(update));
}

bool StatusReport::isForfeited(std::int32_t accountId) const
{
    const int index = getPlayerIndex(accountId);
    // The test for a seat comes first because a wire seat of 0 is stored as -1 and would otherwise
    // match an account without a seat.
    return index >= 0 && contains(forfeiters, index);
}

bool StatusReport::isTimedOut(std::int32_t accountId) const
{
    const int index = getPlayerIndex(accountId);
    return index >= 0 && contains(timedOut, index);
}

// Forfeiting, timing out or lacking configuration data outweighs any status. Waiting for
// invitations is not playable, though isActiveForLocalPlayer() counts it as active.
bool StatusReport::isPlayableForLocalPlayer() const
{
    if (isConfigurationDataEmpty() || isForfeited(localPlayerId) || isTimedOut(localPlayerId))
        return false;
    return status == InProgress || status == NotStarted || status == FirstUserDataRound;
}

bool StatusReport::isActiveForLocalPlayer() const
{
    if (isConfigurationDataEmpty() || isForfeited(localPlayerId) || isTimedOut(localPlayerId))
        return false;
    switch (status) {
    case InProgress:
    case NotStarted:
    case WaitingForInvitations:
    case FirstUserDataRound:
        return true;
    case Outcome:
        // A finished game stays active for the local player only while that seat is listed as not
        // having seen the outcome.
        return contains(outcomeNotSeen, getPlayerIndex(localPlayerId));
    default:
        return false;
    }
}

bool StatusReport::isLocalPlayerToPlay() const
{
    const int index = getPlayerIndex(localPlayerId);
    if (players.empty() || index < 0)
        return false;
    if (status == InProgress)
        return index == turnIndex;
    // In this round the seats do not take turns: each has to play until its own data is there.
    // With data from seat 0 only, seat 1 is still to play and seat 0 is not.
    if (status == FirstUserDataRound)
        return static_cast<std::size_t>(index) >= userData.size() || userData[static_cast<std::size_t>(index)].empty();
    return false;
}

bool StatusReport::isSeatOutOfPlay(std::uint32_t playerIndex) const
{
    const auto index = static_cast<std::int32_t>(playerIndex);
    if (contains(forfeiters, index) || contains(timedOut, index) || contains(left, index))
        return true;
    // at() throws std::out_of_range for a seat beyond the players, but only if none of the three
    // lists above already held it. An empty seat counts as in play.
    const auto& player = players.at(playerIndex);
    return player && player->bot;
}

// Goes by turnIndex, not activePlayerIndex. 0 also stands for no turn or no clock, so it does not
// prove that the time has run out.
float StatusReport::getActivePlayerRemainingSeconds() const
{
    if (turnIndex < 0 || static_cast<std::size_t>(turnIndex) >= clocks.size() || !clocks[turnIndex])
        return 0;
    return clocks[turnIndex]->getRemainingSeconds();
}

std::shared_ptr<StatusReportWithState> StatusReportWithState::create(const cva::StatusReport& message,
                                                                     std::int32_t localPlayerId)
{
    return std::make_shared<StatusReportWithState>(message, localPlayerId);
}

// Both counters are reset here, so callers need not clear them. Empty seats count as neither, and
// the sum can be less than the number of seats.
void countHumansAndBots(OnlinePlayers players, std::int16_t& humans, std::int16_t& bots)
{
    humans = 0;
    bots = 0;
    for (const auto& player : players) {
        if (!player)
            continue;
        if (player->bot)
            ++bots;
        else
            ++humans;
    }
}

std::string md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two digits and the closing zero. The format pads, so byte 10 gives "0a" and the text keeps
    // two characters for each byte.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

} // namespace async
