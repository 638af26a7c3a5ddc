/*
 * Shows one seat of a game being set up: its name, portrait, tags, and the karma, rank, games and
 * timer indicators. A null participant stands for a seat still to be filled, and nearly every
 * display choice starts from that test. Loading has an order: _fillBindings creates the indicators
 * and binds the nodes, and _didLoad then uses them without a null check. An indicator that could
 * not load is set to null there, so later calls such as setClock must test for it. setStatus and
 * setClock change the banner once it is loaded.
 */
#include "kvonline/setup/GameParticipantBannerController.h"

#include "mode/Pictures.h"

#include "kvoffline/OfflineSupport.h"

#include "onlineui/players/PlayerIndicators.h"

#include "onlineui/players/TimerIndicatorController.h"

#include "gxmanagers/AvatarManager.h"

#include "VRN/PlayerColor.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXRGBAProtocol.h"

namespace kvapp {

using namespace online;

gx::GXObjectPtr<GameParticipantBannerController>
GameParticipantBannerController::create(std::shared_ptr<const async::OnlinePlayer> participant,
                                        const VRN::PlayerColor* colour, gx::extension::PresenceManager* presenceManager)
{
    auto banner = gx::GXObjectPtr<GameParticipantBannerController>::adopt(
        new GameParticipantBannerController(std::move(participant), colour, presenceManager));
    banner->load("GameParticipantBannerController", false);
    // The label is a member bound by the load, so the name can only be written after it.
    setText(banner->playerNameLabel, banner->_shownName());
    return banner;
}

// Without a colour the banner picture falls back to "Green", while _colour stays null and is
// passed on like that to the avatar profile.
GameParticipantBannerController::GameParticipantBannerController(std::shared_ptr<const async::OnlinePlayer> participant,
                                                                 const VRN::PlayerColor* colour,
                                                                 gx::extension::PresenceManager* presenceManager)
    : _participant(std::move(participant)), _colour(colour), _colourName(colour ? colour->getName() : "Green"),
      _presence(presenceManager)
{}

GameParticipantBannerController::~GameParticipantBannerController()
{
    // These are the same ten nodes as in the table of _fillBindings; a node added to one list
    // belongs in the other too.
    releaseAll({banner, playerNameLabel, avatarPortrait, avatarFrame, avatarBotFrame, pendingPortrait, pendingTag,
                assignedTag, scoreIndicator, scoreValueContainer});
}

void GameParticipantBannerController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    // The table holds the addresses of the members, not their values, so that loading can fill
    // each member by its name in the layout.
    const std::pair<const char*, gx::GXNode**> nodes[] = {{"banner", &banner},
                                                          {"playerNameLabel", &playerNameLabel},
                                                          {"avatarPortrait", &avatarPortrait},
                                                          {"avatarFrame", &avatarFrame},
                                                          {"avatarBotFrame", &avatarBotFrame},
                                                          {"pendingPortrait", &pendingPortrait},
                                                          {"pendingTag", &pendingTag},
                                                          {"assignedTag", &assignedTag},
                                                          {"scoreIndicator", &scoreIndicator},
                                                          {"scoreValueContainer", &scoreValueContainer}};
    for (const auto& [name, member] : nodes)
        members->addMember(name, member);
    _presence.bindMemberVariables(bindings);
    // The indicators must exist before the prepareEmbeddedLoading calls below, which go through
    // these pointers and add to the same bindings as the banner.
    gx::extension::KarmaIndicatorController::create(_karma);
    gx::extension::RankScoreIndicatorController::create(_rankScore);
    gx::extension::NbGamesIndicatorController::create(_games);
    gx::extension::TimerIndicatorController::create(_timer);
    _karma->prepareEmbeddedLoading(bindings);
    _rankScore->prepareEmbeddedLoading(bindings);
    _games->prepareEmbeddedLoading(bindings);
    _timer->prepareEmbeddedLoading(bindings);
}

std::string GameParticipantBannerController::_shownName() const
{
    return _participant ? _participant->getName() : localized("PendingPlayer_Label");
}

void GameParticipantBannerController::_didLoad()
{
    showNode(scoreIndicator, false);
    // The colour name becomes part of the picture's file name: without a colour this asks for
    // "GameSetupScreen-avatar-banner-Green-on.png".
    showFrame(banner, "GameSetupScreen-avatar-banner-" + _colourName + "-on.png");
    // Hidden before the participant is shown, because an empty seat leaves _showParticipant before
    // any player id is set.
    _presence.hide();
    _showParticipant();
    _loadIndicators();
}

