#pragma once
// The panel telling the player that another player invited them to an
// online game, with accept, see and decline. Loaded from the layout
// "OnlineGameInvitationController" (members "messageLabel",
// "seeInviteButton"; handlers "_onDeclineClicked", "_onSeeClicked",
// "_onAcceptClicked"), added over the running scene rather than pushed.
//
// Contract:
// - At most one panel is shown: showing a second removes the first without
//   an answer. isShown tells whether one is shown. It shows over the scene
//   that stays (a transition's incoming scene; during a switch, the scene
//   switched to, once it runs); a panel whose scene went away unanswered is
//   gone with it, so the next invitation shows its own. withdraw removes
//   the panel of a game whose invitation no longer stands (cancelled, or
//   refused by a seat) without an answer, so the next invitation can show;
//   isWithdrawn tells it afterwards, for a panel answered before it went,
//   until a panel for that game is shown again.
// - The message is "InvitationDialog_Message" with the inviter's name and
//   the number of players; an inviter seat outside the player list gives
//   "InvitationDialog_MessageNoInviter" with the number of players; an
//   empty player list leaves the layout's text. The see button shows only
//   with a game.
// - A button fades the panel out (0.25 s) and then answers once: the panel
//   leaves the scene first, so a second press during the fade gives no
//   second answer. The panel stays the one shown through its fade and its
//   answer, and is let go after the answer; a withdrawn game leaves an
//   answered panel to answer (its answer then finds the game withdrawn).
// - Main thread only.
#include "groundfloor/NodeController.h"

#include "asyncclient/ValueTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace gx {
namespace extension {

class OnlineGameInvitationController : public NodeController {
public:
    enum InvitationAnswer : int { DECLINE = 1, SEE = 2, ACCEPT = 3 };
    using AnswerCallback = std::function<void(OnlineGameInvitationController*, InvitationAnswer)>;

    static GXObjectPtr<OnlineGameInvitationController> create(int inviterSeatIndex,
                                                              std::shared_ptr<const async::GameDetails> game);
    ~OnlineGameInvitationController() override;

    void show(AnswerCallback callback);
    static bool isShown();
    static OnlineGameInvitationController* current();
    static void withdraw(std::int64_t gameId);
    static bool isWithdrawn(std::int64_t gameId);

    GXNode* getMessageLabel() const { return messageLabel; }
    GXNode* getSeeInviteButton() const { return seeInviteButton; }
    const std::shared_ptr<const async::GameDetails>& getGame() const { return game; }

    virtual void _onDeclineClicked(GXObject* sender = nullptr, unsigned int event = 0);
    virtual void _onSeeClicked(GXObject* sender = nullptr, unsigned int event = 0);
    virtual void _onAcceptClicked(GXObject* sender = nullptr, unsigned int event = 0);

protected:
    OnlineGameInvitationController(int inviterSeatIndex, std::shared_ptr<const async::GameDetails> game);
    void _didLoad() override;
    void _fillBindings(GXBBindings& bindings) override;

private:
    void _close(InvitationAnswer answer);

    int inviterSeatIndex;
    std::shared_ptr<const async::GameDetails> game;
    AnswerCallback answerCallback;
    bool answered = false;
    GXNode* messageLabel = nullptr;
    GXNode* seeInviteButton = nullptr;
};

} // namespace extension
} // namespace gx
