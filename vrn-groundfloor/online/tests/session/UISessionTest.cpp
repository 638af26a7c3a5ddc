/*
 * Exercises UISession over a local TLS test server whose rules script the answers, and in part
 * over a fake chat interface put in place of the client's own. Much of it is about threads:
 * answers start on another thread, while callbacks have to run, be copied and be freed on the main
 * one, so the tests drain the main thread until a result shows. Witness captures report their
 * copies and destructions to a shared Whereabouts, which is then checked for foreign thread ids
 * and for captures left alive. Tests that destroy the operation pool create it again before they
 * end, because the instance is shared by the whole process.
 */
#include "OnlineTestSupport.h"

#include "asyncclient/Error.h"

#include "testsupport/LogCapture.h"

#include <mutex>
#include <thread>
#include <vector>

using namespace onlinetest;
using gx::extension::UISession;

namespace {

// A chat interface answering from another thread with a chosen error, or
// at once on the calling thread.
class FakeChat : public async::ChatInterface {
public:
    // Kept so that a test can play the client: it calls the handler, or drops it by assigning
    // null, from a thread of its choice.
    void setClientChatHandler(std::int64_t, ChatHandler handler) override { chatHandler = std::move(handler); }
    void setClientChatBlockedHandler(std::int64_t, ChatBlockedHandler) override {}
    void multicastChat(std::int64_t, const std::string&) override {}
    void getChatHistory(std::int64_t, const HistoryCompletion& completion) override
    {
        // The answer is an empty message whatever the error is, so a test can tell its cases apart
        // only by the error code.
        auto answer = std::make_shared<cva::ClientChatHistoryRequest>();
        if (atOnce) {
            completion(error, answer);
            return;
        }
        // The thread is joined before the call returns, so the completion has been called by then,
        // but from a foreign thread: the caller's callback still has to reach the main thread, and
        // the test has to drain for it. The error is copied into the thread's own capture.
        std::thread([completion, answer, e = error] { completion(e, answer); }).join();
    }
    void getBuddyList(std::int32_t, BuddiesCompletion completion) override
    {
        // Nothing is answered here. The test decides when and on which thread the stored
        // completion is called and let go of.
        buddiesCompletion = std::move(completion);
    }
    // This call and the ones below it drop their completion unanswered, so a test waiting for one
    // of them would run into its time limit.
    void addBuddy(std::int32_t, ChangeCompletion) override {}
    void removeBuddy(std::int32_t, ChangeCompletion) override {}
    void getIgnoreList(IgnoredCompletion) override {}
    void addIgnored(std::int32_t, ChangeCompletion) override {}
    void removeIgnored(std::int32_t, ChangeCompletion) override {}

    std::error_code error;
    bool atOnce = false;
    ChatHandler chatHandler;
    BuddiesCompletion buddiesCompletion;
};

// Where the copies and the destructions of a callback's capture took place.
struct Whereabouts {
    // Guards both the thread list and the count, since captures may be noted from the client's
    // thread and the main thread at once.
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    // Constructions minus destructions: a witness copied twice stands at 3, and 0 means that no
    // copy is left anywhere.
    int live = 0;
    void note(int change)
    {
        std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
        live += change;
    }
    int liveCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return live;
    }
    std::vector<std::thread::id> seen()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy made under the lock, so the caller can walk through it while further
        // notes come in.
        return threads;
    }
};

// A capture that notes where it is copied and destroyed.
struct Witness {
    explicit Witness(std::shared_ptr<Whereabouts> to) : where(std::move(to)) { where->note(1); }
    // Declaring this copy constructor leaves the type without an implicit move, so moving a lambda
    // that holds a Witness copies the Witness too. Such a transfer is therefore noted with its
    // thread instead of passing unseen.
    Witness(const Witness& other) : where(other.where) { where->note(1); }
    ~Witness() { where->note(-1); }
    std::shared_ptr<Whereabouts> where;
};

class UISessionTest : public OnlineTest {};

