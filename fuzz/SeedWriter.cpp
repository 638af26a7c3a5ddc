// fuzz_seeds: writes the seed inputs that come from the project's own
// writers into <folder>/<target>/: multicast DNS messages, a connection's
// frames as one peer sends them, property lists, the user-defaults text,
// saved games and recorded actions of seeded games, online packets, local
// leaderboard tables, the achievements cache and the sign-in token file.
// make-corpora adds the seeds that standard tools make.
#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXString.h"
#include "gx/UserDefaultDocument.h"

#include "kvdm/DataModelLib.h"
#include "kvdm/GameOptions.h"
#include "leaderboards/PersistentLeaderboard.h"
#include "testsupport/RandomPlayDriver.h"

#include "vrnlocal/LocalConnection.h"
#include "vrnlocal/LocalPeerID.h"
#include "vrnlocal/mdns/DnsMessage.h"

#include "webservices/Achievements.h"
#include "webservices/OAuthGate.h"

#include <async.pb.h>
#include <asio.hpp>
#include <boost/log/core.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "gameEvent.pb.h"

namespace fs = std::filesystem;

namespace {

// Set once by main from the command line before any seed function runs; put and propertyListSeeds
// build their output paths below it.
fs::path gRoot;

// Writes one seed as <root>/<target>/<name>. An existing file of that name is replaced, while
// files under other names stay, so a seed that gets renamed leaves its old file behind in a reused
// folder.
void put(const std::string& target, const std::string& name, const std::string& bytes)
{
    const fs::path dir = gRoot / target;
    // Creating a folder that already exists is not an error, so each seed can call this without
    // checking whether it is the target's first.
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + (dir / name).string());
}

// Copies by iterator range rather than as a C string, so zero bytes inside a binary message are
// kept.
std::string str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// ---------------------------------------------------------------- mDNS

void dnsSeeds()
{
    using namespace mdns;
    const Name service = makeNameFromText("_kestrevale._tcp.local");
    // Built from separate labels, the first of which holds a space and an apostrophe, so the
    // corpus has a name that is not a plain host name.
    const Name instance = makeName({"Ann's table", "_kestrevale", "_tcp", "local"});
    const Name host = makeNameFromText("ann-laptop.local");

    Message query;
    query.addQuestions({Question(service, kTypePTR), Question(instance, kTypeANY, true)});
    put("dns_message", "query", str(*query.toBinary()));

    // The three answers form the chain a browser follows: PTR leads from the service to the
    // instance, SRV from the instance to host and port, and TXT carries its settings. The host's
    // addresses travel as additionals, so one message is enough to resolve the service.
    Message answer({HeaderFlag::QR, HeaderFlag::AA});
    ResourceRecord ptr(service, kTypePTR, false, 4500);
    ptr.ptrTarget = instance;
    ResourceRecord srv(instance, kTypeSRV, true, 120);
    srv.port = 40123;
    srv.srvTarget = host;
    ResourceRecord txt(instance, kTypeTXT, true, 4500);
    txt.strings = {"version=3.0.6", "players=3", ""};
    ResourceRecord a(host, kTypeA, true, 120);
    a.address = {192, 168, 1, 20};
    ResourceRecord aaaa(host, kTypeAAAA, true, 120);
    // Eight 16-bit groups in written order, here a link-local address with a run of zero groups in
    // the middle.
    aaaa.address6 = {0xfe80, 0, 0, 0, 1, 2, 3, 4};
    ResourceRecord nsec(host, kTypeNSEC, true, 120);
    // In multicast DNS an NSEC record tells which record types exist for a name, so its list
    // matches the A and AAAA records sent beside it.
    nsec.setNsec(host, {kTypeA, kTypeAAAA});
    answer.addAnswers({ptr, srv, txt});
    answer.addAdditionals({a, aaaa, nsec});
    put("dns_message", "announcement", str(*answer.toBinary()));

    Message goodbye({HeaderFlag::QR, HeaderFlag::AA});
    // Same PTR as in the announcement but with a time to live of 0, which is how multicast DNS
    // withdraws a record.
    ResourceRecord gone(service, kTypePTR, false, 0);
    gone.ptrTarget = instance;
    goodbye.addAnswers({gone});
    put("dns_message", "goodbye", str(*goodbye.toBinary()));
}

// ---------------------------------------------------------------- connection frames

