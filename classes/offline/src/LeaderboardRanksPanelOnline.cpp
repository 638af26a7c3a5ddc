/*
 * Shows rankings fetched from the web service page by page, with a banner for the signed-in
 * player. The shared panel keeps the page offset, the player's id and rank, and one pending
 * request each for the list and the own entry; the worldwide and rating panels build those
 * requests. create loads the layout, asks for a page, then starts a silent sign-in whose answer
 * fills the banner and loads page and own entry again. Later answers reach the panel through a
 * sentinel and are dropped if the panel is gone or another request has taken their place.
 */
#include "kvoffline/LeaderboardRanksPanelOnline.h"

#include "kvoffline/OfflineSupport.h"
#include "kvoffline/OnlineLeaderboardCell.h"

#include "kvapp/ApplicationBase.h"
#include "kvapp/KV2PersistentLeaderboard.h"

#include "onlineui/players/PlayerIndicators.h"

#include "groundfloor/GXRadioButtonGroup.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gxext/controls/GXControlButton.h"
#include "groundfloor/FrameworkConstants.h"

#include <VRN/NotificationCenter.h>
#include <webservices/Authentication.h>
#include <webservices/LeaderboardEndpoints.h>

namespace kvapp {

using gx::extension::GXControl;
using gx::extension::GXControlButton;
using gx::extension::GXControlEvent;
using gx::extension::GXRadioButtonGroup;
using gx::extension::GXTableView;

namespace {

constexpr float kBannerScaleDuration = 0.05f;

void setLabel(gx::GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

std::string labelText(gx::GXNode* node)
{
    auto* label = dynamic_cast<gx::GXLabelProtocol*>(node);
    return label && label->getString() ? label->getString() : std::string();
}

void setRanksShown(gx::GXNode* node, bool shown)
{
    if (node)
        node->setVisible(shown);
}

std::string gameCode()
{
    VRN::ApplicationBase* application = VRN::ApplicationBase::sharedApplication();
    return application ? application->getGameCode() : std::string("KV");
}

// Gives the caller a reference of its own, which the panel's destructor releases for both banner
// frames. The result is null when no such picture is found.
gx::GXSpriteFrame* retainedFrame(const char* name)
{
    gx::GXSpriteFrame* frame = gx::GXSpriteFrame::spriteFrameWithName(name);
    if (frame)
        frame->retain();
    return frame;
}

// Banner press feedback: the parent grows while the finger is on the button.
class BannerPress : public gx::GXObject {
public:
    void grow(gx::GXObject* sender, unsigned int) { scale(sender, 1.1f); }
    void shrink(gx::GXObject* sender, unsigned int) { scale(sender, 1.0f); }

private:
    // The sender is the button, but its parent is scaled so that the whole banner moves with it. A
    // button without a parent is ignored.
    static void scale(gx::GXObject* sender, float to)
    {
        auto* node = dynamic_cast<gx::GXNode*>(sender);
        gx::GXNode* parent = node ? node->getParent() : nullptr;
        if (!parent)
            return;
        parent->stopAllActions();
        parent->runAction(gx::GXScaleTo::create(kBannerScaleDuration, to));
    }
};

// One object is shared by the panels' banners, which works because it keeps no state. It is made
// on first use and never deleted, so it is still there for a button that has it as a target.
BannerPress& bannerPress()
{
    static BannerPress* press = new BannerPress();
    return *press;
}

} // namespace

// ---------------------------------------------------------------- shared online panel

LeaderboardRanksPanelOnline::LeaderboardRanksPanelOnline(int32_t mode)
    : LeaderboardRanksPanel(mode), _profiles(gx::extension::OnlineProfileManager::create())
{
    _profiles->setGameCode(gameCode());
}

LeaderboardRanksPanelOnline::~LeaderboardRanksPanelOnline()
{
    // The observer and the open requests are dropped before the members are released, so that no
    // further notice or answer is awaited by a panel being torn down.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    _cancelRequests();
    if (_avatarRequest.isValid())
        gx::extension::AvatarManager::cancelSharedRequest(_avatarRequest);
    if (_profileRequest.second != 0)
        _profiles->cancelRequest(_profileRequest);
    for (gx::GXNode* node : {filterGroup, previousButton, nextButton, onlinePlayerSupport, bannerButton, avatar,
                             playerNameLabel, playerScoreLabel, playerRankLabel})
        if (node)
            node->release();
    for (gx::GXSpriteFrame* frame : {_firstBannerFrame, _playerBannerFrame})
        if (frame)
            frame->release();
}

// Resetting the pointers also makes a late answer fail its comparison with the stored request, so
// one that arrives despite the cancel changes nothing.
void LeaderboardRanksPanelOnline::_cancelRequests()
{
    for (auto* request : {&_listRequest, &_ownRequest}) {
        if (*request)
            (*request)->cancel();
        request->reset();
    }
}

void LeaderboardRanksPanelOnline::_fillBindings(gx::extension::GXBBindings& bindings)
{
    LeaderboardRanksPanel::_fillBindings(bindings);
    auto* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_goPrevious", gxcontrol_selector(LeaderboardRanksPanelOnline::_goPrevious));
    selectors->addSelector("_goNext", gxcontrol_selector(LeaderboardRanksPanelOnline::_goNext));
    selectors->addSelector("_showMeInRanks", gxcontrol_selector(LeaderboardRanksPanelOnline::_showMeInRanks));
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("onlinePlayerSupport", &onlinePlayerSupport);
    members->addMember("bannerButton", &bannerButton);
    members->addMember("avatar", &avatar);
    members->addMember("playerNameLabel", &playerNameLabel);
    members->addMember("playerScoreLabel", &playerScoreLabel);
    members->addMember("playerRankLabel", &playerRankLabel);
    members->addMember("filterGroup", &filterGroup);
    members->addMember("previousButton", &previousButton);
    members->addMember("nextButton", &nextButton);
    // The indicator's nodes are part of this same layout: it is prepared with the panel's bindings
    // here and completed in _didLoad, once the layout has been read.
    gx::extension::KarmaIndicatorController::create(_karma);
    _karma->prepareEmbeddedLoading(bindings);
}

void LeaderboardRanksPanelOnline::_didLoad()
{
    LeaderboardRanksPanel::_didLoad();
    // Replaces the size measured by the base class, as online rows use a different cell. The
    // virtual call reaches the derived panel because loading starts after construction.
    // rowsPerPage depends on this size.
    if (gx::GXNode* cell = _makeCell())
        _cellSize = cell->getContentSize();
    _showFrame(gameModeIcon,
               gx::GXSpriteFrame::spriteFrameWithName(("LeaderB-button" + _titleModeName() + "-online.png").c_str()));
    if (auto* group = getFilterGroup()) {
        auto sentinel = sharedSentinel();
        group->setButtonClickedHandler([sentinel](GXRadioButtonGroup*, GXControl*, bool changed) {
            auto* self = static_cast<LeaderboardRanksPanelOnline*>(sentinel->object);
            // Tapping the filter that is already chosen would only repeat both requests.
            if (!self || !changed)
                return;
            // Another filter is another ranking, so the old page position has no meaning there.
            self->_pageOffset = 0;
            self->loadLeaderboard(self->_playerCount);
            self->loadOwnEntry();
        });
    }
    setRanksShown(onlinePlayerSupport, false);
    setRanksShown(playerRankLabel, false);
    _firstBannerFrame = retainedFrame("LeaderB-bannerBannerFirst.png");
    _playerBannerFrame = retainedFrame("LeaderB-playerBanner.png");
    if (auto* button = getBannerButton()) {
        button->addTarget(this, gxcontrol_selector(LeaderboardRanksPanelOnline::_showMeInRanks),
                          GXControlEvent::TouchUpInside);
        button->addTarget(&bannerPress(), gxcontrol_selector(BannerPress::grow),
                          GXControlEvent::TouchDown | GXControlEvent::TouchDragEnter);
        button->addTarget(&bannerPress(), gxcontrol_selector(BannerPress::shrink),
                          GXControlEvent::TouchDragExit | GXControlEvent::TouchUpInside |
                              GXControlEvent::TouchUpOutside);
    }
    _karma->completeEmbeddedLoading();
    // If the indicator did not load, it is dropped here, and the null pointer then tells
    // _setupBanner to skip the profile request.
    if (!_karma->isLoaded()) {
        _karma->release();
        _karma = nullptr;
    }
    auto sentinel = sharedSentinel();
    VRN::NotificationCenter::getInstance().addObserver(
        this, gx::extension::constants::ApplicationDidLoseOnlineAuthorization,
        [sentinel](void*, const VRN::Notification&) {
            if (auto* self = static_cast<LeaderboardRanksPanelOnline*>(sentinel->object))
                self->_signedOut();
        });
}

void LeaderboardRanksPanelOnline::_signedOut()
{
    // This must come before _userId is cleared: with an id of 0 it returns at once and would leave
    // the old rank and its request in place.
    _resetOwnEntry();
    _userId = 0;
    if (_avatarRequest.isValid())
        gx::extension::AvatarManager::cancelSharedRequest(_avatarRequest);
    if (_profileRequest.second != 0)
        _profiles->cancelRequest(_profileRequest);
    _profileRequest = {0, 0};
    setLabel(playerNameLabel, std::string());
    setRanksShown(onlinePlayerSupport, false);
    // Her own row is no longer marked as hers.
    if (GXTableView* table = getTableView())
        table->reloadData();
}

GXRadioButtonGroup* LeaderboardRanksPanelOnline::getFilterGroup() const
{
    return dynamic_cast<GXRadioButtonGroup*>(filterGroup);
}

GXControlButton* LeaderboardRanksPanelOnline::getBannerButton() const
{
    return dynamic_cast<GXControlButton*>(bannerButton);
}

int32_t LeaderboardRanksPanelOnline::_filterTag() const
{
    GXRadioButtonGroup* group = getFilterGroup();
    GXControl* selected = group ? group->getSelectedButton() : nullptr;
    // Without a filter group or a chosen button the result is 0, which callers cannot tell from a
    // button tagged 0.
    return selected ? selected->getTag() : 0;
}

// Counts the whole rows that fit: a view 400 high with cells of 60 gives 6. It never returns 0,
// because the value serves as page size, as paging step and as the divisor in _showMeInRanks.
unsigned int LeaderboardRanksPanelOnline::rowsPerPage() const
{
    GXTableView* table = getTableView();
    if (!table || _cellSize.height <= 0)
        return 1;
    const auto rows = static_cast<unsigned int>(table->getViewSize().height / _cellSize.height);
    return rows > 0 ? rows : 1;
}

void LeaderboardRanksPanelOnline::_postSetup()
{
    // The callback holds a strong pointer, so the panel lives at least until the sign-in has
    // answered and needs no null check there. The page is loaded with or without a session.
    // _setupBanner has to run before loadOwnEntry, which does nothing until a user id is stored.
    gx::GXObjectPtr<LeaderboardRanksPanelOnline> self(this);
    // Silent: the rankings never open the sign-in panels by themselves.
    authentication::AuthenticationManager::authenticate(true, "LeaderboardRanksPanelOnline::_postSetup",
                                                        [self](std::shared_ptr<authentication::OnlineSession> session) {
                                                            self->_setupBanner(session);
                                                            self->_pageOffset = 0;
                                                            self->loadLeaderboard(self->_playerCount);
                                                            self->loadOwnEntry();
                                                        });
}

void LeaderboardRanksPanelOnline::_setupBanner(const std::shared_ptr<authentication::OnlineSession>& session)
{
    if (!session || !session->isAuthenticated()) {
        setRanksShown(onlinePlayerSupport, false);
        return;
    }
    setRanksShown(onlinePlayerSupport, true);
    setLabel(playerNameLabel, session->getLocalPlayerName());
    // Hidden until the picture arrives, so that an earlier image is not taken for this player's.
    setRanksShown(avatar, false);
    _userId = session->getLocalPlayerId();
    if (_avatarRequest.isValid())
        gx::extension::AvatarManager::cancelSharedRequest(_avatarRequest);
    if (gx::extension::AvatarManager::getInstance()) {
        auto sentinel = sharedSentinel();
        _avatarRequest = gx::extension::AvatarProfile::create(_userId, nullptr, true, std::string())
                             ->requestAvatar(
                                 [sentinel](std::shared_ptr<const gx::extension::AvatarProfile>,
                                            gx::GXSpriteFrame* frame, const std::string&) {
                                     auto* self = static_cast<LeaderboardRanksPanelOnline*>(sentinel->object);
                                     if (!self || !frame)
                                         return;
                                     if (auto* sprite = dynamic_cast<gx::GXSprite*>(self->avatar)) {
                                         sprite->setDisplayFrame(frame);
                                         sprite->setVisible(true);
                                     }
                                 },
                                 "avatars-round-mask.png", true);
    }
    if (!_karma)
        return;
    auto sentinel = sharedSentinel();
    const auto user = static_cast<uint32_t>(_userId);
    // The work is queued, so the panel or its indicator may be gone by the time it runs, and both
    // are checked again.
    gx::GXOperationPool::instance()->executeInMainThread([sentinel, user] {
        auto* self = static_cast<LeaderboardRanksPanelOnline*>(sentinel->object);
        if (!self || !self->_karma)
            return;
        if (self->_profileRequest.second != 0)
            self->_profiles->cancelRequest(self->_profileRequest);
        // The request's id is kept in _profileRequest so it can be cancelled. The callback sets it
        // back to zero, which marks that nothing is pending any more. Without a profile the karma
        // is shown as -1.
        self->_profiles->addListener(
            user,
            [sentinel](uint32_t, const gx::extension::OnlineProfile* profile) {
                auto* panel = static_cast<LeaderboardRanksPanelOnline*>(sentinel->object);
                if (!panel || !panel->_karma)
                    return;
                panel->_profileRequest = {0, 0};
                panel->_karma->setKarma(profile ? profile->getKarma() : -1);
            },
            &self->_profileRequest);
    });
}

void LeaderboardRanksPanelOnline::_goNext(gx::GXObject*, unsigned int)
{
    _pageOffset += static_cast<int32_t>(rowsPerPage());
    loadLeaderboard(_playerCount);
}

void LeaderboardRanksPanelOnline::_goPrevious(gx::GXObject*, unsigned int)
{
    // With 6 rows a page, offset 12 becomes 6, and offset 4 becomes 0 instead of -2.
    _pageOffset = std::max<int32_t>(0, _pageOffset - static_cast<int32_t>(rowsPerPage()));
    loadLeaderboard(_playerCount);
}

void LeaderboardRanksPanelOnline::_showMeInRanks(gx::GXObject*, unsigned int)
{
    if (_ownRank < 1)
        return;
    const auto rows = static_cast<int32_t>(rowsPerPage());
    // Rounds down to the start of a page: with 6 rows and rank 14, 13 / 6 is 2 and the offset 12,
    // the page that begins at rank 13. Subtracting one first keeps rank 6 on the first page.
    _pageOffset = rows * ((_ownRank - 1) / rows);
    loadLeaderboard(_playerCount);
}

void LeaderboardRanksPanelOnline::selectPlayerCount(int32_t playerCount)
{
    // Starts at the first page, since the position belonged to another ranking. loadLeaderboard
    // has to come before loadOwnEntry, because it stores the new player count from which the
    // worldwide panel derives the name of the ranking to ask.
    _pageOffset = 0;
    loadLeaderboard(playerCount);
    loadOwnEntry();
}

void LeaderboardRanksPanelOnline::_startLoading()
{
    // The old rows go before the new request starts, so that neither a failed nor an empty answer
    // leaves them on screen.
    _leaderboard.reset();
    _serviceUnreachable = false;
    // Until the page answers there is nothing to show or turn: only the wheel.
    for (gx::GXNode* node : {spinner, tableView, emptyLeaderboardPanel, previousButton, nextButton})
        setRanksShown(node, false);
    if (_listRequest)
        _listRequest->cancel();
    _listRequest.reset();
    setRanksShown(spinner, true);
}

void LeaderboardRanksPanelOnline::updateDisplay()
{
    // The base class decides what is visible. The empty text is replaced afterwards, so that an
    // unreachable service reads differently from a ranking without entries.
    LeaderboardRanksPanel::updateDisplay();
    setLabel(emptyLeaderboardLabel,
             localized(_serviceUnreachable ? "LeaderboardScreen_ServiceUnreachable" : "LeaderboardScreen_EmptyOnline"));
    auto* online = dynamic_cast<VRN::OnlineLeaderboard*>(_leaderboard.get());
    // Without an online leaderboard there is no first rank and no total to page by, so both
    // buttons are hidden.
    if (!online) {
        setRanksShown(previousButton, false);
        setRanksShown(nextButton, false);
        return;
    }
    // With first at 12, 6 rows shown and a total of 20, 18 is below 20 and the next button
    // appears; with a total of 18 it does not. The sum is made in 64 bits so that it cannot
    // overflow.
    const int32_t first = _offsetOfFirstRank(online->firstRank);
    const auto shown = static_cast<int32_t>(online->getEntries().size());
    setRanksShown(previousButton, first > 0);
    // The total is what the service counts (a full rating page says "more may follow").
    setRanksShown(nextButton, shown > 0 && static_cast<int64_t>(first) + shown < online->total);
}

bool LeaderboardRanksPanelOnline::isBannerShown() const
{
    return onlinePlayerSupport && onlinePlayerSupport->isVisible();
}
bool LeaderboardRanksPanelOnline::isNextShown() const { return nextButton && nextButton->isVisible(); }
bool LeaderboardRanksPanelOnline::isPreviousShown() const { return previousButton && previousButton->isVisible(); }
std::string LeaderboardRanksPanelOnline::getEmptyText() const { return labelText(emptyLeaderboardLabel); }
std::string LeaderboardRanksPanelOnline::getPlayerScoreText() const { return labelText(playerScoreLabel); }
std::string LeaderboardRanksPanelOnline::getPlayerRankText() const { return labelText(playerRankLabel); }

// Returns whether a player is known, and so whether the caller should ask for the entry. Rank and
// score are hidden meanwhile, so that values from another filter or player count do not stand
// there while the answer is awaited.
bool LeaderboardRanksPanelOnline::_resetOwnEntry()
{
    if (_userId == 0)
        return false;
    if (_ownRequest)
        _ownRequest->cancel();
    _ownRequest.reset();
    _setOwnRank(-1);
    setRanksShown(playerScoreLabel, false);
    return true;
}

void LeaderboardRanksPanelOnline::_setOwnRank(int32_t rank)
{
    _ownRank = rank;
    // Rank 1 has a banner picture of its own; other values, an unknown rank included, use the
    // ordinary one. A picture that was not found leaves the button as it is.
    if (auto* button = getBannerButton())
        if (gx::GXSpriteFrame* frame = rank == 1 ? _firstBannerFrame : _playerBannerFrame)
            button->setBackgroundSpriteFrameForAllStates(frame);
    if (!playerRankLabel)
        return;
    setLabel(playerRankLabel, rank < 1 ? std::string() : std::to_string(rank));
    playerRankLabel->setVisible(rank >= 1);
}

void LeaderboardRanksPanelOnline::_showOwnEntry(const VRN::Highscore* entry, int32_t rank)
{
    setRanksShown(playerScoreLabel, true);
    // A null entry or one with rank 0 shows the "NotApplicable" text and disables the banner,
    // since there is no page to jump to. An entry with rank 5 and score 120 shows both numbers and
    // enables it.
    const bool ranked = entry && rank != 0;
    _setOwnRank(entry ? rank : -1);
    setLabel(playerScoreLabel, ranked ? std::to_string(entry->score) : localized("NotApplicable"));
    if (auto* button = getBannerButton())
        button->setEnabled(ranked);
}

gx::extension::GXTableViewCell* LeaderboardRanksPanelOnline::tableCellAtIndex(GXTableView* table, unsigned int idx)
{
    if (!_leaderboard || idx >= _leaderboard->getEntries().size())
        return nullptr;
    auto* entry = dynamic_cast<const VRN::OnlineHighscore*>(_leaderboard->getEntries()[idx].get());
    // The table only ever holds this panel's own cell class.
    auto* cell = dynamic_cast<OnlineLeaderboardCell*>(table ? table->dequeueCell() : nullptr);
    if (!cell)
        cell = dynamic_cast<OnlineLeaderboardCell*>(_makeCell());
    if (!cell)
        return nullptr;
    // An id of 0 stands for no known player. Testing for it keeps such rows from being marked as
    // the player's own while nobody is signed in and _userId is 0 too.
    const int32_t user = entry ? entry->id : 0;
    // An entry brings its own rank, because row 0 of a later page is not rank 1. The row index is
    // used only if the entry is not an online one.
    cell->setEntry(entry ? entry->rank : static_cast<int>(idx) + 1, entry, user, user != 0 && user == _userId,
                   _profiles.get());
    cell->setSelected(false, false);
    return cell;
}

// ---------------------------------------------------------------- worldwide

gx::GXObjectPtr<LeaderboardRanksPanelWorldwide> LeaderboardRanksPanelWorldwide::create(int32_t mode,
                                                                                       int32_t playerCount)
{
    auto panel = gx::GXObjectPtr<LeaderboardRanksPanelWorldwide>::adopt(new LeaderboardRanksPanelWorldwide(mode));
    panel->load("LeaderboardRanksPanelWorldwide", false);
    // This request goes out before the sign-in has answered. _postSetup loads the page again
    // afterwards, and that request replaces this one if it is still open.
    panel->loadLeaderboard(playerCount);
    panel->_postSetup();
    return panel;
}

void LeaderboardRanksPanelWorldwide::_fillBindings(gx::extension::GXBBindings& bindings)
{
    LeaderboardRanksPanelOnline::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector(
        "_goToOfflineCounterpart", gxcontrol_selector(LeaderboardRanksPanelWorldwide::_goToOfflineCounterpart));
}

gx::extension::GXTableViewCell* LeaderboardRanksPanelWorldwide::_makeCell() { return OnlineLeaderboardCell::create(); }

std::string LeaderboardRanksPanelWorldwide::_leaderboardName() const
{
    return KV2PersistentLeaderboard::onlineLeaderboardName(_mode, _playerCount);
}

int32_t LeaderboardRanksPanelWorldwide::_period() const
{
    // The tag of the chosen filter picks the period. Tag 0 is also what _filterTag reports when
    // nothing is chosen, so the day is the default.
    switch (_filterTag()) {
    case 0:
        return VRN::PeriodDay;
    case 1:
        return VRN::PeriodWeek;
    case 2:
        return VRN::PeriodEver;
    default:
        return VRN::PeriodNone;
    }
}

void LeaderboardRanksPanelWorldwide::_goToOfflineCounterpart(gx::GXObject*, unsigned int)
{
    presentPanel(LeaderboardRanksPanel::create(_mode, _playerCount, false));
}

void LeaderboardRanksPanelWorldwide::loadLeaderboard(int32_t playerCount)
{
    _playerCount = playerCount;
    _startLoading();
    const std::string name = _leaderboardName();
    // A mode without an online leaderboard has nothing to ask for.
    if (name.empty()) {
        updateDisplay();
        return;
    }
    auto request =
        VRN::GetLeaderboardEndpoint::createForGame(authentication::AuthenticationManager::getOAuthGate(), gameCode(),
                                                   name, _period(), _pageOffset, static_cast<int32_t>(rowsPerPage()));
    // Stored before execute, because the callback accepts an answer only from the request held
    // here.
    _listRequest = request;
    auto sentinel = sharedSentinel();
    // Capturing the request keeps it alive until its answer has been handled, even if _listRequest
    // has been replaced by then.
    request->execute([sentinel, request](VRN::WebService* done, const boost::system::error_code& error) {
        auto* self = static_cast<LeaderboardRanksPanelWorldwide*>(sentinel->object);
        if (!self || done != self->_listRequest.get())
            return;
        self->_listRequest.reset();
        self->_serviceUnreachable = VRN::isServiceUnreachable(error);
        const auto& boards = request->getLeaderboards();
        if (!boards.empty()) {
            self->_leaderboard = boards.front();
            // The offset is taken from the answer, so paging goes on from the rows really shown
            // even if they differ from those asked for.
            self->_pageOffset = _offsetOfFirstRank(boards.front()->firstRank);
        }
        self->updateDisplay();
    });
}

void LeaderboardRanksPanelWorldwide::loadOwnEntry()
{
    if (!_resetOwnEntry())
        return;
    const std::string name = _leaderboardName();
    if (name.empty()) {
        // Without an online ranking the banner is settled at once, with no answer to wait for.
        _showOwnEntry(nullptr, 0);
        return;
    }
    auto request = VRN::GetLeaderboardEndpoint::createForUser(authentication::AuthenticationManager::getOAuthGate(),
                                                              gameCode(), name, _userId, _period(), 0, 50);
    _ownRequest = request;
    auto sentinel = sharedSentinel();
    request->execute([sentinel, request](VRN::WebService* done, const boost::system::error_code&) {
        auto* self = static_cast<LeaderboardRanksPanelWorldwide*>(sentinel->object);
        if (!self || done != self->_ownRequest.get())
            return;
        self->_ownRequest.reset();
        // The player's own row, wherever the answer lists it.
        const VRN::OnlineHighscore* own = nullptr;
        // The search runs through to the end, so the last matching row wins if there are several.
        for (const auto& board : request->getLeaderboards())
            for (const auto& entry : board->getEntries())
                if (auto* online = dynamic_cast<const VRN::OnlineHighscore*>(entry.get());
                    online && online->id == self->_userId)
                    own = online;
        const auto& boards = request->getLeaderboards();
        // If no row carries this id but the answer holds a single board, its first row is taken as
        // the player's.
        if (!own && boards.size() == 1 && !boards.front()->getEntries().empty())
            own = dynamic_cast<const VRN::OnlineHighscore*>(boards.front()->getEntries().front().get());
        self->_showOwnEntry(own, own ? own->rank : 0);
    });
}

// ---------------------------------------------------------------- rating

gx::GXObjectPtr<LeaderboardRanksPanelELO> LeaderboardRanksPanelELO::create()
{
    auto panel = gx::GXObjectPtr<LeaderboardRanksPanelELO>::adopt(new LeaderboardRanksPanelELO());
    panel->load("LeaderboardRanksPanelELO", false);
    // The rating request does not use a player count. 0 also lies outside 2 to 5, so updateDisplay
    // leaves the player count picture alone.
    panel->loadLeaderboard(0);
    panel->_postSetup();
    return panel;
}

gx::extension::GXTableViewCell* LeaderboardRanksPanelELO::_makeCell() { return ELOLeaderboardCell::create(); }

int32_t LeaderboardRanksPanelELO::_rankingList() const
{
    // A layout without a filter group gets the provisional list, because _filterTag then returns
    // 0.
    return _filterTag() == 0 ? VRN::GetELORankingEndpoint::Provisional : VRN::GetELORankingEndpoint::Established;
}

void LeaderboardRanksPanelELO::loadLeaderboard(int32_t playerCount)
{
    _playerCount = playerCount;
    _startLoading();
    auto request = VRN::GetELORankingEndpoint::createForGame(authentication::AuthenticationManager::getOAuthGate(),
                                                             gameCode(), _rankingList(), _pageOffset,
                                                             static_cast<int32_t>(rowsPerPage()), std::string());
    _listRequest = request;
    auto sentinel = sharedSentinel();
    request->execute([sentinel, request](VRN::WebService* done, const boost::system::error_code& error) {
        // The answer is handed to the main thread before panel state is touched. The checks for
        // the panel and the current request are made there, since both can change while the
        // operation waits.
        gx::GXOperationPool::instance()->executeInMainThread([sentinel, request, done, error] {
            auto* self = static_cast<LeaderboardRanksPanelELO*>(sentinel->object);
            if (!self || done != self->_listRequest.get())
                return;
            self->_listRequest.reset();
            self->_serviceUnreachable = VRN::isServiceUnreachable(error);
            // A null ranking is stored as it is and shown as empty, and the page offset then stays
            // unchanged.
            self->_leaderboard = request->getRanking();
            if (auto ranking = request->getRanking())
                self->_pageOffset = _offsetOfFirstRank(ranking->firstRank);
            self->updateDisplay();
        });
    });
}

void LeaderboardRanksPanelELO::loadOwnEntry()
{
    if (!_resetOwnEntry())
        return;
    auto request = VRN::GetELORankingEndpoint::createForUser(authentication::AuthenticationManager::getOAuthGate(),
                                                             gameCode(), _userId, std::string());
    _ownRequest = request;
    auto sentinel = sharedSentinel();
    request->execute([sentinel, request](VRN::WebService* done, const boost::system::error_code&) {
        gx::GXOperationPool::instance()->executeInMainThread([sentinel, request, done] {
            auto* self = static_cast<LeaderboardRanksPanelELO*>(sentinel->object);
            if (!self || done != self->_ownRequest.get())
                return;
            self->_ownRequest.reset();
            auto ranking = request->getRanking();
            const VRN::OnlineHighscore* own = nullptr;
            // Only an answer with exactly one row is taken as the player's; with none or several
            // the banner shows that there is no score.
            if (ranking && ranking->getEntries().size() == 1)
                own = dynamic_cast<const VRN::OnlineHighscore*>(ranking->getEntries().front().get());
            self->_showOwnEntry(own, own ? own->rank : 0);
        });
    });
}

} // namespace kvapp