TEST_F(UISessionTest, CompletionsAndEventsRunOnTheMainThreadWithTheirResults)
{
    startServer(
        R"(rule { request_number: 546 answer { request_number: 547 [com.vornhale.async.ClocksStatusRequest.clocks_status_request] { game_id: 5 clock { player_id: 1 clock { remaining: 3000 } } } } })");
    connect();
    EXPECT_TRUE(session->isAuthenticated());
    EXPECT_EQ(session->getLocalPlayerId(), 42);
    EXPECT_EQ(session->getSessionId(), 777);
    testsupport::LogCapture log;
    std::thread::id ranOn;
    std::size_t clocks = 0;
    bool answered = false;
    session->getClocks(5, [&](const std::error_code& e, const async::PlayerClocks& c) {
        ranOn = std::this_thread::get_id();
        clocks = c.size();
        // An error leaves answered false, so a failed request ends in the assertion below and not
        // in a misleading clock count.
        answered = !e;
    });
    ASSERT_TRUE(drainUntil([&] { return answered; })) << "the clocks never arrived";
    // Comparing with the current thread is enough, as the test body itself runs on the main thread
    // and drains it.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(clocks, 1u);
    EXPECT_FALSE(log.has("Server did not respond")) << "a success logs nothing";

    std::vector<std::string> chats;
    session->setClientChatHandler(0, [&](std::shared_ptr<const cva::ClientChatRequest> m) {
        EXPECT_EQ(std::this_thread::get_id(), ranOn);
        chats.push_back(m->text());
    });
    cva::ClientChatRequest chat;
    chat.set_text("hello");
    chat.mutable_sender()->set_name("b");
    chat.mutable_sender()->set_id(1);
    chat.mutable_sender()->set_w_w_w_id(8);
    server->push(pushed(cva::ClientChatRequest::client_chat_request, chat));
    ASSERT_TRUE(drainUntil([&] { return chats.size() == 1; })) << "the pushed chat never arrived";
    EXPECT_EQ(chats[0], "hello");

    // An empty handler removes the registration: later chats reach nobody.
    session->setClientChatHandler(0, nullptr);
    chat.set_text("again");
    server->push(pushed(cva::ClientChatRequest::client_chat_request, chat));
    server->push(pushed(cva::ClientChatRequest::client_chat_request, chat));
    bool marker = false;
    // This request goes out after the two chats, so its answer serves as a marker: once it is
    // back, the chats have had their turn, and a count still at 1 shows that they reached nobody.
    session->getClocks(5, [&](const std::error_code&, const async::PlayerClocks&) { marker = true; });
    ASSERT_TRUE(drainUntil([&] { return marker; }));
    EXPECT_EQ(chats.size(), 1u);
}

// The client's time-out shortened to 1 s: a held list is logged and reaches
// its caller with the time-out; an unanswered lobby entry and exit complete
// without an error.
TEST_F(UISessionTest, TimeOutsAreLoggedAndForgivenForTheLobby)
{
    // The server takes these three requests and holds back the answers, so only the client's own
    // time-out can complete the calls.
    startServer(R"(
rule { request_number: 511 withhold: true }
rule { request_number: 600 withhold: true }
rule { request_number: 602 withhold: true }
)");
    connect(std::chrono::seconds(1));
    testsupport::LogCapture log;
    // The lobby errors start at 99, so finding them empty afterwards proves that the completions
    // cleared them and not merely that nothing was written.
    std::error_code listError, enterError = async::make_error_code(99), exitError = async::make_error_code(99);
    int answers = 0;
    session->getResumableGames([&](const std::error_code& e, const std::vector<std::shared_ptr<async::StatusReport>>&) {
        listError = e;
        ++answers;
    });
    session->enterLobby([&](const std::error_code& e) {
        enterError = e;
        ++answers;
    });
    session->exitLobby([&](const std::error_code& e) {
        exitError = e;
        ++answers;
    });
    ASSERT_TRUE(drainUntil([&] { return answers == 3; })) << "answers after the time-out: " << answers;
    // Code 4 is the client's time-out. The list passes it on to its caller, whereas the two lobby
    // calls log it and report success.
    EXPECT_TRUE(gx::extension::isAsyncError(listError, 4)) << listError.message();
    EXPECT_FALSE(enterError) << enterError.message();
    EXPECT_FALSE(exitError) << exitError.message();
    EXPECT_EQ(log.count("Server did not respond to getResumableGames"), 1);
    EXPECT_EQ(log.count("Server did not respond to enter lobby request"), 1);
    EXPECT_EQ(log.count("Server did not respond to exit lobby request"), 1);
}

