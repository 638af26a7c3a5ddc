/*
 * Gives the in-game panels their common ground: the host record that ties a panel to its game and
 * screen, the pause of the animation queue, the fades and the button titles. A host can be copied
 * and kept by a panel, since its request function watches the controller through a sentinel. The
 * fades own the adding and removing of the panel's root, so callers do neither themselves.
 */
#include "kvingame/panels/InGamePanelHost.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/core/InGameController.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXString.h"
#include "gx/GXStringPool.h"

#include "gxext/controls/GXControlButton.h"

namespace kvapp {

InGamePanelHost panelHostOf(GameScreen& screen)
{
    InGamePanelHost host{screen.getGame().get(), &screen, screen.getAnimationQueue(), screen.getOverlayNode(), {}};
    InGameController* controller = screen.getInGameController();
    // Without a controller the sentinel is null, and the request function then answers with empty
    // details at once.
    auto sentinel = controller ? controller->sharedSentinel() : nullptr;
    host.requestGameDetails = [sentinel](GameDetailsHandler handler) {
        // A controller gone with its screen answers nothing more: empty.
        if (sentinel && sentinel->object)
            sentinel->object->requestGameDetails(std::move(handler));
        else if (handler)
            handler({});
    };
    return host;
}

InGamePanelHost panelHostOf(kvdm::Game* game, GameScreen* screen)
{
    InGamePanelHost host = screen ? panelHostOf(*screen) : InGamePanelHost{};
    // Set even when the screen has a game of its own, so a null argument clears that one.
    host.game = game;
    return host;
}

void QueuePause::hold(gx::AnimationQueue* queue)
{
    // A second hold before release is ignored, so one pause is matched by one resume.
    if (_queue || !queue)
        return;
    _queue = queue;
    _queue->pause();
}

void QueuePause::release()
{
    if (!_queue)
        return;
    // The field is emptied before resume, so that a hold or release called from within resume sees
    // a finished state.
    auto queue = std::move(_queue);
    _queue = nullptr;
    queue->resume();
}

void fadeInPanel(gx::GXNode* root, gx::GXNode* parent, std::function<void()> done)
{
    // done is not called in this case, so callers must not count on it without a root and a
    // parent.
    if (!root || !parent)
        return;
    // Opacity goes to 0 before the root is added, or the panel could flash at full strength before
    // the fade starts.
    if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(root))
        rgba->setOpacity(0);
    parent->addChild(root);
    root->runAction(
        gx::GXSequence::createWithTwoActions(gx::GXFadeIn::create(kPanelFadeSeconds), gx::GXCallLambda::create([done] {
                                                 if (done)
                                                     done();
                                             })));
}

void fadeOutPanel(gx::GXNode* root, std::function<void()> done)
{
    if (!root)
        return;
    // Cuts off a fade-in that is still running, whose done is then not called.
    root->stopAllActions();
    // A root without a parent has nothing to fade, so done runs at once, before this function
    // returns.
    if (!root->getParent()) {
        if (done)
            done();
        return;
    }
    root->runAction(gx::GXSequence::createWithTwoActions(gx::GXFadeOut::create(kPanelFadeSeconds),
                                                         gx::GXCallLambda::create([root, done] {
                                                             // The parent may hold the last reference to root, so
                                                             // this one keeps it alive until done has returned.
                                                             root->retain();
                                                             root->removeFromParentAndCleanup(true);
                                                             if (done)
                                                                 done();
                                                             root->release();
                                                         })));
}

// A missing or empty text leaves the title from the layout in place, and a node that is null or
// not a button is ignored.
void localizeButtonTitle(gx::GXNode* node, const std::string& key)
{
    auto* button = dynamic_cast<gx::extension::GXControlButton*>(node);
    if (!button)
        return;
    const std::string* text = gx::GXStringPool::sharedInstance()->findStringForKey(key);
    if (text && !text->empty())
        button->setTitleForState(gx::GXString::create(*text), gx::extension::GXControlState::Normal);
}

} // namespace kvapp
