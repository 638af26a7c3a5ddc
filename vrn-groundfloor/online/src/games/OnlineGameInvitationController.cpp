#include "onlineui/games/OnlineGameInvitationController.h"

#include "common/Texts.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXOperationPool.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXScene.h"
#include "gx/GXTransition.h"

#include "VRN/StringUtils.h"

#include <set>

namespace gx {
namespace extension {

namespace {
OnlineGameInvitationController* gCurrent = nullptr;   // retained while shown
OnlineGameInvitationController* gAnswering = nullptr; // off the scene, still shown while it answers
const float kFadeTime = 0.25f;

void dropCurrent()
{
    OnlineGameInvitationController* current = gCurrent;
    gCurrent = nullptr;
    if (!current)
        return;
    if (GXNode* root = current->getRootNode())
        root->removeFromParentAndCleanup(true);
    current->release();
}

bool hasLeftItsScene(OnlineGameInvitationController* panel)
{
    GXNode* root = panel->getRootNode();
    return !root || !root->isRunning();
}

// The panel of a scene that went away before it was answered, or before its fade ended, went with it.
void dropLeftPanel()
{
    if (gCurrent && gCurrent != gAnswering && hasLeftItsScene(gCurrent))
        dropCurrent();
}

// Games whose invitation no longer stands: an answer given during the panel's fade finds them here.
std::set<std::int64_t>& withdrawnGames()
{
    static std::set<std::int64_t> withdrawn;
    return withdrawn;
}

// The scene that stays on screen: a transition's incoming scene, else the running one.
GXScene* stageScene()
{
    GXScene* scene = GXDirector::hasSharedInstance() ? GXDirector::sharedDirector()->getRunningScene() : nullptr;
    if (auto* transition = dynamic_cast<GXTransitionScene*>(scene))
        return transition->inScene();
    return scene;
}
} // namespace

GXObjectPtr<OnlineGameInvitationController>
OnlineGameInvitationController::create(int inviterSeatIndex, std::shared_ptr<const async::GameDetails> game)
{
    auto controller = GXObjectPtr<OnlineGameInvitationController>::adopt(
        new OnlineGameInvitationController(inviterSeatIndex, std::move(game)));
    controller->load("OnlineGameInvitationController");
    return controller;
}

OnlineGameInvitationController::OnlineGameInvitationController(int inviterSeatIndex,
                                                               std::shared_ptr<const async::GameDetails> game)
    : inviterSeatIndex(inviterSeatIndex), game(std::move(game))
{}

OnlineGameInvitationController::~OnlineGameInvitationController()
{
    for (GXNode* node : {messageLabel, seeInviteButton})
        if (node)
            node->release();
}

bool OnlineGameInvitationController::isShown()
{
    dropLeftPanel();
    return gCurrent != nullptr;
}

OnlineGameInvitationController* OnlineGameInvitationController::current()
{
    dropLeftPanel();
    return gCurrent;
}

void OnlineGameInvitationController::withdraw(std::int64_t gameId)
{
    withdrawnGames().insert(gameId);
    // An answered panel fades out and answers: the answer finds the game withdrawn.
    if (gCurrent && !gCurrent->answered && gCurrent->game && gCurrent->game->gameId == gameId)
        dropCurrent();
}

bool OnlineGameInvitationController::isWithdrawn(std::int64_t gameId) { return withdrawnGames().count(gameId) != 0; }

void OnlineGameInvitationController::_fillBindings(GXBBindings& bindings)
{
    SelectorResolver* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onDeclineClicked", gxcontrol_selector(OnlineGameInvitationController::_onDeclineClicked));
    selectors->addSelector("_onSeeClicked", gxcontrol_selector(OnlineGameInvitationController::_onSeeClicked));
    selectors->addSelector("_onAcceptClicked", gxcontrol_selector(OnlineGameInvitationController::_onAcceptClicked));
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("messageLabel", &messageLabel);
    members->addMember("seeInviteButton", &seeInviteButton);
}

void OnlineGameInvitationController::_didLoad()
{
    if (seeInviteButton)
        seeInviteButton->setVisible(game != nullptr);
    if (!game || game->players.empty())
        return;
    const int count = static_cast<int>(game->players.size());
    std::string text;
    const bool known = inviterSeatIndex >= 0 && inviterSeatIndex < count && game->players[inviterSeatIndex];
    if (known)
        text = StringUtils::format(onlineText("InvitationDialog_Message").c_str(),
                                   game->players[inviterSeatIndex]->getName(), count);
    else
        text = StringUtils::format(onlineText("InvitationDialog_MessageNoInviter").c_str(), count);
    if (auto* label = dynamic_cast<GXLabelProtocol*>(messageLabel))
        label->setString(text.c_str());
}

void OnlineGameInvitationController::show(AnswerCallback callback)
{
    answerCallback = std::move(callback);
    // Shown, the invitation stands again (the server told of it afresh).
    if (game)
        withdrawnGames().erase(game->gameId);
    if (gCurrent == this)
        return;
    // The running scene is about to go: the panel waits for the one that replaces it.
    if (GXDirector::hasSharedInstance() && GXDirector::sharedDirector()->isSwitchingScenes())
        if (auto pool = GXOperationPool::instance()) {
            GXObjectPtr<OnlineGameInvitationController> self(this);
            pool->executeInMainThreadLater([self] { self->show(std::move(self->answerCallback)); });
            return;
        }
    dropCurrent();
    GXScene* scene = stageScene();
    if (!scene || !_rootNode)
        return;
    retain();
    gCurrent = this;
    _rootNode->setContentSize(scene->getContentSize());
    scene->addChild(_rootNode);
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(_rootNode))
        rgba->setOpacity(0);
    _rootNode->runAction(GXFadeIn::create(kFadeTime));
}

void OnlineGameInvitationController::_onDeclineClicked(GXObject*, unsigned int) { _close(DECLINE); }
void OnlineGameInvitationController::_onSeeClicked(GXObject*, unsigned int) { _close(SEE); }
void OnlineGameInvitationController::_onAcceptClicked(GXObject*, unsigned int) { _close(ACCEPT); }

void OnlineGameInvitationController::_close(InvitationAnswer answer)
{
    // The first answer is the one: a second click during the fade changes nothing.
    if (!_rootNode || answered)
        return;
    answered = true;
    GXEnableSentinel<NodeController>::WeakSentinel self = sharedSentinel();
    auto done = GXCallLambda::create([self, answer] {
        if (!self || !self->object)
            return;
        auto* panel = static_cast<OnlineGameInvitationController*>(self->object);
        GXObjectPtr<OnlineGameInvitationController> keep(panel);
        // Leaving the scene with clean-up stops a second fade still under way.
        if (panel->_rootNode)
            panel->_rootNode->removeFromParentAndCleanup(true);
        // Taken out first: whatever else ends, the panel answers once.
        AnswerCallback callback = std::move(panel->answerCallback);
        panel->answerCallback = nullptr;
        gAnswering = panel;
        if (callback)
            callback(panel, answer);
        gAnswering = nullptr;
        // Shown until now: no other invitation's panel came during the fade.
        if (gCurrent == panel) {
            gCurrent = nullptr;
            panel->release();
        }
    });
    _rootNode->runAction(GXSequence::createWithTwoActions(GXFadeOut::create(kFadeTime), done));
}

} // namespace extension
} // namespace gx