// What a joining peer's connection puts on the wire, read from the other end.
void connectionSeeds()
{
    using namespace VRN;
    // Both ends of the connection live in this one thread. The loop is declared first because the
    // sockets and the connection use it and must be destroyed before it.
    asio::io_context io;
    // Port 0 lets the system choose a free port, so runs side by side do not collide; the reader
    // then asks the acceptor which port it got.
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    asio::ip::tcp::socket reader(io);
    // This blocking connect can finish before accept is called, because the acceptor is already
    // listening and the system completes the handshake from its backlog. No second thread is
    // needed.
    reader.connect(acceptor.local_endpoint());
    asio::ip::tcp::socket writerSide(io);
    acceptor.accept(writerSide);
    auto writer = LocalConnection::create(std::move(writerSide));

    // Runs send, then turns the loop and drains the reader until nothing more arrives, and stores
    // the bytes as one seed. All captures share one connection, so a seed holds just what was
    // written since the previous capture: the connect record is in the first seed and the later
    // ones start in mid-connection.
    auto capture = [&](const std::string& name, const std::function<void()>& send) {
        send();
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Without this, read_some would block when no bytes are waiting and the loop could never
        // count a quiet turn.
        reader.non_blocking(true);
        // Everything queued is written within a few turns of the loop.
        for (int quiet = 0; quiet < 20 && std::chrono::steady_clock::now() < deadline;) {
            // An io_context that has run out of work stays stopped, and run_for would then return
            // at once without doing anything. Restarting it on each turn lets newly queued writes
            // go out.
            io.restart();
            io.run_for(std::chrono::milliseconds(5));
            char buffer[65536];
            std::error_code ec;
            const std::size_t n = reader.read_some(asio::buffer(buffer), ec);
            if (n > 0) {
                bytes.append(buffer, n);
                // Only 20 empty reads in a row end the capture. If bytes arrive after 19 quiet
                // turns the count starts again at 0, so a message sent in several pieces is not
                // cut short; the ten-second deadline bounds the whole wait.
                quiet = 0;
            } else {
                // Any read without bytes lands here, whether nothing is waiting yet or the
                // connection has ended, so both finish the capture in the same way.
                ++quiet;
            }
        }
        if (bytes.empty())
            throw std::runtime_error("the connection wrote nothing for " + name);
        put("local_connection", name, bytes);
    };
    const auto peer = LocalPeerIDGeneric::fromValue("Ann", 0x1234567890ull);
    const std::vector<uint8_t> hello{'h', 'e', 'l', 'l', 'o'};
    capture("connect-and-hello", [&] {
        writer->sendConnectRecord(peer, "join");
        writer->sendData(hello);
    });
    capture("empty-message", [&] { writer->sendData({}); });
    capture("keep-alive-and-data", [&] {
        writer->sendData({0x08, 0x01});
        writer->sendData(hello);
    });
}

// ---------------------------------------------------------------- engine files

void propertyListSeeds()
{
    using namespace gx;
    // The list mixes strings, an array, a nested dictionary and an empty dictionary, so the target
    // starts from each of these shapes.
    GXDictionary* d = GXDictionary::create();
    d->setObject(GXString::create("{{0,0},{32,32}}"), "frame");
    d->setObject(GXString::create("true"), "rotated");
    d->setObject(GXArray::create(GXString::create("a.png"), GXString::create("b.png"), nullptr), "frames");
    GXDictionary* inner = GXDictionary::create();
    inner->setObject(GXString::create("2"), "format");
    inner->setObject(GXDictionary::create(), "empty");
    d->setObject(inner, "metadata");
    // The dictionary writes its own file, so this seed cannot go through put and has to create its
    // target folder itself.
    const fs::path path = gRoot / "property_list" / "sprite-frames.plist";
    fs::create_directories(path.parent_path());
    if (!d->writeToFile(path.c_str()))
        throw std::runtime_error("cannot write " + path.string());
}

void userDefaultsSeeds()
{
    gx::UserDefaultDocument& doc = gx::UserDefaultDocument::instance();
    // The document is one shared instance. It is reset before filling, so that only the four
    // values below are meant to be in the seed, and again after printing, so that they do not stay
    // behind for later code.
    doc.reset();
    doc.ensureDocument();
    doc.setValueForKey("displayMode", "2");
    doc.setValueForKey("hostname", "host.local");
    doc.setValueForKey("vibrate", "false");
    doc.setValueForKey("volume", "0.75");
    put("user_defaults", "UserDefault.xml", doc.print());
    doc.reset();
}

// ---------------------------------------------------------------- games

