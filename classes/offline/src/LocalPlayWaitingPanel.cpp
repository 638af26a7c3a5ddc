/*
 * Shows the seats of a local game while players gather, or while absent players are awaited in a
 * running game, and reports once how the wait ended. Loading creates the seat controllers and
 * binds them with the buttons; afterwards setPlayers and setPresence feed in who is seated and who
 * is connected, and _refresh and _showWhoIsAway turn that into visible state. Seats, players and
 * away flags are parallel lists joined by seat index, with a null player meaning a free seat. Both
 * buttons and the key handler end in _finish, which fades the panel out through hide before the
 * finish callback runs. A host can start the game and remove players, while a guest can only
 * cancel.
 */
#include "kvoffline/LocalPlayWaitingPanel.h"

#include "kvoffline/OfflineSupport.h"

#include "kvapp/ApplicationBase.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXSprite.h"
#include "groundfloor/GXLayout.h"
#include "gx/GXSpriteFrame.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/focus/FocusEngine.h"

#include <VRN/PlayerColor.h>
#include <VRN/StringUtils.h>
#include <vrnlocal/LocalService.h>

#include <algorithm>

namespace kvapp {
namespace {

using gx::extension::GXControl;

constexpr float kWaitingFadeSeconds = 0.25f;

} // namespace

// --- seat ---

gx::GXObjectPtr<LocalPlayWaitingPanel::AvatarController>
LocalPlayWaitingPanel::AvatarController::create(std::shared_ptr<gx::extension::AvatarProfile> profile)
{
    auto seat = gx::GXObjectPtr<AvatarController>::adopt(new AvatarController(std::move(profile)));
    seat->load("LocalPlayAvatarController", false);
    return seat;
}

LocalPlayWaitingPanel::AvatarController::~AvatarController()
{
    // The bound pointer owns one reference, which is given back here; it stays null if the layout
    // supplied no such node.
    if (presenceIndicator)
        presenceIndicator->release();
}

void LocalPlayWaitingPanel::AvatarController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    SetupAvatarController::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("presenceIndicator", &presenceIndicator);
}

void LocalPlayWaitingPanel::AvatarController::_didLoad()
{
    SetupAvatarController::_didLoad();
    // The light stays dark until setPresence reports on an occupied seat.
    if (presenceIndicator)
        presenceIndicator->setVisible(false);
}

// --- panel ---

LocalPlayWaitingPanel::LocalPlayWaitingPanel(bool host, const VRN::PlayerColor* color, FinishCallback finished)
    : _host(host), _color(color), _finished(std::move(finished))
{}

LocalPlayWaitingPanel::~LocalPlayWaitingPanel()
{
    if (startButton)
        startButton->release();
    if (cancelButton)
        cancelButton->release();
    if (awayLabel)
        awayLabel->release();
}

gx::GXObjectPtr<LocalPlayWaitingPanel> LocalPlayWaitingPanel::create(bool host, const VRN::PlayerColor* color,
                                                                     FinishCallback finished, gx::GXNode* parent)
{
    auto panel =
        gx::GXObjectPtr<LocalPlayWaitingPanel>::adopt(new LocalPlayWaitingPanel(host, color, std::move(finished)));
    panel->load("LocalPlayWaitingPanel", false);
    if (gx::GXNode* root = panel->getRootNode()) {
        if (parent)
            parent->addChild(root, 100);
        // Opacity has to be zero before the fade-in starts, or the panel would flash at full
        // strength first.
        if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(root))
            rgba->setOpacity(0);
        root->runAction(gx::GXFadeIn::create(kWaitingFadeSeconds));
        // Keys are taken only when the panel was actually put on screen; without a parent the
        // screen behind keeps them.
        if (parent)
            panel->_takeKeys();
    }
    return panel;
}

