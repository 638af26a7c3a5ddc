// The base in-game controller: seat colours, avatars and the leave question.
#include "kvingame/core/InGameController.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/core/GameScreenParts.h"

#include "analytics/Tracker.h"
#include "groundfloor/MessageBoxController.h"
#include "kvapp/ApplicationBase.h"
#include "kvdm/Game.h"

#include "gx/GXStringPool.h"

#include <VRN/Logging.h>
#include <VRN/PlayerColor.h>

namespace kvapp {

namespace {

std::string text(const std::string& key) { return gx::GXStringPool::sharedInstance()->stdStringForKey(key, key); }

} // namespace

InGameController::InGameController(GameScreen* screen) : _screen(screen) { sharedSentinel(); }

InGameController::~InGameController() = default;

// Rotates the current colour set so that seat 0 gets the colour chosen in the settings and later
// seats take the ones after it. With six colours and index 4 chosen, seat 0 gets 4, seat 1 gets 5
// and seat 2 wraps to 0. Two seats share a colour only when there are more seats than colours.
VRN::PlayerColor* playerColorForSeat(int seatIndex)
{
    VRN::PlayerColors* set = VRN::PlayerColors::getInstance();
    // An empty set has to leave early, because the count is the divisor of the modulo further
    // down.
    if (!set || set->getCount() == 0)
        return const_cast<VRN::PlayerColor*>(VRN::PlayerColors::colorOrDefault(nullptr));
    VRN::PlayerColor* mine = nullptr;
    if (auto* settings = VRN::ApplicationBaseSettings::sharedSettings())
        mine = settings->getPlayerColor();
    // An index means something only within its own set, so a colour from another set, a negative
    // index or no choice counts as 0.
    const unsigned chosen = mine && mine->getSet() == set && mine->getIndex() >= 0 ? unsigned(mine->getIndex()) : 0u;
    const unsigned index = (unsigned(seatIndex) + chosen) % set->getCount();
    return const_cast<VRN::PlayerColor*>(VRN::PlayerColors::colorOrDefault(set->getColorAt(index)));
}

VRN::PlayerColor* InGameController::getPlayerColor(const kvdm::Player& player)
{
    return playerColorForSeat(player.seat());
}

int InGameController::getPlayerAvatarInfo(const kvdm::Player&)
{
    // Seat users are opaque records of the engine that made them; only the
    // online controller knows their type and reads an account id from them.
    return 0;
}

gx::GXObjectPtr<gx::extension::NodeController> InGameController::createInGameMenu()
{
    return gamescreenparts::createDefaultInGameMenu();
}

// The base class has no details: it calls back before returning, with an empty pointer, so
// callbacks must accept null.
void InGameController::requestGameDetails(std::function<void(std::shared_ptr<const async::GameDetails>)> callback)
{
    if (callback)
        callback({});
}

// Returns a borrowed pointer, null when there is no game or after detachFromScreen.
kvdm::Game* InGameController::getGame() const
{
    return _screen && _screen->getGame() ? _screen->getGame().get() : nullptr;
}

void InGameController::detachFromScreen(bool) { _screen = nullptr; }

// A non-zero reason leaves at once. A zero reason pauses the animations and asks the player first.
void InGameController::leaveGame(const std::error_code& reason)
{
    if (!_screen)
        return;
    Tracking::Tracker& tracker = Tracking::Tracker::getInstance();
    if (reason.value() != 0) {
        BOOST_LOG_TRIVIAL(warning) << "InGameController - leaving without asking after error: " << reason.message();
        tracker.events.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::network_error;
        // The screen gets a zero code even after an error; the reason itself goes only into the
        // log line above.
        _screen->leaveToScene(std::error_code(0, std::system_category()), true);
        return;
    }
    if (auto* queue = _screen->getAnimationQueue())
        queue->pause();
    auto box = gx::extension::MessageBoxController::createWithTwoButtons(text("LeaveGameMessageBox_Title"),
                                                                         text("LeaveGameMessageBox_Message"),
                                                                         text("MessageBox_Yes"), text("MessageBox_No"));
    // The box can outlive this controller, so its handler holds only a weak pointer and does
    // nothing once the lock fails.
    std::weak_ptr<const gx::GXSentinel<InGameController>> alive = sharedSentinel();
    box->showInNode(
        _screen,
        [alive](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice choice) {
            auto token = alive.lock();
            InGameController* self = token ? token->object : nullptr;
            // The screen is tested again because detachFromScreen may have run while the box was
            // open.
            if (!self || !self->_screen)
                return;
            if (choice == gx::extension::MessageBoxController::OK) {
                BOOST_LOG_TRIVIAL(info) << "InGameController - the player chose to leave the game";
                auto& t = Tracking::Tracker::getInstance();
                t.events.get<Tracking::Match::end_reason_field>() = Tracking::EndReason::quit;
                t.events.get<Tracking::Match::player_result_field>() = Tracking::PlayerResult::unset; // the value 3;
                self->_screen->leaveToScene(std::error_code(0, std::system_category()), true);
            } else if (auto* queue = self->_screen->getAnimationQueue()) {
                // Only staying undoes the pause made before the question; the leaving branch does
                // not resume the queue.
                queue->resume();
            }
        },
        false);
}

} // namespace kvapp