void gameSeeds(const fs::path& scratch)
{
    kvdm::KVDataModelLib::getInstance();
    const std::vector<std::vector<std::string>> packSets = {
        {}, {"kvdm::AshgroveComponentPack", "kvdm::DunmarrowComponentPack"}};
    int n = 0;
    for (int players = 2; players <= 5; ++players) {
        for (int turn : {1, 3}) {
            kvdm::RandomPlayOptions o;
            o.players = players;
            o.seed = static_cast<uint32_t>(players * 10 + turn);
            // Both turns are odd, so the player count alone decides: 2 + 1 = 3 and 2 + 3 = 5 pick
            // index 1, the two packs, while 3 + 1 = 4 and 3 + 3 = 6 pick index 0, no packs. Games
            // of 2 and 4 players have packs, those of 3 and 5 have none.
            o.packs = packSets[(players + turn) % packSets.size()];
            o.secondReplica = false;
            o.saveAtTurn = turn;
            // All eight games save to this same scratch path, so the bytes must be read back and
            // stored under their own name before the next game starts.
            o.savePath = (scratch / "saved.pbbin").string();
            o.stopAfterSave = true;
            kvdm::RandomPlayDriver(o).playNewGame();
            std::ifstream in(o.savePath, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.empty())
                throw std::runtime_error("no saved game for " + std::to_string(players) + " players");
            put("saved_game", "players" + std::to_string(players) + "-turn" + std::to_string(turn), bytes);
            ++n;
        }
    }

    // The server_actions target replays on the game that seed 1 starts with
    // three players, so these prefixes are played as recorded.
    kvdm::RandomPlayOptions o;
    o.players = 3;
    o.seed = 1;
    o.secondReplica = false;
    const kvdm::RandomPlayResult played = kvdm::RandomPlayDriver(o).playNewGame();
    // Each seed is a prefix of one recording, because an action is only meaningful after those
    // before it. The file name carries the requested count, not the number stored: with 50
    // recorded actions, actions-64 and actions-50 both hold all 50.
    for (std::size_t count :
         {std::size_t(1), std::size_t(4), std::size_t(16), std::size_t(64), played.clientActions.size()}) {
        pb::BatchEvents batch;
        // The recorded actions are serialized events, so each is parsed back into a batch entry
        // instead of being appended as raw bytes.
        for (std::size_t i = 0; i < count && i < played.clientActions.size(); ++i)
            if (!batch.add_event()->ParseFromString(played.clientActions[i]))
                throw std::runtime_error("a recorded action does not parse");
        put("server_actions", "actions-" + std::to_string(count), batch.SerializeAsString());
    }
}

// ---------------------------------------------------------------- online answers