// Laid over its screen, the panel is a dialog to the keys: what lies behind
// it (a game's board and step buttons) takes none of them meanwhile.
void LocalPlayWaitingPanel::_takeKeys()
{
    _keys.open(getRootNode(), [this] { _finish(Cancel); });
    gx::extension::FocusEngine* engine = gx::extension::FocusEngine::getInstance();
    if (!engine || !engine->isFocusActive())
        return;
    auto* start = dynamic_cast<GXControl*>(startButton);
    // Right after loading no players are set, so _refresh has Start disabled and the focus lands
    // on Cancel. A guest has no Start at all, which the cast of a null pointer covers.
    engine->focusNode(start && start->isEnabled() ? startButton : cancelButton);
}

// Creates one seat per available player colour. Seat 0 gets the given colour, or the default if
// none was given, and each further seat gets the one following its predecessor's. Without a colour
// list there are no seats, and the loops elsewhere simply do nothing.
void LocalPlayWaitingPanel::_createSeats()
{
    VRN::PlayerColors* colors = VRN::PlayerColors::getInstance();
    const unsigned count = colors ? colors->getCount() : 0;
    _seats.clear();
    const VRN::PlayerColor* color = _color ? _color : VRN::PlayerColors::colorOrDefault(nullptr);
    for (unsigned i = 0; i < count && color; ++i) {
        _seats.push_back(AvatarController::create(gx::extension::AvatarProfile::create(0, color, true, "")));
        color = VRN::PlayerColor::getNextColorOrFirst(color, true);
    }
}

void LocalPlayWaitingPanel::_fillBindings(gx::extension::GXBBindings& bindings)
{
    // Seats must exist before their host slots can be bound below. The check keeps the existing
    // controllers, whose slots may already be bound, if bindings are filled again.
    if (_seats.empty())
        _createSeats();
    auto* members = bindings.getMemberVariableAssigner();
    for (std::size_t i = 0; i < _seats.size(); ++i)
        members->addIndexedMember("avatarControllerHost", static_cast<int>(i + 1), _seats[i]->hostSlot());
    members->addMember("startButton", &startButton);
    members->addMember("cancelButton", &cancelButton);
    members->addMember("awayLabel", &awayLabel);
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onStartClicked", gxcontrol_selector(LocalPlayWaitingPanel::_onStartClicked));
    selectors->addSelector("_onCancelClicked", gxcontrol_selector(LocalPlayWaitingPanel::_onCancelClicked));
}

void LocalPlayWaitingPanel::_didLoad()
{
    // A guest cannot start the game, so Start goes. Its parent has to be read first, as it is gone
    // after the removal. In a parent 300 wide, Cancel moves to x = 150 and keeps its height.
    if (!_host && startButton) {
        // Cancel alone takes the middle of the panel (kept by the panel's layout passes too).
        if (auto* panel = dynamic_cast<gx::GXLayout*>(startButton->getParent()); panel && cancelButton) {
            const gx::GXPoint middle(panel->getContentSize().width / 2, cancelButton->getPositionY());
            panel->setChildRelativePosition(cancelButton, middle, 0, false);
            cancelButton->setPosition(middle);
        }
        startButton->removeFromParentAndCleanup(true);
        startButton->release();
        // Null tells the destructor not to release again and makes the later casts of startButton
        // skip it.
        startButton = nullptr;
    }
    for (auto& seat : _seats) {
        // Only the host listens to its seats, so avatarControllerStateChanged, and with it the
        // removal of players, is wired up for the host alone.
        seat->setup(_host ? this : nullptr, "", false);
        seat->setNameEditable(false);
    }
    _refresh(true);
}

