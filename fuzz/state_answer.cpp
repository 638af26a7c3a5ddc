// The server's answer to a game's state request as it opens an online game:
// the status report decoded, then its options read, its local seat checked
// and the rules' game set up over its box, as the program does before the
// online engine takes the game. Every refusal is a std::exception.
#include "FuzzTarget.h"

#include "kvonline/mode/OnlineGamePreparation.h"

#include "asyncclient/ValueTypes.h"

#include "kvdm/DataModelLib.h"

#include "VRN/StringUtils.h"

#include <boost/log/core.hpp>

#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        boost::log::core::get()->set_logging_enabled(false);
        kvdm::KVDataModelLib::getInstance();
        return true;
    }();
    (void)ready;
    async::cva::StatusReport message;
    if (!message.ParseFromArray(data, static_cast<int>(size)))
        return 0;
    try {
        auto report = async::StatusReportWithState::create(message, 1);
        int seat = -1;
        if (report)
            (void)kvapp::setUpGameOfReport(*report, seat);
    } catch (const std::exception& e) {
        // Refused as the program refuses it; the words may reach the screen.
        const std::string words = e.what();
        if (VRN::StringUtils::validUtf8(words) != words)
            std::abort();
    }
    return 0;
}
