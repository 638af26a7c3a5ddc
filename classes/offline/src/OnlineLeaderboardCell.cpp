/*
 * Fills leaderboard rows with data that has to be fetched for a player: a portrait in the common
 * row, and karma and number of games besides in the ELO row. Each setEntry() first cancels what
 * the row still waits for and then asks for the new player, so a row can be filled again at will.
 * The answers check a sentinel before touching the cell. Both classes share the request handles
 * that _cancelRequests() clears.
 */
#include "kvoffline/OnlineLeaderboardCell.h"

#include "onlineui/players/PlayerIndicators.h"

#include "gx/GXSprite.h"

#include <webservices/Leaderboard.h>

#include <algorithm>

namespace kvapp {

using gx::extension::AvatarManager;
using gx::extension::AvatarProfile;

namespace {

// Portraits come in any size: the row's round place holds the whole of one.
void fitInto(gx::GXSprite* portrait, gx::GXNode* place)
{
    const gx::GXSize picture = portrait->getContentSize();
    if (!place || picture.width <= 0 || picture.height <= 0)
        return;
    const gx::GXSize room = place->getContentSize();
    // The smaller ratio wins, so the whole picture fits and keeps its shape: 200 by 100 in a place
    // of 50 by 50 gives min(0.25, 0.5) = 0.25, thus 50 by 25. The content size ignores the scale,
    // so fitting again does not shrink it further.
    portrait->setScale(std::min(room.width / picture.width, room.height / picture.height));
}

} // namespace

OnlineLeaderboardCell* OnlineLeaderboardCell::create()
{
    // The cell is returned autoreleased: a caller that wants to keep it has to retain it.
    auto* cell = new OnlineLeaderboardCell();
    cell->autorelease();
    cell->load("OnlineLeaderboardCell", false);
    return cell;
}

OnlineLeaderboardCell::~OnlineLeaderboardCell() { _cancelRequests(); }

bool OnlineLeaderboardCell::isAvatarShown() const { return avatarContainer && avatarContainer->isVisible(); }

void OnlineLeaderboardCell::_cancelRequests()
{
    if (_avatarRequest.isValid())
        AvatarManager::cancelSharedRequest(_avatarRequest);
    _avatarRequest = gx::extension::AvatarRequestHandle();
    // A second value of 0 means that no profile request is open.
    if (_profiles && _profileRequest.second != 0)
        _profiles->cancelRequest(_profileRequest);
    _profileRequest = {0, 0};
}

void OnlineLeaderboardCell::reset() { _cancelRequests(); }

void OnlineLeaderboardCell::setEntry(int rank, const VRN::Highscore* entry, int32_t userId, bool highlighted,
                                     gx::extension::OnlineProfileManager* profiles)
{
    setHighscore(rank, entry, highlighted);
    // Has to come before _profiles is replaced below, because a request must be cancelled at the
    // manager that took it.
    _cancelRequests();
    _userId = userId;
    if (userId != 0 && AvatarManager::getInstance()) {
        // The lambda holds plain pointers to nodes of the cell, so it must test the sentinel
        // before it uses either of them.
        auto sentinel = sharedSentinel();
        gx::GXNode* portrait = avatarPortrait;
        gx::GXNode* container = avatarContainer;
        _avatarRequest = AvatarProfile::create(userId, nullptr, true, std::string())
                             ->requestAvatar(
                                 [sentinel, portrait, container](std::shared_ptr<const AvatarProfile>,
                                                                 gx::GXSpriteFrame* frame, const std::string&) {
                                     if (!sentinel->object || !frame)
                                         return;
                                     if (auto* sprite = dynamic_cast<gx::GXSprite*>(portrait)) {
                                         sprite->setDisplayFrame(frame);
                                         fitInto(sprite, container);
                                     }
                                     if (container)
                                         container->setVisible(true);
                                 },
                                 "avatars-round-mask.png", true);
    }
    _profiles = gx::GXObjectPtr<gx::extension::OnlineProfileManager>(profiles);
}

ELOLeaderboardCell* ELOLeaderboardCell::create()
{
    auto* cell = new ELOLeaderboardCell();
    cell->autorelease();
    cell->load("ELOLeaderboardCell", false);
    return cell;
}

// The base destructor calls this again and finds the handles already cleared.
ELOLeaderboardCell::~ELOLeaderboardCell() { _cancelRequests(); }

void ELOLeaderboardCell::_fillBindings(gx::extension::GXBBindings& bindings)
{
    LeaderboardCell::_fillBindings(bindings);
    // The three indicators are parts of this row's own layout. They are prepared here, before it
    // loads, and finished in onLayoutLoaded().
    gx::extension::KarmaIndicatorController::create(_karma);
    gx::extension::RankScoreIndicatorController::create(_rankScore);
    gx::extension::NbGamesIndicatorController::create(_games);
    _karma->prepareEmbeddedLoading(bindings);
    _rankScore->prepareEmbeddedLoading(bindings);
    _games->prepareEmbeddedLoading(bindings);
}

void ELOLeaderboardCell::onLayoutLoaded(gx::GXNode*)
{
    _karma->completeEmbeddedLoading();
    _rankScore->completeEmbeddedLoading();
    _games->completeEmbeddedLoading();
}

void ELOLeaderboardCell::showScore()
{
    if (_rankScore)
        _rankScore->setRankScore(_entry ? static_cast<float>(_entry->score) : -1.0f);
}

void ELOLeaderboardCell::setEntry(int rank, const VRN::Highscore* entry, int32_t userId, bool highlighted,
                                  gx::extension::OnlineProfileManager* profiles)
{
    OnlineLeaderboardCell::setEntry(rank, entry, userId, highlighted, profiles);
    // Takes away the values of the player shown before, which would otherwise stand in the row
    // until the answer comes.
    _karma->setKarma(-1);
    _games->setNbGames(-1);
    // Negative ids must stop here: cast to uint32_t, -1 would ask for user 4294967295.
    if (userId <= 0 || !_profiles)
        return;
    auto sentinel = sharedSentinel();
    _profiles->addListener(
        static_cast<uint32_t>(userId),
        [sentinel](uint32_t user, const gx::extension::OnlineProfile* profile) {
            auto* self = dynamic_cast<ELOLeaderboardCell*>(sentinel->object);
            // The row may have been given to another player since the request, so an answer for a
            // different user is dropped.
            if (!self || static_cast<uint32_t>(self->_userId) != user)
                return;
            // The request is done; clearing the handle keeps a later _cancelRequests() from
            // cancelling it.
            self->_profileRequest = {0, 0};
            self->_karma->setKarma(profile ? profile->getKarma() : -1);
            self->_games->setNbGames(profile ? profile->getNbGames() : -1);
        },
        &_profileRequest);
}

} // namespace kvapp
