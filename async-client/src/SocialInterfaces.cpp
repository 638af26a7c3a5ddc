/*
 * Carries chat, presence, observer and lobby calls to the client as protobuf requests, and turns
 * answers and pushed messages back into the types callers use. Where an answer needs checking or
 * converting, the caller's completion is wrapped in a lambda that does so first; handlers for
 * pushed messages are wrapped in the same way. Seats count from 1 in the messages and from 0 in
 * the presence handlers. The observer methods reach the client through a weakly held session and
 * do nothing once it is gone, while the others use _client directly.
 */
#include "asyncclient/Interfaces.h"

#include "Loggers.h"

namespace async {
using detail::sessionLog;
using detail::Severity;

// Chat.

void ChatInterfaceImpl::setClientChatHandler(std::int64_t gameId, ChatHandler handler)
{
    _client->setClientChatHandler(gameId, std::move(handler));
}

void ChatInterfaceImpl::setClientChatBlockedHandler(std::int64_t gameId, ChatBlockedHandler handler)
{
    _client->setClientChatBlockedHandler(gameId, std::move(handler));
}

void ChatInterfaceImpl::multicastChat(std::int64_t gameId, const std::string& text)
{
    auto request = std::make_shared<cva::MulticastChatRequest>();
    // Zero and negative ids leave game_id unset instead of being sent as if they named a game.
    if (gameId > 0)
        request->set_game_id(gameId);
    request->set_text(text);
    _client->multicastChat(request);
}

// Leaves out a zero or negative game id, as multicastChat does. An answer that fails the
// kMaxChatHistoryEntries check is withheld and reported as error 34 with a null pointer. Anything
// else is passed through unchanged, so the completion must be ready for a null answer.
void ChatInterfaceImpl::getChatHistory(std::int64_t gameId, const HistoryCompletion& completion)
{
    auto request = std::make_shared<cva::GetChatHistoryRequest>();
    if (gameId > 0)
        request->set_game_id(gameId);
    _client->getChatHistory(request, [completion](const std::error_code& error,
                                                  std::shared_ptr<const cva::ClientChatHistoryRequest> answer) {
        if (!error && answer && !isListWithinBound("chat history", answer->entry_size(), kMaxChatHistoryEntries)) {
            completion(make_error_code(34), nullptr);
            return;
        }
        completion(error, answer);
    });
}

namespace {

// Serves both the buddy list and the ignore list, whose answers differ in the accessor that leads
// to the players; field is a pointer to that member function. The completion gets either an error
// and null, or no error and a list. A missing answer without an error is turned into error 34 to
// keep that rule.
template <typename List, typename Answer, typename Completion, typename Field>
std::function<void(const std::error_code&, std::shared_ptr<const Answer>)> listWrapper(Completion completion,
                                                                                       Field field)
{
    return [completion, field](const std::error_code& error, std::shared_ptr<const Answer> answer) {
        if (error || !answer) {
            completion(error ? error : make_error_code(34), nullptr);
            return;
        }
        auto list = std::make_shared<List>();
        // The try covers the conversion and not the success call. With that call inside, an
        // out_of_range thrown by the completion would be caught here and the completion would run
        // a second time.
        try {
            list->players = OnlinePlayer::createList(((*answer).*field)().player(), kMaxListedPlayers);
        } catch (const std::out_of_range&) {
            completion(make_error_code(34), nullptr);
            return;
        }
        completion(std::error_code(), list);
    };
}

// The callers need nothing from the answer itself, so only the error is passed on. The completion
// is called without a test, so it must not be empty.
template <typename Answer>
std::function<void(const std::error_code&, std::shared_ptr<const Answer>)>
changeWrapper(ChatInterface::ChangeCompletion completion)
{
    return [completion](const std::error_code& error, std::shared_ptr<const Answer>) { completion(error); };
}

// Buddy and ignore records both name the player through player_id, so one template builds the
// request for all four add and remove calls.
template <typename Record>
std::shared_ptr<const Record> playerRecord(std::int32_t playerId)
{
    auto record = std::make_shared<Record>();
    record->set_player_id(playerId);
    return record;
}

} // namespace

// The id argument is not used; the request goes out with no fields set.
void ChatInterfaceImpl::getBuddyList(std::int32_t, BuddiesCompletion completion)
{
    _client->getBuddyList(std::make_shared<cva::AsyncBuddyListRequest>(),
                          listWrapper<Buddies, cva::AsyncBuddyListContentRequest>(
                              std::move(completion), &cva::AsyncBuddyListContentRequest::buddies));
}

void ChatInterfaceImpl::addBuddy(std::int32_t playerId, ChangeCompletion completion)
{
    _client->addBuddy(playerRecord<cva::AsyncBuddy>(playerId),
                      changeWrapper<cva::AsyncBuddyAddedRequest>(std::move(completion)));
}

void ChatInterfaceImpl::removeBuddy(std::int32_t playerId, ChangeCompletion completion)
{
    _client->removeBuddy(playerRecord<cva::AsyncBuddy>(playerId),
                         changeWrapper<cva::AsyncBuddyRemovedRequest>(std::move(completion)));
}

void ChatInterfaceImpl::getIgnoreList(IgnoredCompletion completion)
{
    _client->getIgnoreList(std::make_shared<cva::AsyncIgnoreListRequest>(),
                           listWrapper<Ignored, cva::AsyncIgnoreListContentRequest>(
                               std::move(completion), &cva::AsyncIgnoreListContentRequest::ignores));
}

void ChatInterfaceImpl::addIgnored(std::int32_t playerId, ChangeCompletion completion)
{
    _client->addIgnored(playerRecord<cva::AsyncIgnore>(playerId),
                        changeWrapper<cva::AsyncIgnoreAddedRequest>(std::move(completion)));
}

void ChatInterfaceImpl::removeIgnored(std::int32_t playerId, ChangeCompletion completion)
{
    _client->removeIgnored(playerRecord<cva::AsyncIgnore>(playerId),
                           changeWrapper<cva::AsyncIgnoreRemovedRequest>(std::move(completion)));
}

// Presence.

namespace {

// Turns seat numbers that start at 1 into indexes that start at 0. A seat of 0 is skipped, because
// the cast would turn -1 into a huge index: 1, 0, 3 gives 0, 2. The result can therefore be
// shorter than the input.
std::vector<unsigned int> seatIndexes(const google::protobuf::RepeatedField<std::int32_t>& seats)
{
    std::vector<unsigned int> result;
    for (std::int32_t seat : seats)
        if (seat - 1 >= 0)
            result.push_back(static_cast<unsigned int>(seat - 1));
    return result;
}

} // namespace

void PresenceInterfaceImpl::setPlayerPresenceUpdateHandler(std::int64_t gameId, PresenceHandler handler)
{
    PushHandler<cva::PlayerPresenceUpdateRequest> wrapper;
    // The wrapper stays empty when the handler is empty. A lambda around an empty std::function
    // would look like a set handler to the client and throw std::bad_function_call on the first
    // message.
    if (handler)
        wrapper = [gameId, handler](std::shared_ptr<const cva::PlayerPresenceUpdateRequest> message) {
            // The client is given the game id too, but the message is still compared, so the
            // handler sees no update that belongs to another game.
            if (message->game_id() != gameId)
                return;
            handler(seatIndexes(message->present()), seatIndexes(message->absent()), seatIndexes(message->in_game()));
        };
    _client->setPlayerPresenceUpdateHandler(gameId, wrapper);
}

void PresenceInterfaceImpl::setBuddyPresencePartialUpdateHandler(const BuddyPresenceHandler& handler)
{
    std::function<void(std::shared_ptr<const cva::AsyncBuddyPresencePartialUpdateRequest>)> wrapper;
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::AsyncBuddyPresencePartialUpdateRequest> message) {
            std::map<int, bool> presence;
            // Absent ids go in first so that present wins for an id in both lists: absent 4, 7 and
            // present 7 give 4 false and 7 true. The map holds just the ids named in this message,
            // so a missing id says nothing about that player.
            for (int id : message->absent())
                presence[id] = false;
            for (int id : message->present())
                presence[id] = true;
            handler(presence);
        };
    _client->setBuddyPresencePartialUpdateHandler(wrapper);
}

