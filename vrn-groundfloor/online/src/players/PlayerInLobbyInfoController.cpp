/*
 * Fills a panel about one player in a lobby: avatar, name, rank, karma, games, language, relation
 * and presence. Loading binds the nodes and five embedded indicators, then drops the indicators
 * that did not load, so later code tests each one for null. After that, setPlayer drives
 * everything shown, and a tap on the buddy button goes through authentication to the session and
 * comes back as a new relation. The avatar and buddy requests answer later through callbacks,
 * which is why both guard the lifetime of the controller.
 */
#include "onlineui/players/PlayerInLobbyInfoController.h"

#include "onlineui/session/UISession.h"

#include "common/Frames.h"

#include "webservices/Authentication.h"

#include "gxext/controls/GXControl.h"

#include "gx/GXLabelTTF.h"

namespace gx {
namespace extension {

namespace {
// Games a player must have before rank and rank score are passed on: 19 games send -1 to both
// indicators, 20 send the real values.
const int kRankedGames = 20;

void setVisible(GXNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}
} // namespace

void PlayerInLobbyInfoController::create(GXObjectPtr<PlayerInLobbyInfoController>& controller)
{
    controller = GXObjectPtr<PlayerInLobbyInfoController>::adopt(new PlayerInLobbyInfoController());
}

PlayerInLobbyInfoController::~PlayerInLobbyInfoController()
{
    // Cancelled before the releases, because the avatar callback writes to one of the portrait
    // nodes given up below.
    _cancelAvatarRequest();
    for (GXNode* node : {avatarRing, avatarPortrait, avatarBotPortrait, buddyStateIndicator, ignoredStateIndicator,
                         otherStateIndicator, manageBuddyButton, playerName})
        if (node)
            node->release();
}

void PlayerInLobbyInfoController::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("avatarRing", &avatarRing);
    members->addMember("avatarPortrait", &avatarPortrait);
    members->addMember("avatarBotPortrait", &avatarBotPortrait);
    members->addMember("buddyStateIndicator", &buddyStateIndicator);
    members->addMember("ignoredStateIndicator", &ignoredStateIndicator);
    members->addMember("otherStateIndicator", &otherStateIndicator);
    members->addMember("manageBuddyButton", &manageBuddyButton);
    members->addMember("playerName", &playerName);
    _presenceIndicator.bindMemberVariables(bindings);
    // The indicators must exist before they can take part in the loading of this layout. They get
    // the same bindings as the panel, so one pass over the layout fills both; _didLoad finishes
    // the job for each.
    KarmaIndicatorController::create(_karma);
    RankScoreIndicatorController::create(_rankScore);
    RankIndicatorController::create(_rank);
    NbGamesIndicatorController::create(_nbGames);
    LanguageIndicatorController::create(_language);
    _karma->prepareEmbeddedLoading(bindings);
    _rankScore->prepareEmbeddedLoading(bindings);
    _rank->prepareEmbeddedLoading(bindings);
    _nbGames->prepareEmbeddedLoading(bindings);
    _language->prepareEmbeddedLoading(bindings);
}

// Completes the embedded loading of one indicator and keeps it only if it then reports itself
// loaded. Otherwise its root node, if there is one, leaves the scene and the pointer becomes null,
// so setPlayer skips that value.
template <typename T>
void PlayerInLobbyInfoController::_keepIfLoaded(GXObjectPtr<T>& indicator)
{
    if (!indicator)
        return;
    indicator->completeEmbeddedLoading();
    if (indicator->isLoaded())
        return;
    if (GXNode* root = indicator->getRootNode())
        root->removeFromParentAndCleanup(true);
    indicator = nullptr;
}

void PlayerInLobbyInfoController::_didLoad()
{
    // The panel stays hidden until setPlayer receives a player.
    setVisible(_rootNode, false);
    _keepIfLoaded(_karma);
    _keepIfLoaded(_rankScore);
    _keepIfLoaded(_rank);
    _keepIfLoaded(_nbGames);
    _keepIfLoaded(_language);
    setVisible(manageBuddyButton, false);
    // A bound node that is not a GXControl cannot take touch events, so it gets no target and the
    // panel works without the button.
    if (auto* button = dynamic_cast<GXControl*>(manageBuddyButton))
        button->addTarget(this, gxcontrol_selector(PlayerInLobbyInfoController::_addBuddy),
                          GXControlEvent::TouchUpInside);
    _presenceIndicator.hide();
}

// Finds a node bound directly to this panel by its layout name. Null means either an unknown name
// or a known one that the layout left unbound; nodes of the embedded indicators are not searched.
GXNode* PlayerInLobbyInfoController::getMember(const std::string& name) const
{
    const std::pair<const char*, GXNode*> members[] = {{"avatarRing", avatarRing},
                                                       {"avatarPortrait", avatarPortrait},
                                                       {"avatarBotPortrait", avatarBotPortrait},
                                                       {"buddyStateIndicator", buddyStateIndicator},
                                                       {"ignoredStateIndicator", ignoredStateIndicator},
                                                       {"otherStateIndicator", otherStateIndicator},
                                                       {"manageBuddyButton", manageBuddyButton},
                                                       {"playerName", playerName}};
    for (const auto& [memberName, node] : members)
        if (name == memberName)
            return node;
    return nullptr;
}

void PlayerInLobbyInfoController::_cancelAvatarRequest()
{
    if (_avatarRequest.isValid())
        AvatarManager::cancelSharedRequest(_avatarRequest);
    // The handle is reset even when it was not valid, so a second call finds nothing to cancel.
    _avatarRequest = AvatarRequestHandle();
}

// Shows a player, or hides the panel when player is null. It may be called again at will: the
// relation, avatar and presence of the former player are replaced, and the new callback takes the
// place of the old one even for a null player.
void PlayerInLobbyInfoController::setPlayer(const std::shared_ptr<async::OnlinePlayer>& player, int relation,
                                            BuddyChanged onBuddyChanged, PresenceManager* presenceManager,
                                            const std::shared_ptr<AvatarProfile>& botProfile)
{
    // Comes first so that a late answer for the former player does not put the wrong picture on
    // the new one.
    _cancelAvatarRequest();
    if (!player) {
        // Zero stands for no player, and _addBuddy does nothing while it is set.
        _playerId = 0;
        setVisible(_rootNode, false);
    } else {
        setVisible(_rootNode, true);
        _playerId = player->id;
        _showAvatar(*player, botProfile);
        const bool ranked = player->gamesPlayed >= kRankedGames;
        // A value of -1 hides the rank score. The rank indicator hides too, unless it is set to
        // show its "not available" text.
        if (_rankScore)
            _rankScore->setRankScore(ranked ? static_cast<float>(player->rankScore) : -1.0f);
        if (_rank)
            _rank->setRank(ranked ? static_cast<float>(player->rank) : -1.0f);
        if (_karma)
            _karma->setKarma(player->karma);
        if (_nbGames)
            _nbGames->setNbGames(player->gamesPlayed);
        if (_language)
            _language->setLanguage(player->language);
        if (auto* label = dynamic_cast<GXLabelProtocol*>(playerName))
            label->setString(player->getName().c_str());
        setRelation(relation);
    }
    // Presence needs a manager, a player and some relation to that player. If one is missing, the
    // id goes back to 0 and the indicator is hidden, so nothing of the former player stays on
    // screen.
    if (presenceManager && relation != NoRelation && player) {
        _presenceIndicator.setPresenceManager(presenceManager);
        _presenceIndicator.setPlayerId(_playerId);
    } else {
        _presenceIndicator.setPlayerId(0);
        _presenceIndicator.hide();
    }
    _onBuddyChanged = std::move(onBuddyChanged);
}

void PlayerInLobbyInfoController::_showAvatar(const async::OnlinePlayer& player,
                                              const std::shared_ptr<AvatarProfile>& botProfile)
{
    // Both portraits are hidden first, since the former player may have been of the other kind.
    // The right one comes back only when a frame arrives.
    setVisible(avatarPortrait, false);
    setVisible(avatarBotPortrait, false);
    showFrame(avatarRing, player.bot ? "ring-avatar-Bot.png" : "ring-avatar-Human.png");
    // A human profile is built here from the player's id and name, while a bot has to bring its
    // own. A bot without a profile shows just the ring.
    std::shared_ptr<AvatarProfile> profile =
        player.bot ? botProfile : AvatarProfile::create(player.id, nullptr, true, player.getName());
    if (!profile)
        return;
    GXNode* portrait = player.bot ? avatarBotPortrait : avatarPortrait;
    const char* placeholder = player.bot ? "avatars-bot-round-mask.png" : "avatars-round-mask.png";
    // The request holds the controller weakly, so a pending avatar does not keep the panel alive.
    // The raw portrait pointer is used only after this check, as the controller holds the node
    // until its destructor.
    GXEnableSentinel<NodeController>::WeakSentinel self = sharedSentinel();
    _avatarRequest = profile->requestAvatar(
        [self, portrait](std::shared_ptr<const AvatarProfile>, GXSpriteFrame* frame, const std::string&) {
            if (!self || !self->object || !frame)
                return;
            if (auto* sprite = dynamic_cast<GXSprite*>(portrait)) {
                sprite->setDisplayFrame(frame);
                sprite->setVisible(true);
            }
        },
        placeholder, true);
}

// Clears all four nodes before showing the ones that fit, so calls can follow in any order. The
// button appears for Other alone; NoRelation leaves everything hidden.
void PlayerInLobbyInfoController::setRelation(int relation)
{
    for (GXNode* node : {buddyStateIndicator, ignoredStateIndicator, otherStateIndicator, manageBuddyButton})
        setVisible(node, false);
    if (relation == Buddy)
        setVisible(buddyStateIndicator, true);
    else if (relation == Ignored)
        setVisible(ignoredStateIndicator, true);
    else if (relation == Other) {
        setVisible(otherStateIndicator, true);
        setVisible(manageBuddyButton, true);
    }
}

void PlayerInLobbyInfoController::_addBuddy(GXObject*, unsigned int)
{
    if (!_playerId)
        return;
    // A strong reference keeps the controller alive through both asynchronous steps, even if the
    // panel is closed meanwhile. The id is copied because setPlayer may change _playerId before
    // the answers arrive, and the request and the report must name the same player.
    GXObjectPtr<PlayerInLobbyInfoController> self(this);
    const int playerId = _playerId;
    authentication::AuthenticationManager::authenticate(
        false, "PlayerInLobbyInfoController::_addBuddy",
        [self, playerId](std::shared_ptr<authentication::OnlineSession> online) {
            auto session = std::dynamic_pointer_cast<UISession>(online);
            if (!session)
                return;
            session->addBuddy(playerId, [self, playerId](std::error_code error) {
                // A failure goes back to Other, which shows the button again for another try. The
                // callback runs after success and failure alike.
                self->setRelation(error ? Other : Buddy);
                if (self->_onBuddyChanged)
                    self->_onBuddyChanged(playerId);
            });
        });
}

} // namespace extension
} // namespace gx
