#pragma once
// The one object through which the online screens talk to the online game
// server: it implements the seven request interfaces of the online client
// (and the authentication manager's view of a session) over one
// async::AsyncSession, forwarding every operation unchanged and replacing
// every completion and event handler by a relay that carries the result to
// the main thread before the caller's code runs.
//
// Contract:
// - Always owned by a std::shared_ptr; made by create (connects first) or
//   by the constructor over an existing online session.
// - Relays copy the results and hand them to the engine's operation pool
//   (executeInMainThread: at once on the main thread, queued otherwise);
//   without a pool the result is dropped. Relays hold no reference to the
//   UI session: a late result is still delivered. The caller's callback is
//   copied and destroyed on the main thread only, whichever thread answers
//   or lets go of the relay last.
// - An empty completion is never called; an empty handler removes the
//   registration.
// - The two pushes that end an invitation (a game aborted, a seat refusing
//   its invitation) keep the session's own relay, set when the session is
//   made: whatever screen is shown, the invitation-ended handler (the games
//   manager's, taking its pop-up away) hears of the game first, then the
//   screen's handler, if one is set, gets the message. An empty screen
//   handler removes only the screen's.
// - enterLobby and exitLobby report the client's time-out (4) as success
//   and log it; getResumableGames and getGameDetails log a time-out;
//   getChatHistory (except "Player not in lobby", 26), getClocks,
//   pauseClock and resumeClock log other errors with the category's text.
// - It holds the partner session manager of the platform partner (console
//   store, social platform); this program has none, so every session holds
//   the placeholder VRN::SessionManagerFake unless given another.
// - Destruction only drops the reference to the online session.
// - Used from the main thread; it holds no lock: the handlers of the two
//   invitation pushes are read and changed on the main thread only.
#include "asyncclient/Interfaces.h"

#include "analytics/PartnerSessionManager.h"
#include "webservices/Authentication.h"

#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace gx {
namespace extension {

class UISession : public async::ChatInterface,
                  public async::AuthInterface,
                  public async::GameInterface,
                  public async::PresenceInterface,
                  public async::ClockInterface,
                  public async::ObserverInterface,
                  public async::LobbyInterface,
                  public authentication::OnlineSession,
                  public std::enable_shared_from_this<UISession> {
public:
    using CreateCompletion = std::function<void(const std::error_code&, const std::shared_ptr<UISession>&)>;
    using Device = com::vornhale::game::push::DeviceType;
    using InvitationEndedHandler = std::function<void(std::int64_t gameId)>;

    // Connects a new UI session over the given online session; the
    // completion gets the session, or the error and an empty pointer.
    static void create(const std::shared_ptr<async::AsyncSession>& asyncSession, const std::string& login,
                       const std::string& token, std::int64_t previousSessionId, const Device* device,
                       CreateCompletion completion, const async::AuthInterface::UserAgent& userAgent);

    explicit UISession(std::shared_ptr<async::AsyncSession> asyncSession,
                       VRN::PartnerSessionManager& partnerSessions = VRN::SessionManagerFake::getInstance());
    ~UISession() override;

    std::shared_ptr<async::AsyncSession> getAsyncSession() const { return _asyncSession; }
    VRN::PartnerSessionManager& getPartnerSessionManager() const { return *_partnerSessions; }

    // Chat.
    void setClientChatHandler(std::int64_t gameId, ChatHandler handler) override;
    void setClientChatBlockedHandler(std::int64_t gameId, ChatBlockedHandler handler) override;
    void multicastChat(std::int64_t gameId, const std::string& text) override;
    void getChatHistory(std::int64_t gameId, const HistoryCompletion& completion) override;
    void getBuddyList(std::int32_t unused, BuddiesCompletion completion) override;
    void addBuddy(std::int32_t playerId, ChangeCompletion completion) override;
    void removeBuddy(std::int32_t playerId, ChangeCompletion completion) override;
    void getIgnoreList(IgnoredCompletion completion) override;
    void addIgnored(std::int32_t playerId, ChangeCompletion completion) override;
    void removeIgnored(std::int32_t playerId, ChangeCompletion completion) override;

    // Sign-in and heartbeat.
    void connect(const std::string& name, const std::string& partnerToken, const std::string& password,
                 std::int64_t previousSessionId, const Device* device, const ConnectCompletion& completion,
                 const UserAgent& userAgent) override;
    bool isAuthenticated() override;
    void disconnect(const async::StatusCompletion& completion) override;
    void setNetworkErrorHandler(async::StatusCompletion handler) override;
    std::int64_t getSessionId() override;
    void setHeartBeatHandler(const HeartBeatHandler& handler) override;
    void unlinkDevice(const Device& device, const async::StatusCompletion& completion) override;
    std::shared_ptr<async::OnlinePlayer> getLocalPlayer() override;
    void askPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion) override;
    void askAnyPlayerInfo(std::int32_t playerId, const PlayerCompletion& completion) override;
    std::string getLocalPlayerName() override;
    std::int32_t getLocalPlayerId() override;