// Takes no completion, so the caller gets no result from here; the same holds for leaveSyncGame.
void PresenceInterfaceImpl::resumeSyncGame(std::int64_t gameId)
{
    auto request = std::make_shared<cva::ResumeSyncGameRequest>();
    request->set_game_id(gameId);
    _client->resumeSyncGame(request);
}

void PresenceInterfaceImpl::leaveSyncGame(std::int64_t gameId)
{
    auto request = std::make_shared<cva::LeaveSyncGameRequest>();
    request->set_game_id(gameId);
    _client->leaveSyncGame(request);
}

// Unlike the presence wrapper, this one does not compare game ids; it hands the message's own
// game_id to the handler.
void PresenceInterfaceImpl::setPlayerReplacedHandler(std::int64_t gameId, ReplacedHandler handler)
{
    PushHandler<cva::PlayerReplacedRequest> wrapper;
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::PlayerReplacedRequest> message) {
            // Seats count from 1 and the handler gets the seat minus 1, so seat 3 arrives as 2. A
            // lower number would give a negative index, so such a message is logged and dropped.
            if (message->player_id() < 1) {
                BOOST_LOG_SEV(sessionLog(), Severity::error)
                    << "PlayerReplaced refused: no seat " << message->player_id();
                return;
            }
            // A status that is neither TIMEOUT nor FORFEIT is still delivered, with this reason.
            PlayerReplacedReason reason = OtherCause;
            if (message->status() == cva::PlayerTimeoutRequest::TIMEOUT)
                reason = TimedOut;
            else if (message->status() == cva::PlayerTimeoutRequest::FORFEIT)
                reason = Forfeited;
            handler(message->game_id(), message->player_id() - 1, message->become_robot(), reason);
        };
    _client->setPlayerReplacedHandler(gameId, wrapper);
}