// Chat history errors: "Player not in lobby" and the time-out are not
// logged, others are; the completion gets the error in every case.
TEST_F(UISessionTest, ChatHistoryLogsOnlyUnexpectedErrors)
{
    startServer();
    connect();
    auto chat = std::make_shared<FakeChat>();
    // Replaced after connecting, so the sign-in still goes through the real client and only the
    // chat calls that follow reach the fake.
    session->getAsyncSession()->chatInterface = chat;
    const struct {
        int code;
        bool logged;
    } cases[] = {{26, false}, {4, false}, {14, true}, {0, false}};
    for (const auto& c : cases) {
        testsupport::LogCapture log;
        chat->error = c.code ? async::make_error_code(c.code) : std::error_code();
        // 99 is none of the codes in the table, so a completion that passed on no error would be
        // noticed, also in the row for code 0.
        std::error_code got = async::make_error_code(99);
        bool answered = false;
        session->getChatHistory(0, [&](const std::error_code& e, std::shared_ptr<const cva::ClientChatHistoryRequest>) {
            got = e;
            answered = true;
        });
        ASSERT_TRUE(drainUntil([&] { return answered; })) << "code " << c.code;
        EXPECT_EQ(got.value(), c.code);
        const std::string text = async::async_category().message(c.code);
        // Code 14 must leave its category text in the log, and codes 26 and 4 must not. For code 0
        // the left side is already false and the log isn't searched, so that row only checks the
        // error handed over.
        EXPECT_EQ(c.code && log.has(text), c.logged) << "code " << c.code << ": " << text;
    }
}

// The client calls completions and handlers on its own thread and drops them
// there; a callback's captures (engine objects count their owners without
// atomics) are copied and freed on the main thread only, and freed all the same.
TEST_F(UISessionTest, ACallbacksCapturesAreCopiedAndFreedOnTheMainThreadOnly)
{
    startServer();
    connect();
    auto chat = std::make_shared<FakeChat>();
    session->getAsyncSession()->chatInterface = chat;
    // Each case gives a callback to the session on the main thread, then answers and drops it from
    // another thread as the client would. A completion is stored for one answer, a handler for
    // repeated ones, so both ways of wrapping a callback are covered.
    const struct {
        const char* what;
        std::function<void(const Witness&, int&)> give;
        std::function<void()> answer, drop;
    } cases[] = {
        {"a completion",
         [&](const Witness& witness, int& calls) {
             session->getBuddyList(1, [witness, &calls](std::error_code, std::shared_ptr<async::Buddies>) { ++calls; });
         },
         [&] { chat->buddiesCompletion(std::error_code(), std::make_shared<async::Buddies>()); },
         [&] { chat->buddiesCompletion = nullptr; }},
        {"a handler",
         [&](const Witness& witness, int& calls) {
             session->setClientChatHandler(
                 0, [witness, &calls](std::shared_ptr<const cva::ClientChatRequest>) { ++calls; });
         },
         [&] {
             // Three messages in a row: the handler has to stay usable after its first call,
             // unlike a completion.
             for (int i = 0; i < 3; ++i)
                 chat->chatHandler(std::make_shared<cva::ClientChatRequest>());
         },
         [&] { chat->chatHandler = nullptr; }},
    };
    for (const auto& c : cases) {
        auto where = std::make_shared<Whereabouts>();
        int calls = 0;
        // The temporary Witness dies at the end of this statement, so from here on the live count
        // covers only the copies held by the callback.
        c.give(Witness(where), calls);
        std::thread(c.answer).join();
        ASSERT_TRUE(drainUntil([&] { return calls > 0; })) << c.what << " never ran";
        // The client lets go last, from its thread.
        std::thread(c.drop).join();
        // Letting go on the client's thread must not free the captures there. The release is
        // handed to the main thread, so the count reaches 0 only by draining.
        EXPECT_TRUE(drainUntil([&] { return where->liveCount() == 0; })) << c.what << "'s captures were never freed";
        for (std::thread::id thread : where->seen())
            EXPECT_EQ(thread, std::this_thread::get_id())
                << c.what << "'s capture was copied or freed off the main thread";
    }
}

// At exit the operation pool goes before the main thread runs what the client handed it: a callback the
// client let go of from its thread is freed all the same, on the main thread.
TEST_F(UISessionTest, ACallbackTheClientDropsJustBeforeThePoolGoesIsFreedOnTheMainThread)
{
    startServer();
    connect();
    auto chat = std::make_shared<FakeChat>();
    session->getAsyncSession()->chatInterface = chat;
    auto where = std::make_shared<Whereabouts>();
    {
        // Scoped so that this local copy is gone before the handler is dropped. Otherwise the
        // count could not fall below 1.
        Witness witness(where);
        session->setClientChatHandler(0, [witness](std::shared_ptr<const cva::ClientChatRequest>) {});
    }
    // Joined but deliberately not followed by a drain: the release is still waiting for the main
    // thread when the pool is destroyed.
    std::thread([&] { chat->chatHandler = nullptr; }).join();
    gx::GXOperationPool::destroyInstance();
    // Checked without draining, so the captures must have been freed by the time destroyInstance
    // returned.
    EXPECT_EQ(where->liveCount(), 0) << "the handler's captures were never freed";
    for (std::thread::id thread : where->seen())
        EXPECT_EQ(thread, std::this_thread::get_id())
            << "the handler's capture was copied or freed off the main thread";
    gx::GXOperationPool::createInstance();
}

