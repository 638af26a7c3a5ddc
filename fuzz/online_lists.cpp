// The game server's lists and records as the online interfaces convert them
// on the IO thread: the first byte picks the message, the rest is its
// protocol bytes; what was built is then read back as the screens read it.
// A seat that does not fit its players is a std::out_of_range refusal.
#include "FuzzTarget.h"

#include "asyncclient/ValueTypes.h"

#include <boost/log/core.hpp>

#include <stdexcept>
#include <string>

namespace {

using namespace async;

void readBack(const GameDetails& game)
{
    (void)game.getName();
    (void)game.getPlayerIndex(1);
    (void)game.getConfigurationData();
    for (const auto& player : game.players)
        if (player)
            (void)(player->getName().size() + player->getPartnerDisplayName().size());
}

template <class Message>
bool parsed(Message& message, const std::string& bytes)
{
    return message.ParseFromString(bytes);
}

void decode(unsigned char kind, const std::string& bytes)
{
    switch (kind % 6) {
    case 0:
        for (const auto& game : GameDetails::parseList(bytes))
            readBack(*game);
        break;
    case 1: {
        cva::LobbyPlayerListRequest message;
        if (parsed(message, bytes))
            for (const SmallPlayer& player : SmallPlayer::parseList(message))
                (void)player.name.size();
        break;
    }
    case 2: {
        cva::ClocksStatusRequest message;
        if (parsed(message, bytes))
            for (const auto& clock : PlayerClock::createListFromMessage(message))
                if (clock)
                    (void)clock->getRemainingSeconds();
        break;
    }
    case 3: {
        cva::InvitationDetails message;
        if (parsed(message, bytes))
            (void)InvitationDetails::create(message);
        break;
    }
    case 4: {
        cva::StatusReport message;
        if (parsed(message, bytes))
            if (auto report = StatusReportWithState::create(message, 1))
                readBack(*report);
        break;
    }
    default: {
        cva::GameConfiguration message;
        if (parsed(message, bytes))
            (void)AsyncGameConfig::create(message);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool quiet = (boost::log::core::get()->set_logging_enabled(false), true);
    (void)quiet;
    if (size == 0)
        return 0;
    try {
        decode(data[0], std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const std::out_of_range&) {
        // a refused seat
    }
    return 0;
}
