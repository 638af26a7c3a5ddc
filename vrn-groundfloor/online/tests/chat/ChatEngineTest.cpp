/*
 * Checks the chat engine and a panel on top of it, partly by calling the engine directly and
 * partly through a session with a test server. An incoming message is matched against the engine's
 * game, loses its emoticon tag, has bad bytes repaired and is stored newest first; a connected
 * panel is then told and marked dirty, and its next refresh reloads it. Sending runs the other
 * way, from the panel through the engine, which cuts the text, to the server. The interface set on
 * the engine decides both the game and how senders are named, with game id 0 meaning the lobby. A
 * connected panel is held by the engine's callbacks until it disconnects.
 */
#include "OnlineTestSupport.h"

#include "onlineui/chat/ChatSystemController.h"

#include "testsupport/Processes.h"

#include <fstream>

using namespace onlinetest;
using VRN::ChatEngine;

namespace {

// The request number under which the server finds the chat texts the engine sent.
const int kMulticastChat = 524;

// A chat panel that counts its reloads and records the messages it is told.
class CountingChat : public gx::extension::ChatSystemController {
public:
    explicit CountingChat(std::shared_ptr<ChatEngine> engine) : engine(std::move(engine)) {}
    void createChatControllers() override {}
    // Returns whatever the member holds now, so a test can reset the member to play an owner that
    // has dropped its engine.
    std::shared_ptr<ChatEngine> getChatEngine() override { return engine; }
    void onChatMessage(unsigned sender, const std::string& text, int emoticon) override
    {
        // One string per message, as sender:text:emoticon, for example "1:this game:0".
        told.push_back(std::to_string(sender) + ":" + text + ":" + std::to_string(emoticon));
    }
    void reloadChat() override { ++reloads; }