// With atOnce set, the fake answers on the calling thread, which here is the main one. There is no
// drain before the check, so a result that was queued for later would fail it.
TEST_F(UISessionTest, AnAnswerOnTheMainThreadCompletesBeforeTheCallReturns)
{
    startServer();
    connect();
    auto chat = std::make_shared<FakeChat>();
    chat->atOnce = true;
    session->getAsyncSession()->chatInterface = chat;
    bool answered = false;
    session->getChatHistory(
        0, [&](const std::error_code&, std::shared_ptr<const cva::ClientChatHistoryRequest>) { answered = true; });
    EXPECT_TRUE(answered);
}

// The fake answers from another thread, and without the pool there is no way to the main thread.
// The result has to be given up quietly: no crash, and no callback on the wrong thread.
TEST_F(UISessionTest, WithoutAnOperationPoolResultsAreDropped)
{
    startServer();
    connect();
    auto chat = std::make_shared<FakeChat>();
    session->getAsyncSession()->chatInterface = chat;
    gx::GXOperationPool::destroyInstance();
    bool answered = false;
    session->getChatHistory(
        0, [&](const std::error_code&, std::shared_ptr<const cva::ClientChatHistoryRequest>) { answered = true; });
    EXPECT_FALSE(answered);
    gx::GXOperationPool::createInstance();
}

// The reverse order of the test above: here the pool is gone before the client lets go. The
// captures can't be handed to the main thread any more, and staying alive is preferred to being
// freed on the client's thread.
TEST_F(UISessionTest, WithoutAnOperationPoolACallbackLetGoOfOnTheClientsThreadIsNotFreedThere)
{
    startServer();
    connect();
    auto chat = std::make_shared<FakeChat>();
    session->getAsyncSession()->chatInterface = chat;
    auto where = std::make_shared<Whereabouts>();
    session->getBuddyList(1, [witness = Witness(where)](std::error_code, std::shared_ptr<async::Buddies>) {});
    // Waits until the passing copies made on the way in are gone and just the one inside the
    // stored completion is left, so that the count of 1 checked at the end has a clear meaning.
    ASSERT_TRUE(drainUntil([&] { return where->liveCount() == 1; }));
    gx::GXOperationPool::destroyInstance();
    std::thread([&] { chat->buddiesCompletion = nullptr; }).join();
    gx::GXOperationPool::createInstance();
    EXPECT_EQ(where->liveCount(), 1) << "freed on the client's thread";
    for (std::thread::id thread : where->seen())
        EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(UISessionTest, AFailedConnectionGivesTheErrorAndNoSession)
{
    // Request 400 is answered with an access-denied error, so the connection reaches the server
    // and is refused there.
    auto refusing = std::make_unique<TestTlsServer>(
        sessionCertificates().serverCert(), sessionCertificates().serverKey(),
        R"(rule { request_number: 400 answer { request_number: 407 [com.vornhale.async.AsyncConnectionErrorRequest.async_connection_error_request] { code: ACCESS_DENIED } } })");
    auto online = makeAsyncSession(refusing->port(), sessionSettings());
    std::weak_ptr<async::AsyncSession> onlineAlive = online;
    std::error_code error;
    bool done = false;
    std::shared_ptr<UISession> given;
    UISession::create(online, "me", "bad-token", 0, nullptr,
                      [&](const std::error_code& e, const std::shared_ptr<UISession>& s) {
                          error = e;
                          given = s;
                          done = true;
                      },
                      {"kv", "kv full"});
    // Gives up the test's own reference. The weak pointer can then expire only when the refused
    // session and everything else that holds the online session let go of it.
    online.reset();
    ASSERT_TRUE(drainUntil([&] { return done; })) << "the refused sign-in never completed";
    EXPECT_TRUE(error);
    EXPECT_FALSE(given);
    // Nobody kept the new session: it goes, and the online session with it.
    EXPECT_TRUE(drainUntil([&] { return onlineAlive.expired(); })) << "the refused session was kept alive";
}

// The session tells the platform partner nothing: it holds the placeholder
// partner session manager unless it is given another.
TEST_F(UISessionTest, ASessionHoldsThePlaceholderPartnerSessionManager)
{
    UISession made(nullptr);
    EXPECT_EQ(&VRN::SessionManagerFake::getInstance(), &made.getPartnerSessionManager());
    // Adds nothing to the placeholder. It only provides a second object with an address of its
    // own, so the comparison shows which instance the session holds.
    class Partner : public VRN::SessionManagerFake {
    } partner;
    UISession given(nullptr, partner);
    EXPECT_EQ(&partner, &given.getPartnerSessionManager());
}

} // namespace

