/*
 * Ties an arena panel to its delegate and forwards a touch on the other panel's tab as a request
 * to switch. Loading fills otherPanelTab through the bindings, and _didLoad then hooks the touch
 * callback onto it. The delegate pointer sits behind a mutex, and detach clears it so that later
 * touches reach nobody.
 */
#include "kvonline/arena/OnlineArenaPanel.h"

#include "onlineui/boxes/PasswordMessageBoxController.h"

#include "groundfloor/GXSmartLayer.h"
#include "gx/GXTouchDispatcher.h"

namespace kvapp {

OnlineArenaPanel::~OnlineArenaPanel()
{
    if (otherPanelTab)
        otherPanelTab->release();
}

void OnlineArenaPanel::setDelegate(OnlineArenaPanelDelegate* delegate)
{
    {
        std::lock_guard<std::mutex> lock(_delegateMutex);
        _delegate = delegate;
    }
    // Called after the lock is released: std::mutex is not recursive, so a hook that calls
    // getDelegate would otherwise deadlock.
    _onDelegateChanged();
}

void OnlineArenaPanel::detach()
{
    std::lock_guard<std::mutex> lock(_delegateMutex);
    _delegate = nullptr;
}

OnlineArenaPanelDelegate* OnlineArenaPanel::getDelegate()
{
    std::lock_guard<std::mutex> lock(_delegateMutex);
    return _delegate;
}

void OnlineArenaPanel::_fillBindings(gx::extension::GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("otherPanelTab", &otherPanelTab);
}

void OnlineArenaPanel::_didLoad()
{
    auto* tab = dynamic_cast<gx::GXSmartLayer*>(otherPanelTab);
    if (!tab)
        return;
    auto sentinel = sharedSentinel();
    // The sentinel is read at touch time, so a touch arriving after the panel is gone returns
    // false. A Began touch inside the tab returns true even without a delegate.
    tab->setTouchCallback([sentinel](gx::GXSmartLayer* layer, gx::GXSmartLayer::TouchSequence phase, gx::GXTouch* touch,
                                     gx::GXEvent*) {
        auto* self = static_cast<OnlineArenaPanel*>(sentinel->object);
        if (!self || phase != gx::GXSmartLayer::TouchSequence::Began || !touch || !layer->hitTest(touch->getLocation()))
            return false;
        if (OnlineArenaPanelDelegate* delegate = self->getDelegate())
            delegate->switchPanel(self);
        return true;
    });
}

void OnlineArenaPanel::_showPasswordMessageBox(const std::string& title, const std::string& message,
                                               const std::string& okTitle, const std::string& cancelTitle,
                                               PasswordCallback callback, const std::string& initialPassword)
{
    auto box =
        gx::extension::PasswordMessageBoxController::create(title, message, okTitle, cancelTitle, initialPassword);
    if (!box)
        return;
    // The callback holds this reference so the password can still be read when the choice arrives.
    gx::GXObjectPtr<gx::extension::PasswordMessageBoxController> kept = box;
    box->showInRunningScene(
        [kept, callback](gx::extension::MessageBoxController*, gx::extension::MessageBoxController::UserChoice choice) {
            if (choice == gx::extension::MessageBoxController::OK && callback)
                callback(kept->getPassword());
        },
        false);
}

} // namespace kvapp