void PresenceInterfaceImpl::subscribePresenceService()
{
    _client->subscribePresenceService(std::make_shared<cva::SubscribePresenceServiceRequest>());
}

void PresenceInterfaceImpl::unsubscribePresenceService()
{
    _client->unsubscribePresenceService(std::make_shared<cva::UnsubscribePresenceServiceRequest>());
}

// Ids are copied in the given order with duplicates kept, and an empty vector still sends a
// request. unregisterPresence works the same way.
void PresenceInterfaceImpl::registerPresence(const std::vector<std::int32_t>& playerIds)
{
    auto request = std::make_shared<cva::RegisterPresenceRequest>();
    for (auto id : playerIds)
        request->add_player_ids(id);
    _client->registerPresence(request);
}

void PresenceInterfaceImpl::unregisterPresence(const std::vector<std::int32_t>& playerIds)
{
    auto request = std::make_shared<cva::UnregisterPresenceRequest>();
    for (auto id : playerIds)
        request->add_player_ids(id);
    _client->unregisterPresence(request);
}

// Observer.

void ObserverInterfaceImpl::setObservableGameListHandler(const GameListHandler& handler)
{
    // The session is held weakly, so this object does not keep it alive; the locked pointer keeps
    // it for the length of the call. With the session gone, the handler is not registered
    // anywhere.
    auto session = _session.lock();
    if (!session)
        return;
    std::function<void(std::shared_ptr<const cva::ObservableGameListRequest>)> wrapper;
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::ObservableGameListRequest> message) {
            // game_list is a byte string with a serialized list inside, and createList is given it
            // undecoded.
            handler(GameDetails::createList(message->game_list()));
        };
    session->getClient()->setObservableGameListHandler(wrapper);
}

void ObserverInterfaceImpl::subscribeToObservableGameList(bool subscribe, SubscriptionCompletion completion)
{
    // With no session left, the method returns without calling the completion, as startObserveGame
    // and stopObserveGame do. A caller must not count on being called back in that case.
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::SubscribeToObservableGameListRequest>();
    request->set_subscribe(subscribe);
    session->getClient()->subscribeToObservableGameList(
        request,
        [completion](const std::error_code& error, std::shared_ptr<const cva::SubscribedToObservableGameListRequest>) {
            completion(error);
        });
}

// The answer passes three checks in turn: an error or missing answer, the observe status it
// carries, and the conversion to a StatusReport. The completion gets a report only when all three
// succeed.
void ObserverInterfaceImpl::startObserveGame(std::int64_t gameId, WatchCompletion completion)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::StartObserveGameRequest>();
    request->set_game_id(gameId);
    auto* auth = session->getAuthInterface();
    // Read now and captured by value, so the lambda needs neither the session nor the auth
    // interface when the answer comes. Without an auth interface the id is -1.
    const std::int32_t localId = auth ? auth->getLocalPlayerId() : -1;
    session->getClient()->startObserveGame(
        request,
        [localId, completion](const std::error_code& error, std::shared_ptr<const cva::GameObservedRequest> answer) {
            if (error || !answer) {
                completion(error ? error : make_error_code(34), nullptr);
                return;
            }
            const int code = errorCodeFromObserveStatus(answer->status());
            if (code != 0) {
                completion(make_error_code(code), nullptr);
                return;
            }
            // A status that cannot be converted gives a null report, which is sent on as error 34,
            // so success comes with a report.
            auto report = tryCreate<StatusReport>(answer->game_status(), localId);
            completion(report ? std::error_code() : make_error_code(34), report);
        });
}