// Status reports of games of three and four players as the game server sends
// them (the options the program writes in their configuration), and the
// lists of the online_lists target: its first byte picks the message.
void onlineSeeds()
{
    using namespace com::vornhale::async;
    kvdm::KVDataModelLib::getInstance();
    // Takes the adding call as a parameter because the status report and the game details are
    // different message types with the same kind of player list. Seats count from 1 and the last
    // one is the bot: with three players, seat 3.
    auto seated = [](auto add, int seats) {
        for (int seat = 1; seat <= seats; ++seat) {
            com::vornhale::Player* player = add();
            player->set_name("player" + std::to_string(seat));
            player->set_id(seat);
            player->set_w_w_w_id(seat);
            player->set_is_bot(seat == seats);
        }
    };
    const std::vector<std::vector<std::string>> packs = {{}, {"kvdm::AshgroveComponentPack"}};
    for (int players : {3, 4}) {
        auto options = kvdm::GameOptions::create(kvdm::gameFamilyId());
        options->nbrPlayers = players;
        // Three players give index 1, the game with a pack; four give index 0, the game without.
        for (const std::string& name : packs[players % 2])
            options->optionalComponentPacks.push_back(VRN::DynObjectClass::findByName(name));
        const std::vector<uint8_t> data = options->serialize();
        StatusReport report;
        report.set_game_id(100 + players);
        report.set_status(IN_PROGRESS);
        report.set_active_player(1);
        seated([&] { return report.add_players(); }, players);
        // This points into the report, as does the clock below, so filling it changes the report
        // itself. Everything must be set before the report is serialized.
        GameConfiguration* config = report.mutable_configuration();
        config->set_name("seed game");
        config->set_min_players(players);
        config->set_max_players(players);
        config->set_data(std::string(data.begin(), data.end()));
        StatusReport_PlayerClock* clock = report.add_clock();
        clock->set_player_id(1);
        clock->mutable_clock()->set_remaining(60000);
        const std::string name = "players" + std::to_string(players);
        put("state_answer", name, report.SerializeAsString());
        // A char plus a string puts that single byte in front of the message. The state_answer
        // seed above has the same bytes without it, since that target gets no selector.
        put("online_lists", "report-" + name, '\4' + report.SerializeAsString());
        put("online_lists", "config-" + name, '\5' + config->SerializeAsString());

        GameList list;
        GameDetails* game = list.add_games();
        game->set_game_id(report.game_id());
        seated([&] { return game->add_players(); }, players);
        *game->mutable_configuration() = *config;
        // The selector has to be a char here: as a string literal, "\0" would count as empty and
        // the byte would be lost.
        put("online_lists", "games-" + name, '\0' + list.SerializeAsString());

        LobbyPlayerListRequest lobby;
        LobbyPlayerListRequest::PlayerList people;
        for (int i = 1; i <= players; ++i) {
            SmallPlayer* player = people.add_players();
            player->set_w_w_w_id(i);
            player->set_name("lobby" + std::to_string(i));
        }
        // The list is serialized on its own and stored as a field's content, so a reader has to
        // parse twice: first the request, then the player list inside it.
        lobby.set_player_list(people.SerializeAsString());
        put("online_lists", "lobby-" + name, '\1' + lobby.SerializeAsString());

        ClocksStatusRequest clocks;
        clocks.set_game_id(report.game_id());
        *clocks.add_clock() = *clock;
        put("online_lists", "clocks-" + name, '\2' + clocks.SerializeAsString());

        InvitationDetails invitation;
        invitation.set_invited_by(1);
        InvitationDetails::Confirmation* answer = invitation.add_confirmation();
        answer->set_player_id(2);
        answer->set_accepted(true);
        put("online_lists", "invitation-" + name, '\3' + invitation.SerializeAsString());
    }
}

// ---------------------------------------------------------------- online packets

void packetSeeds()
{
    using namespace com::vornhale::async;
    // Puts the packet's length in front as four bytes, highest first. Each char keeps the low
    // eight bits of its shift, so a packet of 300 bytes gets 0, 0, 1, 44.
    auto frame = [](const std::string& packet) {
        const auto n = static_cast<uint32_t>(packet.size());
        std::string out{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return out + packet;
    };
    Packet auth;
    auth.set_id(1);
    auth.mutable_payload()->set_request_number(400);
    auto* request = auth.mutable_payload()->MutableExtension(AsyncAuthRequest::async_auth_request);
    request->set_name("ann");
    request->set_pass("secret");
    request->mutable_partner_token()->set_sessiontoken("ticket");
    Packet action;
    action.set_id(2);
    action.mutable_payload()->set_request_number(500);
    auto* required = action.mutable_payload()->MutableExtension(ActionRequiredRequest::action_required_request);
    required->set_game_id(3);
    required->add_players()->set_name("ann");
    const std::string authWire = auth.SerializeAsString();
    // The partial form skips protobuf's check that all required fields are set, so the message is
    // written with just the fields filled in above.
    const std::string actionWire = action.SerializePartialAsString();
    // The first byte picks the reading: 0 framed, 1 one packet, 2 one envelope.
    put("packet_dump", "framed", std::string(1, '\0') + frame(authWire) + frame(actionWire));
    put("packet_dump", "packet", std::string(1, '\1') + authWire);
    put("packet_dump", "envelope", std::string(1, '\2') + auth.payload().SerializeAsString());
}

// ---------------------------------------------------------------- player files

class SeedTable : public gx::PersistentLeaderboard {
public:
    // Adds nothing but the overrides; keeping the scores and writing the file are left to the base
    // class, whose output is what the seed needs.
    explicit SeedTable(const std::string& id) : PersistentLeaderboard(id) {}
    std::string getOnlineLeaderboardId() const override { return ""; }

protected:
    std::string getGameCode() const override { return "kv"; }
};

// Reads a file that one of the writers has just produced. A missing file reads as empty, so both
// cases throw here and no empty seed is stored.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        throw std::runtime_error("nothing written to " + path);
    return bytes;
}

