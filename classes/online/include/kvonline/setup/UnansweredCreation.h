#pragma once
// How a lobby screen tells of a game it asked the server to create whose
// answer never came: the server may well have made it, so nothing said
// here claims it was not. A creation cut off with its connection shows
// nothing of its own (the screen tells of the server it lost, in its one
// box); one that timed out says in a box that the server did not answer,
// and that box goes when the screen's own box about the server comes: one
// failure, one box.
//
// Contract:
// - tell(error): true when the error is a cut-off connection (async errors
//   1 and 3) or a time-out (4), once told; false for any other error, which
//   the caller tells as it tells refusals.
// - drop(): closes the time-out's box while it waits for its OK.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include <system_error>

namespace kvapp {

class UnansweredCreation {
public:
    bool tell(const std::error_code& error);
    void drop();

private:
    gx::GXEnableSentinel<gx::extension::NodeController>::WeakSentinel _box;
};

} // namespace kvapp
