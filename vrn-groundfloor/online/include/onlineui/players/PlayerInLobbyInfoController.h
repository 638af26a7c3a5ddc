#pragma once
// The lobby's panel about one online player: avatar with its ring, name,
// presence, karma, rank, rank score, games played, language, and the
// buddy state with the add-buddy button. It binds "avatarRing",
// "avatarPortrait", "avatarBotPortrait", "buddyStateIndicator",
// "ignoredStateIndicator", "otherStateIndicator", "manageBuddyButton",
// "playerName" and "presenceIndicator"; its five indicators bind their own
// members from the same layout.
//
// Contract:
// - Loaded, the panel is hidden; indicators whose members are missing are
//   dropped; the add-buddy button is hidden.
// - setPlayer(none) hides the panel; with a player it shows the avatar
//   (bot ring and portrait for a bot), the values (rank and rank score
//   hidden below 20 games), the name and the relation (1 buddy, 2 ignored,
//   3 other with the add-buddy button; anything else none); presence only
//   with a manager and a relation other than 0.
// - The add-buddy button asks the UI session (signing in when needed) to
//   add the player: relation 1 on success, 3 again on an error; then the
//   buddy-changed callback gets the player id.
// - Main thread only.
#include "groundfloor/NodeController.h"
#include "groundfloor/PresenceIndicator.h"

#include "onlineui/players/PlayerIndicators.h"

#include "gxmanagers/AvatarManager.h"

#include "asyncclient/ValueTypes.h"

#include <functional>
#include <memory>

namespace gx {
namespace extension {

class PlayerInLobbyInfoController : public NodeController {
public:
    enum Relation : int { NoRelation = 0, Buddy = 1, Ignored = 2, Other = 3 };
    using BuddyChanged = std::function<void(int playerId)>;

    static void create(GXObjectPtr<PlayerInLobbyInfoController>& controller);
    ~PlayerInLobbyInfoController() override;

    void setPlayer(const std::shared_ptr<async::OnlinePlayer>& player, int relation, BuddyChanged onBuddyChanged,
                   PresenceManager* presenceManager, const std::shared_ptr<AvatarProfile>& botProfile);
    void setRelation(int relation);
    void _addBuddy(GXObject* sender = nullptr, unsigned int event = 0);

    int getPlayerId() const { return _playerId; }
    KarmaIndicatorController* getKarma() const { return _karma.get(); }
    RankScoreIndicatorController* getRankScore() const { return _rankScore.get(); }
    RankIndicatorController* getRank() const { return _rank.get(); }
    NbGamesIndicatorController* getNbGames() const { return _nbGames.get(); }
    LanguageIndicatorController* getLanguage() const { return _language.get(); }
    PresenceIndicator& getPresenceIndicator() { return _presenceIndicator; }
    GXNode* getMember(const std::string& name) const;

protected:
    PlayerInLobbyInfoController() = default;
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    void _showAvatar(const async::OnlinePlayer& player, const std::shared_ptr<AvatarProfile>& botProfile);
    void _cancelAvatarRequest();
    template <typename T>
    void _keepIfLoaded(GXObjectPtr<T>& indicator);

    GXNode* avatarRing = nullptr;
    GXNode* avatarPortrait = nullptr;
    GXNode* avatarBotPortrait = nullptr;
    GXNode* buddyStateIndicator = nullptr;
    GXNode* ignoredStateIndicator = nullptr;
    GXNode* otherStateIndicator = nullptr;
    GXNode* manageBuddyButton = nullptr;
    GXNode* playerName = nullptr;
    GXObjectPtr<KarmaIndicatorController> _karma;
    GXObjectPtr<RankScoreIndicatorController> _rankScore;
    GXObjectPtr<RankIndicatorController> _rank;
    GXObjectPtr<NbGamesIndicatorController> _nbGames;
    GXObjectPtr<LanguageIndicatorController> _language;
    PresenceIndicator _presenceIndicator;
    AvatarRequestHandle _avatarRequest;
    int _playerId = 0;
    BuddyChanged _onBuddyChanged;
};

} // namespace extension
} // namespace gx