void ObserverInterfaceImpl::stopObserveGame(std::int64_t gameId, WatchCompletion completion)
{
    auto session = _session.lock();
    if (!session)
        return;
    auto request = std::make_shared<cva::StopObserveGameRequest>();
    request->set_game_id(gameId);
    session->getClient()->stopObserveGame(
        request, [completion](const std::error_code& error, std::shared_ptr<const cva::GameObservedRequest> answer) {
            if (error || !answer) {
                completion(error ? error : make_error_code(34), nullptr);
                return;
            }
            const int code = errorCodeFromObserveStatus(answer->status());
            // Stopping yields no report, so the pointer is null on success too, and only the error
            // code tells the outcome.
            completion(code ? make_error_code(code) : std::error_code(), nullptr);
        });
}

// Lobby.

void LobbyInterfaceImpl::setLobbyNewPlayerHandler(NewPlayerHandler handler)
{
    // The client takes this handler type as it is, so no wrapper is made, unlike in the setters
    // below.
    _client->setLobbyNewPlayerHandler(std::move(handler));
}

void LobbyInterfaceImpl::setLobbyPlayerLeftGameHandler(const PlayerLeftHandler& handler)
{
    std::function<void(std::shared_ptr<const cva::LobbyPlayerLeftGameRequest>)> wrapper;
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::LobbyPlayerLeftGameRequest> message) {
            // A game that cannot be converted comes back null. The message is then logged and
            // dropped, so the handler need not test the game pointer.
            auto game = tryCreate<GameDetails>(message->game());
            if (!game) {
                BOOST_LOG_SEV(sessionLog(), Severity::error) << "LobbyPlayerLeftGame refused: seats do not fit";
                return;
            }
            handler(game, OnlinePlayer::create(message->leaving_player()));
        };
    _client->setLobbyPlayerLeftGameHandler(wrapper);
}

void LobbyInterfaceImpl::setLobbyPlayerListHandler(PlayerListHandler handler)
{
    std::function<void(std::shared_ptr<const cva::LobbyPlayerListRequest>)> wrapper;
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::LobbyPlayerListRequest> message) {
            // The whole message goes to createList here, where the game list setter below passes
            // just the byte field.
            handler(SmallPlayer::createList(*message));
        };
    _client->setLobbyPlayerListHandler(wrapper);
}

void LobbyInterfaceImpl::setLobbyGameListHandler(GameListHandler handler)
{
    std::function<void(std::shared_ptr<const cva::LobbyGameListRequest>)> wrapper;
    if (handler)
        wrapper = [handler](std::shared_ptr<const cva::LobbyGameListRequest> message) {
            handler(GameDetails::createList(message->game_list()));
        };
    _client->setLobbyGameListHandler(wrapper);
}

namespace {

// Ties the completion to the life of the interface: if the LobbyInterfaceImpl is gone when the
// answer arrives, nothing is logged and the completion does not run. The label is kept as a bare
// pointer and must outlive the request, which the string literals of both callers do. An empty
// completion is allowed here.
template <typename Answer>
std::function<void(const std::error_code&, std::shared_ptr<const Answer>)>
lobbyWrapper(std::weak_ptr<LobbyInterfaceImpl> weak, LobbyInterface::LobbyCompletion completion, const char* label)
{
    return [weak, completion, label](const std::error_code& error, std::shared_ptr<const Answer>) {
        if (!weak.lock())
            return;
        if (error)
            BOOST_LOG_SEV(sessionLog(), Severity::error) << label << error.message();
        if (completion)
            completion(error);
    };
}

} // namespace

// weak_from_this needs this object to be owned by a shared_ptr. Otherwise the weak pointer is
// empty and lobbyWrapper would drop the answer without calling the completion.
void LobbyInterfaceImpl::enterLobby(const LobbyCompletion& completion)
{
    _client->enterLobby(std::make_shared<cva::EnterLobbyRequest>(),
                        lobbyWrapper<cva::LobbyEnteredRequest>(weak_from_this(), completion, "_enterLobby: "));
}

