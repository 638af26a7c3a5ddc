/*
 * Turns a message envelope into readable text by switching on its request number and printing
 * fields of the matching extension. Payloads whose format belongs to the game go through optional
 * hooks; without a hook only their size is printed. The smaller print methods return text that
 * operator() embeds, and printConfiguration also serves the game list and the status reports.
 * Request numbers without a case fall back to protobuf's own text format.
 */
#include "asyncclient/Printer.h"

#include <async.pb.h>

#include <google/protobuf/text_format.h>

#include <sstream>

namespace async {
namespace cva = com::vornhale::async;

namespace {

// The hooks for game data and configuration data take a byte vector, while protobuf keeps bytes in
// a std::string, so the content is copied. Zero bytes are kept.
std::vector<unsigned char> asBytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// Uses the hook's own text when a hook is set and the bare size otherwise, so a three-byte value
// without a hook prints as data=(3 opaque bytes). The value type is a template parameter because
// some hooks take a byte vector and others the string itself.
template <typename Hook, typename Value>
std::string opaque(const char* label, const Hook& hook, const Value& value, std::size_t size)
{
    if (hook)
        return std::string(label) + "=" + hook(value);
    return std::string(label) + "=(" + std::to_string(size) + " opaque bytes)";
}

// Puts a comma after each id, the last one too: 4 and 7 give "4,7,", and an empty list gives an
// empty string.
template <typename List>
std::string ids(const List& list)
{
    std::string text;
    for (auto id : list)
        text += std::to_string(id) + ",";
    return text;
}

// Status values count from 1, so 1 maps to names[0] and 9 to names[8]. The table must stay in the
// order of the status numbers, and a new status needs both a name here and a higher upper bound.
// Values outside the range get the fallback text.
const char* statusName(int status)
{
    static const char* names[] = {"IN_PROGRESS",
                                  "OVER",
                                  "NOT_STARTED",
                                  "ABORTED",
                                  "OUTCOME",
                                  "PLAYER_TIMEOUT",
                                  "ABORTING",
                                  "WAITING_INVITATION",
                                  "FIRST_USER_DATA_ROUND"};
    return status >= 1 && status <= 9 ? names[status - 1] : "status unknow";
}

// The request number doubles as the field number of the extension that carries the body, so the
// descriptor lookup finds the name without a table of its own. A number with no known extension
// gives an empty name.
std::string extensionName(const com::vornhale::mm::Message& envelope)
{
    const auto* field = envelope.GetReflection()->FindKnownExtensionByNumber(envelope.request_number());
    return field ? field->name() : std::string();
}

} // namespace

std::string Printer::printConfiguration(const cva::GameConfiguration& c) const
{
    std::ostringstream out;
    out << "{name=" << c.name() << ",private=" << c.private_() << ",first_player=" << c.first_player()
        << ",lurkable=" << c.lurkable() << ",observable_by=" << c.observable_by() << ",game_mode=";
    // The mode is printed only when the field is set. Without this test the getter's default would
    // look like a mode someone chose.
    if (c.has_game_mode())
        out << (c.game_mode() == 1 ? "SYNCHRONOUS" : c.game_mode() == 2 ? "ASYNCHRONOUS" : "Illegal mode Value");
    out << "}";
    return out.str();
}

std::string Printer::printGameList(const cva::GameList& list) const
{
    std::string text = "[\n";
    for (const auto& game : list.games()) {
        text += "game_id=" + std::to_string(game.game_id()) + ",players=[\n";
        for (const auto& player : game.players())
            text += player.name() + "\n";
        text += "],configuration=" + printConfiguration(game.configuration());
        // printConfiguration leaves out the configuration's data bytes, so they are added here,
        // through the hook.
        const std::string& data = game.configuration().data();
        text += "," + opaque("configuration.data", configurationDataHook, asBytes(data), data.size());
    }
    return text + "]";
}

std::string Printer::printMulticastData(const cva::MulticastDataRequest& r) const
{
    std::string text =
        "game_id=" + std::to_string(r.game_id()) + " data size=" + std::to_string(r.data().size()) + "recipient_ids=[";
    for (auto id : r.recipient_ids())
        text += std::to_string(id) + " ";
    return text + "]," + opaque("data", dataHook, asBytes(r.data()), r.data().size());
}

std::string Printer::printStatusReports(const google::protobuf::RepeatedPtrField<cva::StatusReport>& reports) const
{
    std::string text = "[\n";
    for (const auto& r : reports) {
        text += "game_id=" + std::to_string(r.game_id()) + ",status=" + statusName(r.status());
        // An unset field, a field set to nothing and real content are told apart. The state hook
        // runs here only for the last of these, so it gets no empty state from a status report.
        if (!r.has_data())
            text += ", data=NONE";
        else if (r.data().empty())
            text += ", data=EMPTY";
        else
            text += "," + opaque("data", stateHook, r.data(), r.data().size());
        text += ",turn_id=" + std::to_string(r.turn_id()) + ",next_player_ids=[" + ids(r.next_player_ids()) + "]";
        text += ",turn_index=" + std::to_string(r.turn_index()) + ",forfeiters=[" + ids(r.forfeiters()) + "]" +
                ",timed_out_players=[" + ids(r.timed_out_players()) + "]";
        text += ",configuration=" + printConfiguration(r.configuration()) + "," +
                opaque("configuration.data", configurationDataHook, asBytes(r.configuration().data()),
                       r.configuration().data().size());
        text += ",active_player=" + std::to_string(r.active_player()) + ",left_players=[" + ids(r.left_players()) + "]";
        text += ",user_data=[";
        // Same hook-or-size rule as opaque(), written out because these entries are introduced by
        // a player id and not by a label.
        for (const auto& entry : r.user_data())
            text += "(" + std::to_string(entry.player_id()) + " with " +
                    (userDataHook ? userDataHook(entry.data()) + " ,"
                                  : std::to_string(entry.data().size()) + " opaque bytes) ,");
        text += "],player_user_data_updated=[" + ids(r.player_user_data_updated()) + "]," +
                opaque("summary", summaryHook, r.summary_data(), r.summary_data().size()) + "\n";
    }
    return text + "]";
}

// Each case fills body, which is then wrapped in the extension's name and braces. A case must read
// the extension that belongs to its number: GetExtension on an absent message extension returns a
// default instance, so a mismatch would print zeros and blanks instead of failing.
std::string Printer::operator()(const com::vornhale::mm::Message& envelope) const
{
    std::ostringstream body;
    switch (envelope.request_number()) {
    case 404: {
        const auto& m = envelope.GetExtension(cva::GameCreatedRequest::game_created_request);
        // Presence is tested because the getter returns a default for an unset id, which would
        // read like a real player.
        body << "local_player_id=" << (m.has_local_player_id() ? std::to_string(m.local_player_id()) : "UNSET")
             << " , game_id=" << m.details().game_id() << " , players=[\n";
        for (const auto& player : m.details().players())
            body << player.name() << "\n";
        body << "]\n";
        break;
    }
    case 500: {
        const auto& m = envelope.GetExtension(cva::ActionRequiredRequest::action_required_request);
        body << "next_player_ids=[" << ids(m.next_player_ids()) << "] , game_id=" << m.game_id()
             << " , nbr players=" << m.players_size();
        body << (stateHook ? ",state=" + stateHook(m.state())
                           : ",state=(" + std::to_string(m.state().size()) + " opaque bytes)");
        break;
    }
    case 501: {
        const auto& m = envelope.GetExtension(cva::CommitActionRequest::commit_action_request);
        body << "game_id=" << m.game_id() << ",player_id=" << m.player_id() << ",next_player_ids=["
             << ids(m.next_player_ids()) << "],"
             << opaque("next_state", stateHook, m.next_state(), m.next_state().size()) << ","
             << opaque("summary", summaryHook, m.next_summary_data(), m.next_summary_data().size());
        break;
    }
    case 502:
        body << printMulticastData(envelope.GetExtension(cva::MulticastDataRequest::multicast_data_request));
        break;
    case 503: {
        const auto& m = envelope.GetExtension(cva::ClientDataRequest::client_data_request);
        body << "game_id=" << m.game_id() << " data size=" << m.data().size() << " sender_id=" << m.sender().id() << ","
             << opaque("data", dataHook, asBytes(m.data()), m.data().size());
        break;
    }
    case 512:
        body << printStatusReports(
            envelope.GetExtension(cva::GameStatusReportRequest::game_status_report_request).reports());
        break;
    // Only the number of buddies is printed, not who they are.
    case 516:
        body << envelope.GetExtension(cva::AsyncBuddyListContentRequest::async_buddy_list_content_request)
                    .buddies()
                    .buddy_size()
             << " buddies\n";
        break;
    case 604: {
        // player_list is a serialized message inside a bytes field, so it needs a second parse.
        // The partial form accepts missing required fields, which is enough for a printout.
        cva::LobbyPlayerListRequest::PlayerList list;
        list.ParsePartialFromString(
            envelope.GetExtension(cva::LobbyPlayerListRequest::lobby_player_list_request).player_list());
        for (const auto& player : list.players())
            body << player.name() << "\n";
        break;
    }
    case 608: {
        const auto& game = envelope.GetExtension(cva::LobbyGameCreatedRequest::lobby_game_created_request).game();
        body << "game_id=" << game.game_id() << " , name=" << game.configuration().name()
             << " , nbr players=" << game.players_size();
        break;
    }
    case 609: {
        cva::GameList list;
        list.ParsePartialFromString(
            envelope.GetExtension(cva::LobbyGameListRequest::lobby_game_list_request).game_list());
        for (const auto& game : list.games())
            body << game.configuration().name() << " #" << std::hex << game.game_id()
                 << "  nbr players: " << game.players_size() << "\n";
        break;
    }
    case 611: {
        const auto& m = envelope.GetExtension(cva::LobbyNewPlayerRequest::lobby_new_player_request);
        body << "joining_player=" << m.joining_player() << " , game_id=" << m.game().game_id()
             << " , nbr players=" << m.game().players_size();
        break;
    }
    case 622: {
        // Nested bytes again, as in 604 and 609, but here each game is printed with its players
        // and configuration, where 609 gives one short line per game.
        cva::GameList list;
        list.ParsePartialFromString(
            envelope.GetExtension(cva::ObservableGameListRequest::observable_game_list_request).game_list());
        body << printGameList(list);
        break;
    }
    default: {
        // Returns at once, without the name and braces that the cases above get, because the text
        // format already prints the whole envelope.
        std::string text;
        google::protobuf::TextFormat::PrintToString(envelope, &text);
        return text;
    }
    }
    return extensionName(envelope) + " {\n" + body.str() + "}\n";
}

} // namespace async