void leaderboardSeeds()
{
    SeedTable table("seed");
    // Covers a repeated name, two equal scores and a name with a two-byte UTF-8 character. Only
    // the score of 120 is above 100 and gets a non-empty third argument.
    const std::pair<const char*, int> scores[] = {{"Ann", 120}, {"Bea", 95}, {"Ann", 95}, {"Cid \xc3\xa9", 3}};
    for (const auto& [name, score] : scores) {
        table.addHighscore(VRN::Highscore(name, score, score > 100 ? "ashgrove" : ""));
        // The file is read after every addition, giving one seed per table size. The name uses the
        // table's own count, so an addition that leaves the count unchanged would overwrite the
        // previous seed.
        put("leaderboard_file", "entries-" + std::to_string(table.getHighscoreCount()), readWhole(table.getFilePath()));
    }
}

// An achievement that is done from the start and whose identifier is chosen at run time. It
// declares no dynamic class of its own and answers with the one it inherits.
class SeedAchievement : public VRN::Achievement {
public:
    explicit SeedAchievement(std::string id) : _id(std::move(id)) { done = true; }
    std::string getIdentifier() const override { return _id; }
    const VRN::DynObjectClass& getDynClass() const override { return dynClass(); }

private:
    std::string _id;
};

// Keeps what the cache writes in memory.
class CapturingLoader : public VRN::StreamLoader {
public:
    // Reports that nothing is stored and never calls the reader, so the cache gets no earlier
    // content from here.
    bool load(const std::string&, const Reader&) override { return false; }
    bool save(const std::string&, const Writer& writer) override
    {
        std::ostringstream out;
        const bool ok = writer(out);
        // Replaces the previous save, so written holds only the latest one, even when the writer
        // reports failure.
        written = out.str();
        return ok;
    }
    std::string written;
};

void achievementsSeeds()
{
    // Declared before the cache, and so destroyed after it, because the cache saves through it.
    CapturingLoader loader;
    VRN::AchievementsCacheFile cache("achievements", loader);
    VRN::Achievement::List done;
    for (const char* id : {"first_win", "five_players", "all_regions"}) {
        done.push_back(std::make_shared<SeedAchievement>(id));
        // The whole list is passed each time, not just the new entry, so the three seeds hold one,
        // two and three achievements.
        cache.update(done);
        put("achievements_file", std::to_string(done.size()) + "-done", loader.written);
    }
}

void tokenSeeds(const fs::path& scratch)
{
    const std::string path = (scratch / "tokens").string();
    // One gate and one token file serve both rounds, so the second seed is taken from a file that
    // was already written once.
    auto gate = std::make_shared<VRN::OAuthGate>(std::make_shared<VRN::OAuthTokenFile>(path));
    const std::vector<VRN::OAuthToken::Scope> scopes[] = {{VRN::OAuthToken::Private},
                                                          {VRN::OAuthToken::Public, VRN::OAuthToken::Private}};
    int n = 0;
    for (const auto& kept : scopes) {
        gate->addToken(std::make_shared<VRN::OAuthToken>(kept, "access", VRN::OAuthToken::Bearer, 3600.0,
                                                         "refresh-" + std::to_string(n),
                                                         VRN::OAuthToken::currentTime()),
                       true);
        // The file is read before the next token is added. The counter rises only here, so the
        // token made with "refresh-0" goes with tokens-1 and "refresh-1" with tokens-2. The
        // token's time comes from the clock, so these seeds can differ between runs.
        put("token_file", "tokens-" + std::to_string(++n), readWhole(path));
    }
}

} // namespace

// Returns 2 for wrong usage, 1 when a seed cannot be made and 0 when all are written. The first
// failure stops the run, leaving the seeds written so far in place.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds FOLDER\n";
        return 2;
    }
    boost::log::core::get()->set_logging_enabled(false);
    // Must come before the environment variable is set and before any seed function, since both
    // build on this path.
    gRoot = argv[1];
    // The engine's writers must never touch the user's own save folder.
    setenv("XDG_DATA_HOME", (gRoot / ".scratch").c_str(), 1);
    try {
        fs::create_directories(gRoot);
        const fs::path scratch = gRoot / ".scratch";
        // gameSeeds and tokenSeeds write their intermediate files here and expect the folder to
        // exist.
        fs::create_directories(scratch);
        dnsSeeds();
        connectionSeeds();
        propertyListSeeds();
        userDefaultsSeeds();
        gameSeeds(scratch);
        packetSeeds();
        onlineSeeds();
        leaderboardSeeds();
        achievementsSeeds();
        tokenSeeds(scratch);
        // Reached only on success, so that the finished root holds just target folders; after a
        // failure the scratch files remain.
        fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::cerr << "fuzz_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