namespace {

// The invitee is the same in each message. The test tells the messages apart by game id, and
// accept decides whether the invitation ends.
cva::InvitationAnsweredRequest answered(std::int64_t gameId, bool accept)
{
    cva::InvitationAnsweredRequest message;
    message.set_game_id(gameId);
    message.set_accept(accept);
    auto* invitee = message.mutable_invitee();
    invitee->set_name("carol");
    invitee->set_id(3);
    invitee->set_w_w_w_id(9);
    return message;
}

cva::GameAbortedRequest aborted(std::int64_t gameId)
{
    cva::GameAbortedRequest message;
    message.set_game_id(gameId);
    return message;
}

// The pushes that end an invitation reach the invitation-ended handler whatever screen handler is set or
// cleared, and first; the screen's handler then gets the message. A seat's acceptance ends nothing. The
// screen's handler is copied and freed on the main thread only.
TEST_F(UISessionTest, TheInvitationPushesReachTheEndedHandlerFirstThenTheScreens)
{
    startServer();
    connect();
    // Both kinds of handler write to this one list, so comparing it as a whole checks the order
    // between them as well as the contents.
    std::vector<std::string> heard;
    session->setInvitationEndedHandler(
        [&](std::int64_t gameId) { heard.push_back("ended " + std::to_string(gameId)); });
    auto where = std::make_shared<Whereabouts>();
    {
        // Goes out of scope after registration, which leaves the copies inside the two screen
        // handlers as the only ones counted.
        Witness witness(where);
        session->setGameAbortedHandler([witness, &heard](std::shared_ptr<const cva::GameAbortedRequest> m) {
            heard.push_back("screen aborted " + std::to_string(m->game_id()));
        });
        session->setInvitationAnsweredHandler(
            [witness, &heard](std::shared_ptr<const cva::InvitationAnsweredRequest> m) {
                heard.push_back("screen answered " + std::to_string(m->game_id()));
            });
    }
    // Three pushes make five entries: the abort of game 5 is heard twice, the acceptance for game
    // 6 only by the screen, and the refusal for game 7 twice again.
    server->push(pushed(cva::GameAbortedRequest::game_aborted_request, aborted(5)));
    server->push(pushed(cva::InvitationAnsweredRequest::invitation_answered_request, answered(6, true)));
    server->push(pushed(cva::InvitationAnsweredRequest::invitation_answered_request, answered(7, false)));
    ASSERT_TRUE(drainUntil([&] { return heard.size() == 5; })) << heard.size() << " of 5 heard";
    EXPECT_EQ(heard, (std::vector<std::string>{"ended 5", "screen aborted 5", "screen answered 6", "ended 7",
                                               "screen answered 7"}));

    // The screen leaves: the session still hears of ended invitations.
    session->setGameAbortedHandler(nullptr);
    session->setInvitationAnsweredHandler(nullptr);
    // Both handlers share one count, so 0 means that clearing them released the abort handler and
    // the answer handler alike.
    EXPECT_TRUE(drainUntil([&] { return where->liveCount() == 0; })) << "the screen's handlers were never freed";
    heard.clear();
    server->push(pushed(cva::GameAbortedRequest::game_aborted_request, aborted(8)));
    server->push(pushed(cva::InvitationAnsweredRequest::invitation_answered_request, answered(9, false)));
    // The same kinds of push now give one entry each, from the ended handler alone, which was
    // never set again.
    ASSERT_TRUE(drainUntil([&] { return heard.size() == 2; })) << heard.size() << " of 2 heard";
    EXPECT_EQ(heard, (std::vector<std::string>{"ended 8", "ended 9"}));
    for (std::thread::id thread : where->seen())
        EXPECT_EQ(thread, std::this_thread::get_id())
            << "a screen handler's capture was copied or freed off the main thread";
}

} // namespace