// Chooses between three looks: an empty seat has the pending tag and portrait, a person the
// assigned tag, portrait and normal frame, a bot the same with the bot frame instead.
void GameParticipantBannerController::_showParticipant()
{
    const bool seated = _participant != nullptr;
    // The seat is tested first, so a bot is always seated and the two frames never show together.
    const bool bot = seated && _participant->bot;
    showNode(pendingTag, !seated);
    showNode(assignedTag, seated);
    showNode(avatarPortrait, seated);
    showNode(avatarFrame, seated && !bot);
    showNode(avatarBotFrame, bot);
    showNode(pendingPortrait, !seated);
    // Everything below reads the participant, which an empty seat does not have.
    if (!seated)
        return;
    auto profile = gx::extension::AvatarProfile::create(_participant->id, _colour, !bot, std::string());
    // The picture may arrive after the banner has gone, so the callback holds the sentinel instead
    // of this and does nothing once its object is null.
    auto self = sharedSentinel();
    profile->requestAvatar(
        [self](std::shared_ptr<const gx::extension::AvatarProfile>, gx::GXSpriteFrame* frame, const std::string&) {
            auto* banner = self ? static_cast<GameParticipantBannerController*>(self->object) : nullptr;
            // Without a frame, or when the portrait node is not a sprite, the portrait keeps the
            // picture it already has.
            if (auto* sprite = banner && frame ? dynamic_cast<gx::GXSprite*>(banner->avatarPortrait) : nullptr)
                sprite->setDisplayFrame(frame);
        },
        "avatars-round-mask.png", true);
    _presence.setPlayerId(_participant->id);
}

namespace {
// Takes an indicator out of the layout and lets go of it. The root node is reached through the
// indicator, so it is removed before the pointer is cleared; an empty pointer is left alone.
template <typename Indicator>
void drop(gx::GXObjectPtr<Indicator>& indicator)
{
    if (!indicator)
        return;
    if (gx::GXNode* root = indicator->getRootNode())
        root->removeFromParentAndCleanup(true);
    indicator = nullptr;
}
} // namespace

void GameParticipantBannerController::_loadIndicators()
{
    _karma->completeEmbeddedLoading();
    _rankScore->completeEmbeddedLoading();
    _timer->completeEmbeddedLoading();
    // Karma and rank score count only from the first game played: a participant with 0 games and a
    // karma of 60 is given -1, the same as an empty seat.
    const bool stats = _participant && _participant->gamesPlayed >= 1;
    if (_karma->isLoaded())
        _karma->setKarma(stats ? _participant->karma : -1);
    else
        drop(_karma);
    if (_rankScore->isLoaded())
        _rankScore->setRankScore(stats ? static_cast<float>(_participant->rankScore) : -1.0f);
    else
        drop(_rankScore);
    if (_games->isLoaded() && !(_participant && _participant->bot))
        _games->setNbGames(_participant ? _participant->gamesPlayed : -1);
    else
        drop(_games);
    // The timer is detached instead of going through drop, and the null left here is what setClock
    // tests.
    if (!_timer->isLoaded()) {
        _timer->detach();
        _timer = nullptr;
        return;
    }
    // The timer has no time to show until setClock supplies a clock.
    _timer->setRemainingTime(-1, false);
}

// Status 2 shows the pending tag and a blue name, status 1 the assigned tag and a black name; any
// other value hides both tags and leaves the name black. This overrides the tags set at loading
// but not the portraits or frames.
void GameParticipantBannerController::setStatus(int status)
{
    showNode(pendingTag, status == 2);
    showNode(assignedTag, status == 1);
    if (auto* label = dynamic_cast<gx::GXRGBAProtocol*>(playerNameLabel))
        label->setColor(status == 2 ? gx::gxColor3B{29, 144, 206} : gx::gxColor3B{0, 0, 0});
}

void GameParticipantBannerController::setClock(std::shared_ptr<async::PlayerClock> clock, int clockMode)
{
    // Stored before the timer is tested, so the banner shares ownership of the clock even when it
    // has no timer to show it.
    _clock = std::move(clock);
    if (!_timer)
        return;
    _timer->setTimerMode(clockMode);
    // A bot is treated as having no clock, even when one is given; the mode set just above still
    // applies.
    if (!_clock || (_participant && _participant->bot)) {
        _timer->setRemainingTime(-1, false);
        return;
    }
    _timer->setClock(*_clock);
}

// Finds a node by the name it is bound under, compared exactly and with case. Null means either an
// unknown name or a node that is not bound, so callers must test the result.
gx::GXNode* GameParticipantBannerController::getNode(const std::string& member) const
{
    const std::pair<const char*, gx::GXNode*> nodes[] = {
        {"banner", banner},           {"playerNameLabel", playerNameLabel}, {"avatarPortrait", avatarPortrait},
        {"avatarFrame", avatarFrame}, {"avatarBotFrame", avatarBotFrame},   {"pendingPortrait", pendingPortrait},
        {"pendingTag", pendingTag},   {"assignedTag", assignedTag},         {"scoreIndicator", scoreIndicator}};
    for (const auto& [name, node] : nodes)
        if (member == name)
            return node;
    return nullptr;
}

} // namespace kvapp