void LobbyInterfaceImpl::exitLobby(const LobbyCompletion& completion)
{
    _client->exitLobby(std::make_shared<cva::ExitLobbyRequest>(),
                       lobbyWrapper<cva::LobbyExitedRequest>(weak_from_this(), completion, "_exitLobby: "));
}

// Copies the configuration into the request field by field. Empty texts and a minimum rank score
// of zero or less are left unset, so they can be told from values that were really chosen. The
// remaining settings are sent whatever they hold, apart from the observer setting, which has its
// own condition.
void LobbyInterfaceImpl::lobbyCreateGame(const AsyncGameConfig& config, const CreateCompletion& completion)
{
    auto request = std::make_shared<cva::LobbyCreateGameRequest>();
    if (!config.password.empty())
        request->set_password(config.password);
    auto* out = request->mutable_configuration();
    if (!config.name.empty())
        out->set_name(config.name);
    out->set_min_players(config.minPlayers);
    out->set_max_players(config.maxPlayers);
    out->set_timeout(config.timeout);
    // Any mode other than RealTime is sent as ASYNCHRONOUS.
    out->set_game_mode(config.gameMode == AsyncGameConfig::RealTime ? cva::GameConfiguration::SYNCHRONOUS
                                                                    : cva::GameConfiguration::ASYNCHRONOUS);
    out->set_min_karma(config.minKarma);
    if (config.minRankScore > 0)
        out->set_min_rankscore(config.minRankScore);
    out->set_first_player(config.firstPlayer);
    out->set_require_first_user_data_round(config.firstUserDataRound);
    // Built from iterators, so zero bytes inside the data survive. Unlike the initial state and
    // summary, it is set even when empty.
    out->set_data(std::string(config.data.begin(), config.data.end()));
    if (!config.initialState.empty())
        request->set_initial_state(config.initialState);
    if (!config.initialSummary.empty())
        request->set_initial_summary_data(config.initialSummary);
    out->set_private_(config.isPrivate);
    out->set_lurkable(config.watchable);
    out->set_rated(config.rated);
    // The range is checked before the number is cast to the protobuf enum, so 0 or 4 leaves the
    // field unset. A game that is not watchable leaves it unset whatever the number is.
    if (config.watchable && config.observers >= 1 && config.observers <= 3)
        out->set_observable_by(static_cast<cva::GameConfiguration::Observers>(config.observers));
    out->set_rules_engine_version(config.rulesEngineVersion);
    // Captures the completion alone and not this object, so the answer is delivered even if the
    // interface is gone by then. enterLobby and exitLobby differ here, as lobbyWrapper drops such
    // answers.
    _client->lobbyCreateGame(request, [completion](const std::error_code& error,
                                                   std::shared_ptr<const cva::LobbyGameCreatedRequest> answer) {
        if (error || !answer) {
            const auto code = error ? error : make_error_code(34);
            BOOST_LOG_SEV(sessionLog(), Severity::info) << "OnGameCreated Error: " << code.message();
            completion(code, nullptr);
            return;
        }
        // A null result from the conversion is paired with error 34, so the completion can rely on
        // the error code alone.
        auto result = tryCreate<CreateGameResult>(*answer);
        completion(result ? std::error_code() : make_error_code(34), result);
    });
}

// An empty password is left out of the request instead of being sent as an empty text. As in
// lobbyCreateGame, a missing answer or one that does not convert becomes error 34, so a null
// result comes with an error.
void LobbyInterfaceImpl::lobbyJoinGame(std::int64_t gameId, const JoinCompletion& completion,
                                       const std::string& password)
{
    auto request = std::make_shared<cva::LobbyJoinGameRequest>();
    request->set_game_id(gameId);
    if (!password.empty())
        request->set_password(password);
    _client->lobbyJoinGame(
        request, [completion](const std::error_code& error, std::shared_ptr<const cva::LobbyNewPlayerRequest> answer) {
            if (error || !answer) {
                completion(error ? error : make_error_code(34), nullptr);
                return;
            }
            auto result = tryCreate<JoinGameResult>(*answer);
            completion(result ? std::error_code() : make_error_code(34), result);
        });
}

} // namespace async