    std::shared_ptr<ChatEngine> engine;
    std::vector<std::string> told;
    int reloads = 0;
};

// The sender carries both a seat and an account, so a test can see which of the two the engine
// picked. A negative game id leaves the field unset, which the engine treats differently from a
// game id that is present.
cva::ClientChatRequest chat(const std::string& text, int seat = 2, int account = 8, std::int64_t gameId = -1)
{
    cva::ClientChatRequest message;
    message.set_text(text);
    message.mutable_sender()->set_name("bree");
    message.mutable_sender()->set_id(seat);
    message.mutable_sender()->set_w_w_w_id(account);
    if (gameId >= 0)
        message.set_game_id(gameId);
    return message;
}

TEST(ChatEngineText, EmoticonTagsAreTakenOut)
{
    // Only the first tag is removed, and the spaces around it stay, hence the two in "good  game".
    // A tag without a number gives emoticon 0, and one without its closing bracket still counts
    // and swallows the rest of the text.
    const struct {
        const char* text;
        const char* kept;
        int emoticon;
    } cases[] = {
        {"good <emoticon_3> game", "good  game", 3},
        {"plain", "plain", 0},
        {"<emoticon_>x", "x", 0},
        {"bye <emoticon_12", "bye ", 12},
        {"<emoticon_1>a<emoticon_2>", "a<emoticon_2>", 1},
    };
    for (const auto& c : cases) {
        // Starts at -1, since 0 is a real result meaning no emoticon; a call that wrote nothing
        // would show.
        int emoticon = -1;
        EXPECT_EQ(ChatEngine::takeEmoticon(c.text, emoticon), c.kept) << c.text;
        EXPECT_EQ(emoticon, c.emoticon) << c.text;
    }
}

TEST(ChatEngineText, CutsEndOnAWholeCharacterAndBadBytesAreRepaired)
{
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += euro;
    // The text has 600 bytes. A plain cut at 512 would end two bytes into the 171st character, so
    // the cut falls back to 170 * 3 = 510.
    const std::string cut = ChatEngine::cutUtf8(text, 512);
    EXPECT_EQ(cut.size(), 510u) << "170 whole characters";
    EXPECT_EQ(ChatEngine::cutUtf8("abc", 512), "abc");
    EXPECT_EQ(ChatEngine::repairUtf8("ok"), "ok");
    // The byte FF never occurs in UTF-8 and becomes U+FFFD, the bytes EF BF BD. The literals are
    // split because a hex escape takes every hex digit that follows, and "b" is one.
    EXPECT_EQ(ChatEngine::repairUtf8("a\xFF"
                                     "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(ChatEngineStore, KeepsTheNewestThousandMessages)
{
    auto engine = ChatEngine::create();
    // Of m0 to m1009 the ten oldest, m0 to m9, fall out, so the front is m1009 and the back m10.
    for (int i = 0; i < 1010; ++i)
        engine->onChat(chat("m" + std::to_string(i)));
    ASSERT_EQ(engine->getMessages().size(), ChatEngine::kMaxMessages);
    EXPECT_EQ(engine->getMessages().front().getText(), "m1009");
    EXPECT_EQ(engine->getMessages().back().getText(), "m10");
}

// The engine keeps its thousand, the views see the newest 75, entry 0 the newest.
// A screen may drop its engine before it disconnects its panel: the engine
// it connected to still lets go of the panel, whose last owner then frees it.
TEST(ChatEngineStore, DisconnectingLetsGoOfTheEngineTheOwnerAlreadyDropped)
{
    auto engine = ChatEngine::create();
    // Adopting takes over the reference made by new without adding one, so a count of 1 below
    // means that this pointer is the last owner.
    auto panel = gx::GXObjectPtr<CountingChat>::adopt(new CountingChat(engine));
    panel->connectToChatEngine();
    EXPECT_GT(panel->retainCount(), 1u) << "the engine's callbacks hold the panel while connected";
    // From here the panel's getChatEngine returns null, so disconnecting has to use the engine
    // remembered from connecting. The local pointer keeps that engine alive.
    panel->engine.reset();
    panel->disconnectFromChatEngine();
    EXPECT_EQ(panel->retainCount(), 1u) << "the engine still holds the panel";
    engine->onChat(chat("after", 1, 8));
    EXPECT_TRUE(panel->told.empty());
    EXPECT_FALSE(panel->isDirty());
}

TEST(ChatViewRows, TheNewestSeventyFiveAreShown)
{
    auto engine = ChatEngine::create();
    // The panel is never connected here: it reads its rows from the engine whenever it is asked.
    auto panel = gx::GXObjectPtr<CountingChat>::adopt(new CountingChat(engine));
    for (int i = 0; i < 100; ++i)
        engine->onChat(chat("m" + std::to_string(i)));
    ASSERT_EQ(engine->getMessages().size(), 100u);
    EXPECT_EQ(panel->numberOfChatEntries(), gx::extension::ChatSystemController::kShownEntries);
    auto textOf = [&](unsigned index) {
        // The dash marks an entry that was not written, which tells a row that is not served from
        // one with an empty text.
        std::string text = "-", name;
        int emoticon = 0;
        std::shared_ptr<const async::OnlinePlayer> player;
        bool history = false;
        std::int64_t when = 0;
        panel->getChatEntry(index, text, emoticon, name, player, history, when);
        return text;
    };
    // With 100 messages, row 0 is m99 and row 74, the last one shown, is m25.
    EXPECT_EQ(textOf(0), "m99");
    EXPECT_EQ(textOf(74), "m25");
    EXPECT_EQ(textOf(75), "-") << "past the shown rows nothing is served";
}

class ChatEngineTest : public OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        // The server answers a history request with two lines of game 42, the older one first.
        startServer(
            R"(rule { request_number: 535 answer { request_number: 536 [com.vornhale.async.ClientChatHistoryRequest.client_chat_history_request] { game_id: 42 entry { from: "ann" text: "hi <emoticon_2>" player_id: 1 timestamp: 1700000000000 } entry { from: "bree" text: "hello" player_id: 2 timestamp: 1700000001000 } } } })");
        connect();
        engine = ChatEngine::create();
        panel = gx::GXObjectPtr<CountingChat>::adopt(new CountingChat(engine));
    }
    void TearDown() override
    {
        // The panel disconnects first because the engine's callbacks hold it; the engine then lets
        // go of the session before the base class takes down the connection.
        panel->disconnectFromChatEngine();
        engine->detach();
        panel = nullptr;
        engine.reset();
        OnlineTest::TearDown();
    }

    std::shared_ptr<ChatEngine> engine;
    gx::GXObjectPtr<CountingChat> panel;
};

TEST_F(ChatEngineTest, AGameChatTakesItsGameAndNamesSendersBySeat)
{
    engine->setChatInterface(session, 42);
    panel->connectToChatEngine();
    // The other game's message goes first on purpose: once the second has arrived the first has
    // been handled too, so a single stored message proves that it was dropped.
    server->push(pushed(cva::ClientChatRequest::client_chat_request, chat("other game", 2, 8, 41)));
    server->push(pushed(cva::ClientChatRequest::client_chat_request, chat("this game", 2, 9, 42)));
    ASSERT_TRUE(drainUntil([&] { return engine->getMessages().size() == 1; })) << engine->getMessages().size();
    // Seat 2 of the named game becomes player index 1.
    EXPECT_EQ(panel->told, (std::vector<std::string>{"1:this game:0"}));
    EXPECT_EQ(engine->getMessages().front().getText(), "this game");
    EXPECT_TRUE(engine->getMessages().front().isLive());
    EXPECT_TRUE(panel->isDirty());
    // Handed to the engine itself: another game's message is ignored, one
    // without a game id is taken.
    engine->onChat(chat("stray", 1, 8, 41));
    // Without a game id the seat stays as it came, so seat 1 is told as 1. The space before the
    // removed tag remains.
    engine->onChat(chat("no game <emoticon_3>", 1, 8));
    EXPECT_EQ(engine->getMessages().size(), 2u);
    EXPECT_EQ(panel->told.back(), "1:no game :3");
}

// Each line is the record built from its own game id: a line that names the
// game gets the seat made zero-based, one that names none keeps the seat the
// game chat passed (and the lobby chat the account id) as it came.
TEST(ChatEngineStore, LinesAreRecordsKeyedOnTheirOwnGameId)
{
    auto engine = ChatEngine::create();
    auto panel = gx::GXObjectPtr<CountingChat>::adopt(new CountingChat(engine));
    // An empty session is enough here, since the lines are handed straight to the engine.
    engine->setChatInterface(std::weak_ptr<gx::extension::UISession>(), 42);
    panel->connectToChatEngine();
    engine->onChat(chat("named", 3, 8, 42));
    engine->onChat(chat("unnamed", 3, 8));
    // The muted flag is not set, so the message's own text is stored; the lobby test covers the
    // muted case.
    cva::ClientChatBlockedRequest held;
    held.set_text("held");
    held.mutable_sender()->set_id(2);
    held.mutable_sender()->set_w_w_w_id(9);
    engine->onChatBlocked(held);
    // This history names no game, so player id 2 stays 2 instead of becoming 1.
    cva::ClientChatHistoryRequest history;
    auto* entry = history.add_entry();
    entry->set_from("ann");
    entry->set_text("old");
    entry->set_player_id(2);
    entry->set_timestamp(1700000000000);
    engine->onHistory(history);
    // The newest line has index 0, so the indexes run against the order of the calls above.
    const struct {
        std::size_t index;
        const char* text;
        std::int64_t gameId;
        std::int32_t sender;
        bool live;
    } cases[] = {
        {3, "named", 42, 2, true}, {2, "unnamed", 0, 3, true}, {1, "held", 0, 2, true}, {0, "old", 0, 2, false}};
    ASSERT_EQ(engine->getMessages().size(), 4u);
    for (const auto& c : cases) {
        const VRN::ChatLine& line = engine->getMessages()[c.index];
        EXPECT_EQ(line.getText(), c.text);
        EXPECT_EQ(line.getGameId(), c.gameId) << c.text;
        EXPECT_EQ(line.getSender(), c.sender) << c.text;
        EXPECT_EQ(line.isLive(), c.live) << c.text;
    }
    EXPECT_EQ(engine->getMessages()[0].getTime(), 1700000000000) << "a history line keeps its time stamp";
    EXPECT_EQ(panel->told, (std::vector<std::string>{"2:named:0", "3:unnamed:0", "2:held:0"}));
    engine->setChatInterface(std::weak_ptr<gx::extension::UISession>(), 0);
    engine->onChat(chat("lobby", 3, 5123));
    EXPECT_EQ(engine->getMessages().front().getSender(), 5123) << "the lobby names the account";
    panel->disconnectFromChatEngine();
}

TEST_F(ChatEngineTest, TheLobbyChatNamesSendersByAccountAndShowsMutedNotices)
{
    engine->setChatInterface(session, 0);
    panel->connectToChatEngine();
    cva::ClientChatBlockedRequest muted;
    // This text must not appear: for a muted sender the engine builds the notice from the name.
    muted.set_text("whatever the server says");
    muted.set_muted(true);
    muted.mutable_sender()->set_name("troll");
    muted.mutable_sender()->set_id(0);
    muted.mutable_sender()->set_w_w_w_id(66);
    server->push(pushed(cva::ClientChatBlockedRequest::client_chat_blocked_request, muted));
    server->push(pushed(cva::ClientChatRequest::client_chat_request, chat("hi \xFF", 2, 8)));
    ASSERT_TRUE(drainUntil([&] { return engine->getMessages().size() == 2; }));
    EXPECT_EQ(engine->getMessages()[1].getText(), "[troll is being muted for a few minutes for using profanity]");
    EXPECT_EQ(engine->getMessages()[1].getSender(), 66);
    EXPECT_EQ(engine->getMessages()[0].getText(), "hi \xEF\xBF\xBD") << "a bad byte is replaced";
    EXPECT_EQ(engine->getMessages()[0].getSender(), 8);
}

// However many messages arrive between two refreshes, the panel reloads once.
TEST_F(ChatEngineTest, FiftyMessagesInAPeriodCostOneReload)
{
    engine->setChatInterface(session, 0);
    panel->connectToChatEngine();
    for (int i = 0; i < 50; ++i)
        server->push(pushed(cva::ClientChatRequest::client_chat_request, chat("m" + std::to_string(i))));
    ASSERT_TRUE(drainUntil([&] { return engine->getMessages().size() == 50; })) << engine->getMessages().size();
    // The first refresh reloads and clears the dirty mark, so the second finds nothing to do.
    panel->refresh();
    panel->refresh();
    EXPECT_EQ(panel->reloads, 1);
    EXPECT_EQ(panel->numberOfChatEntries(), 50u);
}

TEST_F(ChatEngineTest, HistoryFillsTheRoomOnceItArrives)
{
    engine->setChatInterface(session, 42);
    panel->connectToChatEngine();
    engine->onChat(chat("before", 2, 8, 42));
    const std::size_t toldBefore = panel->told.size();
    engine->requestHistory();
    // Checked before anything is drained, so the answer cannot have been handled yet and the empty
    // list comes from the request itself.
    EXPECT_EQ(engine->getMessages().size(), 0u) << "cleared until the answer";
    ASSERT_TRUE(drainUntil([&] { return engine->isHistoryLoaded(); })) << "no history";
    ASSERT_EQ(panel->numberOfChatEntries(), 2u);
    std::string text, name;
    int emoticon = -1;
    std::shared_ptr<const async::OnlinePlayer> player;
    // Starts as true so that the false expected below must have been written by the call.
    bool fromHistory = true;
    std::int64_t time = 0;
    panel->getChatEntry(0, text, emoticon, name, player, fromHistory, time);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(name, "bree");
    EXPECT_EQ(time, 1700000001000);
    EXPECT_FALSE(fromHistory) << "game chat entries are not flagged";
    panel->getChatEntry(1, text, emoticon, name, player, fromHistory, time);
    EXPECT_EQ(text, "hi ");
    EXPECT_EQ(emoticon, 2);
    EXPECT_EQ(engine->getMessages()[1].getSender(), 0) << "seat 1 is player index 0";
    EXPECT_EQ(panel->told.size(), toldBefore) << "history entries are not told as messages";
}

// A long text leaves as at most 512 bytes that still decode as UTF-8.
TEST_F(ChatEngineTest, ALongTextIsCutAtAWholeCharacter)
{
    engine->setChatInterface(session, 0);
    // The leading byte shifts the five-byte groups off the limit: 1 + 102 * 5 = 511, and the next
    // character needs two bytes, so byte 512 would split it. The text leaves with 511 bytes.
    std::string text = "a";
    while (text.size() < 600)
        text += "\xC3\xA9\xE2\x82\xAC"; // é€
    panel->sendChatMessage(text);
    // A text of exactly the limit must go out uncut.
    panel->sendChatMessage(std::string(512, 'x'));
    ASSERT_TRUE(drainUntil([&] { return requestsOf(*server, kMulticastChat).size() == 2; }));
    const auto sent = requestsOf(*server, kMulticastChat);
    const std::string first = sent[0].payload().GetExtension(cva::MulticastChatRequest::multicast_chat_request).text();
    EXPECT_LE(first.size(), 512u);
    EXPECT_GT(first.size(), 505u);
    const std::string file = dir + "/sent.bin";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it. A decoding error ends Python with a non-zero status.
    std::ofstream(file, std::ios::binary) << first;
    EXPECT_EQ(testsupport::runCommand(testsupport::python() +
                                      " -c \"import sys; open(sys.argv[1], 'rb').read().decode('utf-8')\" " + file),
              0)
        << "Python does not decode the text that was sent";
    EXPECT_EQ(sent[1].payload().GetExtension(cva::MulticastChatRequest::multicast_chat_request).text().size(), 512u);
}

TEST_F(ChatEngineTest, AGoneSessionMakesTheEngineDoNothing)
{
    engine->setChatInterface(session, 0);
    // The engine was given the session before it closed, so the calls below meet one that is gone
    // and must return without sending or loading anything.
    closeSession(session);
    engine->send("nobody hears this");
    engine->requestHistory();
    engine->detach();
    EXPECT_FALSE(engine->isHistoryLoaded());
    EXPECT_TRUE(requestsOf(*server, kMulticastChat).empty());
}

} // namespace