    // Games.
    void setGameCreatedHandler(async::PushHandler<async::cva::GameCreatedRequest> handler) override;
    void setGameOutcomeHandler(std::function<void()> handler) override;
    void setActionRequiredHandler(async::PushHandler<async::cva::ActionRequiredRequest> handler) override;
    void sendAnswerInvitation(std::shared_ptr<async::cva::AnswerInvitationRequest> request) override;
    void confirmGameOutcome(std::int64_t gameId, std::int32_t seat) override;
    void setInvitationAnsweredHandler(async::PushHandler<async::cva::InvitationAnsweredRequest> handler) override;
    void setGameAbortedHandler(async::PushHandler<async::cva::GameAbortedRequest> handler) override;
    void setGameForfeitedHandler(async::PushHandler<async::cva::GameForfeitedRequest> handler) override;
    // Told of every game whose invitation no longer stands, before the screen's handler.
    void setInvitationEndedHandler(InvitationEndedHandler handler);
    void forfeitGame(std::int64_t gameId, const async::StatusCompletion& completion) override;
    void lobbyLeaveGame(std::int64_t gameId, const async::StatusCompletion& completion) override;
    void answerInvitation(std::int64_t gameId, bool accept) override;
    void switchedToGame(std::int64_t gameId) override;
    void getResumableGames(ListCompletion completion) override;
    void getGameDetails(std::int64_t gameId, const DetailsCompletion& completion) override;
    void engageGameWithFriends(const std::vector<std::int32_t>& friends,
                               const GameInterface::CreateCompletion& completion,
                               const async::AsyncGameConfig& configuration) override;

    // Presence.
    void setPlayerPresenceUpdateHandler(std::int64_t gameId, PresenceHandler handler) override;
    void setBuddyPresencePartialUpdateHandler(const BuddyPresenceHandler& handler) override;
    void resumeSyncGame(std::int64_t gameId) override;
    void leaveSyncGame(std::int64_t gameId) override;
    void setPlayerReplacedHandler(std::int64_t gameId, ReplacedHandler handler) override;
    void subscribePresenceService() override;
    void unsubscribePresenceService() override;
    void registerPresence(const std::vector<std::int32_t>& playerIds) override;
    void unregisterPresence(const std::vector<std::int32_t>& playerIds) override;

    // Clocks.
    void getClocks(std::int64_t gameId, ClockCompletion completion) override;
    void pauseClock(std::int64_t gameId, ClockCompletion completion) override;
    void resumeClock(std::int64_t gameId, ClockCompletion completion) override;

    // Observing.
    void setObservableGameListHandler(const ObserverInterface::GameListHandler& handler) override;
    void subscribeToObservableGameList(bool subscribe, SubscriptionCompletion completion) override;
    void startObserveGame(std::int64_t gameId, WatchCompletion completion) override;
    void stopObserveGame(std::int64_t gameId, WatchCompletion completion) override;

    // Lobby.
    void setLobbyNewPlayerHandler(NewPlayerHandler handler) override;
    void setLobbyPlayerLeftGameHandler(const PlayerLeftHandler& handler) override;
    void setLobbyPlayerListHandler(PlayerListHandler handler) override;
    void setLobbyGameListHandler(LobbyInterface::GameListHandler handler) override;
    void enterLobby(const LobbyCompletion& completion) override;
    void exitLobby(const LobbyCompletion& completion) override;
    void lobbyCreateGame(const async::AsyncGameConfig& configuration,
                         const LobbyInterface::CreateCompletion& completion) override;
    void lobbyJoinGame(std::int64_t gameId, const JoinCompletion& completion, const std::string& password) override;

    // What the authentication manager asks of a session.
    bool isAuthenticated() const override;
    std::string getLocalPlayerName() const override;
    std::int32_t getLocalPlayerId() const override;
    std::int64_t getSessionId() const override;
    bool getLocalPlayer(LocalPlayer& player) const override;
    void setHeartbeatHandler(std::function<void(bool)> handler) override;
    void disconnect(std::function<void()> done) override;
    bool disconnectBeforeQuit(std::chrono::milliseconds limit) override;
    void unlinkDevice(const Device& device, std::function<void(const std::error_code&)> completion) override;

private:
    struct InvitationPushes;
    void _relayInvitationPushes();

    std::shared_ptr<async::AsyncSession> _asyncSession;
    std::shared_ptr<InvitationPushes> _invitationPushes;
    VRN::PartnerSessionManager* _partnerSessions;
};

// True when the error is the online client's code (any other category: false).
bool isAsyncError(const std::error_code& error, int code);

} // namespace extension
} // namespace gx