void LocalPlayWaitingPanel::setPlayers(const Players& players, bool showEmptySeats)
{
    // Passing the panel's own list just refreshes the display; assigning a vector from its own
    // range is not allowed. With 6 seats, a list of 8 keeps its first 6 entries.
    if (&players != &_players) {
        // One entry per seat: a longer list from a peer is cut to the seats.
        const std::size_t kept = std::min(players.size(), _seats.size());
        _players.assign(players.begin(), players.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    _refresh(showEmptySeats);
}

void LocalPlayWaitingPanel::_refresh(bool showEmptySeats)
{
    // One past the last occupied seat. For players A, none, B on four seats it ends as 3: seat 1
    // stays visible as a disabled gap whatever showEmptySeats says, and only seat 3 is left to the
    // second loop.
    std::size_t last = 0;
    std::string seated;
    for (std::size_t i = 0; i < _players.size() && i < _seats.size(); ++i) {
        AvatarController& seat = *_seats[i];
        // An earlier call with showEmptySeats false may have hidden this seat.
        if (seat.getRootNode())
            seat.getRootNode()->setVisible(true);
        seat.setState(Disabled);
        if (!_players[i])
            continue;
        seat.setState(Human);
        seat.setDisplayedName(_players[i]->getName());
        // Seat 0 can't be removed, not even by the host.
        seat.setStateButtonEnabled(_host && i != 0);
        seated += (seated.empty() ? "" : ", ") + _players[i]->getName();
        last = i + 1;
    }
    // Who sits where, once per change: what a player reports seeing.
    if (seated != _seatedNames)
        logInfo(textOf() << "LocalPlayWaitingPanel: seated " << seated);
    _seatedNames = seated;
    if (auto* start = dynamic_cast<GXControl*>(startButton))
        start->setEnabled(last > 1 && !_finishing);
    for (std::size_t i = last; i < _seats.size(); ++i) {
        AvatarController& seat = *_seats[i];
        if (showEmptySeats) {
            seat.setState(Disabled);
            seat.setStateButtonEnabled(false);
        }
        if (seat.getRootNode())
            seat.getRootNode()->setVisible(showEmptySeats);
    }
}

// A free seat has no one to wait for, and this machine's own player is here.
void LocalPlayWaitingPanel::setPresence(unsigned int seat, bool connected)
{
    if (seat >= _seats.size())
        return;
    const auto& player = seat < _players.size() ? _players[seat] : nullptr;
    if (player && player->isLocal())
        connected = true;
    // Grows the list on first use; flags already stored stay with their seat index.
    _away.resize(_seats.size(), false);
    _away[seat] = player && !connected;
    if (auto* light = dynamic_cast<gx::GXSprite*>(_seats[seat]->getPresenceIndicator())) {
        // If the frame can't be found, the light keeps its previous picture.
        if (gx::GXSpriteFrame* frame = gx::GXSpriteFrame::spriteFrameWithName(connected ? "presence-indicator-on.png"
                                                                                        : "presence-indicator-off.png"))
            light->setDisplayFrame(frame);
        light->setVisible(player != nullptr);
    }
    _showWhoIsAway();
}

void LocalPlayWaitingPanel::setAllPresences(bool connected)
{
    // Even with false, local players stay connected and free seats are not counted as away,
    // because setPresence decides for each seat.
    for (unsigned i = 0; i < _seats.size(); ++i)
        setPresence(i, connected);
}

std::string LocalPlayWaitingPanel::awayNames() const
{
    std::string names;
    // Checks the player again, since a seat may have been vacated after its flag was set. With
    // flags no, yes, yes and players A, B, none the result is "B".
    for (std::size_t i = 0; i < _away.size() && i < _players.size(); ++i)
        if (_away[i] && _players[i])
            names += (names.empty() ? "" : ", ") + _players[i]->getName();
    return names;
}

void LocalPlayWaitingPanel::_showWhoIsAway()
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(awayLabel);
    if (!label)
        return;
    const std::string names = awayNames();
    std::string text;
    if (!names.empty() && _inGame)
        text = VRN::StringUtils::format(localized("LocalPlayWaitingPanel_Left").c_str(), names);
    else if (!names.empty())
        text = localized("LocalPlayWaitingPanel_Away") + " " + names;
    // Logs only a changed, non-empty text, so repeated presence reports stay quiet. An empty text
    // still reaches the label below and clears it.
    if (text != _awayText && !text.empty())
        logInfo(textOf() << "LocalPlayWaitingPanel: " << text);
    _awayText = text;
    label->setString(text.c_str());
}

// Switches the wording to that of a running game; nothing here switches it back. The button gets a
// new title but still finishes with Cancel.
void LocalPlayWaitingPanel::setInGame()
{
    _inGame = true;
    if (auto* button = dynamic_cast<gx::extension::GXControlButton*>(cancelButton))
        button->setTitleForAllStates(localized("LocalPlayWaitingPanel_Leave"));
    _showWhoIsAway();
}

void LocalPlayWaitingPanel::avatarControllerStateChanged(SetupAvatarController* controller, int state)
{
    unsigned index = 0;
    while (index < _seats.size() && _seats[index].get() != controller)
        ++index;
    if (index >= _seats.size())
        return;
    controller->setStateButtonEnabled(index != 0 && state == Human);
    if (state != Disabled || !seatRemovalCallback)
        return;
    // Taking a shared pointer of its own keeps the player alive if the callback replaces the list
    // through setPlayers. It is null when the seat was already free.
    std::shared_ptr<const VRN::LocalGamePlayer> player = index < _players.size() ? _players[index] : nullptr;
    seatRemovalCallback(this, player, index);
}

// Fades the panel out, removes it from its parent and then calls back. If it isn't on screen, the
// callback runs at once, before hide returns, so callers must have their state settled beforehand.
void LocalPlayWaitingPanel::hide(std::function<void(LocalPlayWaitingPanel*)> callback)
{
    _keys.closed();
    gx::GXNode* root = getRootNode();
    // Keeps the panel alive through the callback and the fade. It is taken before stopAllActions,
    // because a sequence dropped there may hold the last other reference.
    gx::GXObjectPtr<LocalPlayWaitingPanel> self(this);
    if (!root || !root->getParent()) {
        if (callback)
            callback(this);
        return;
    }
    // Ends a fade-in still running, which would otherwise work against the fade-out, and drops the
    // callback of an earlier hide.
    root->stopAllActions();
    gx::GXObjectPtr<gx::GXNode> keptRoot(root);
    root->runAction(gx::GXSequence::createWithTwoActions(gx::GXFadeOut::create(kWaitingFadeSeconds),
                                                         gx::GXCallLambda::create([self, keptRoot, callback] {
                                                             keptRoot->removeFromParentAndCleanup(true);
                                                             if (callback)
                                                                 callback(self.get());
                                                         })));
}

void LocalPlayWaitingPanel::_finish(EFinishState state)
{
    // One finish per panel: clicks during the fade-out are ignored.
    if (_finishing)
        return;
    // Set before hide, which may run the callback immediately.
    _finishing = true;
    if (auto* start = dynamic_cast<GXControl*>(startButton))
        start->setEnabled(false);
    hide([state](LocalPlayWaitingPanel* panel) {
        // Moved out before the call, so the callback runs at most once even if it calls back into
        // the panel. The explicit null is needed because a moved-from std::function has no
        // guaranteed state.
        FinishCallback finished = std::move(panel->_finished);
        panel->_finished = nullptr;
        if (finished)
            finished(panel, state);
    });
}

// Dismisses the panel without reporting a result. If a fade-out from _finish is already running,
// it is replaced by a new one and its finish callback never runs.
void LocalPlayWaitingPanel::close()
{
    _finishing = true;
    _finished = nullptr;
    hide();
}

void LocalPlayWaitingPanel::_onStartClicked(gx::GXObject*, unsigned int) { _finish(Start); }

void LocalPlayWaitingPanel::_onCancelClicked(gx::GXObject*, unsigned int) { _finish(Cancel); }

void installLocalWaitingRoom()
{
    LocalWaitingRoom::setFactory([](gx::GXNode* parent, std::function<void()> finished) {
        auto* settings = VRN::ApplicationBaseSettings::sharedSettings();
        auto panel = LocalPlayWaitingPanel::create(
            false, settings ? settings->getPlayerColor() : nullptr,
            [finished](LocalPlayWaitingPanel*, LocalPlayWaitingPanel::EFinishState) {
                if (finished)
                    finished();
            },
            parent);
        panel->setInGame();
        return gx::GXObjectPtr<gx::GXObject>(panel.get());
    });
}

} // namespace kvapp
