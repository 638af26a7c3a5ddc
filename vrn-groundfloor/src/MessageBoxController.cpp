/*
 * Builds, shows and closes modal message boxes loaded from a layout. The create functions load the
 * layout and _prepare its texts and buttons; show then puts the box on the gShown stack, fades it
 * in and registers it for keys. Clicks and keys end in _hide, whose fade-out finishes by leaving
 * the stack and calling the user's callback. A shown box is kept alive by one reference that show
 * takes and removeFromShownStack gives back. Lambdas and the root's component reach the box
 * through weak sentinels, so they may outlive it.
 */
#include "groundfloor/MessageBoxController.h"

#include "groundfloor/FrameworkConstants.h"
#include "groundfloor/GXSmartLayer.h"

#include "gxext/focus/FocusEngine.h"
#include "gxext/focus/FocusManager.h"
#include "gxext/controls/GXControl.h"
#include "gxext/controls/GXControlButton.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLog.h"
#include "gx/GXScene.h"
#include "gx/GXString.h"
#include "gx/GXStringPool.h"
#include "gx/GXTransition.h"
#include "gx/GXUserDefault.h"

#include <VRN/ErrorMessages.h>
#include <VRN/NotificationCenter.h>

#include <algorithm>

namespace gx {
namespace extension {

namespace {
// Shown boxes, oldest first; the last one gets the keys. Created by the first show and deleted
// when the last box leaves, so null means that none is shown. Each entry stands for one reference
// on its box.
std::vector<MessageBoxController*>* gShown = nullptr;

MessageBoxController::FocusManagerFactory& focusManagerFactory()
{
    static MessageBoxController::FocusManagerFactory factory;
    return factory;
}

// Falls back to the key itself when there is no string pool or no entry, so a box still shows some
// text.
std::string localized(const std::string& key)
{
    GXString* text = GXStringPool::sharedInstance() ? GXStringPool::sharedInstance()->stringForKey(key) : nullptr;
    return text ? std::string(text->getCString()) : key;
}

void setLabel(GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

// The running scene, or the scene a running transition brings in.
GXNode* presentationScene()
{
    if (!GXDirector::hasSharedInstance())
        return nullptr;
    GXScene* scene = GXDirector::sharedDirector()->getRunningScene();
    if (auto* transition = dynamic_cast<GXTransitionScene*>(scene))
        return transition->inScene();
    return scene;
}

// Posts the did-hide notification once, whoever goes first: the fade's end or its destruction.
struct NotifyHideOnDestruction {
    GXEnableSentinel<NodeController>::WeakSentinel box;
    ~NotifyHideOnDestruction()
    {
        if (box && box->object)
            static_cast<MessageBoxController*>(box->object)->notifyHide();
    }
};
} // namespace

// --- component ---

MessageBoxController::Component::Component(const std::string& name, GXEnableSentinel<NodeController>::WeakSentinel box)
    : _box(std::move(box))
{
    setName(name);
}

// Covers a root that leaves the scene without _hide, for instance when its parent is torn down:
// the box is still announced as hidden and leaves the stack. Neither the user's callback nor
// _didHide runs on this path. The local reference is needed because leaving the stack may drop the
// last other one.
void MessageBoxController::Component::onExit()
{
    if (!_box || !_box->object)
        return;
    auto* box = static_cast<MessageBoxController*>(_box->object);
    GXObjectPtr<MessageBoxController> keep(box);
    box->notifyHide();
    box->removeFromShownStack();
}

// --- creation ---

MessageBoxController::~MessageBoxController()
{
    notifyHide();
    if (_keypadRegistered && GXDirector::hasSharedInstance())
        removeKeypadDelegate();
    // These members each hold a reference that is given back here. dropButton sets the ones it has
    // released to null, so none is released twice.
    for (GXNode* node :
         {_titleLabel, _messageLabel, _secondaryMessageLabel, _content, _leftButton, _centerButton, _rightButton})
        if (node)
            node->release();
}

GXObjectPtr<MessageBoxController>
MessageBoxController::createWithLayoutAndTexts(const std::string& layout, const std::string& title,
                                               const std::string& message, const std::string& firstTitle,
                                               const std::optional<std::string>& secondTitle)
{
    auto box = GXObjectPtr<MessageBoxController>::adopt(new MessageBoxController());
    // Loading comes first because _prepare works on the labels and buttons that the layout has
    // bound.
    box->load(layout, false);
    box->_prepare(title, message, firstTitle, secondTitle);
    return box;
}

GXObjectPtr<MessageBoxController> MessageBoxController::create(const std::string& title, const std::string& message,
                                                               const std::string& buttonTitle)
{
    return createWithLayoutAndTexts(constants::MessageBoxControllerLayout, title, message, buttonTitle, std::nullopt);
}

GXObjectPtr<MessageBoxController> MessageBoxController::createWithTwoButtons(const std::string& title,
                                                                             const std::string& message,
                                                                             const std::string& firstTitle,
                                                                             const std::string& secondTitle)
{
    return createWithLayoutAndTexts(constants::MessageBoxControllerLayout, title, message, firstTitle, secondTitle);
}

void MessageBoxController::setFocusManagerFactory(FocusManagerFactory factory)
{
    focusManagerFactory() = std::move(factory);
}

std::vector<MessageBoxController*> MessageBoxController::shownMessageBoxes()
{
    // Returns a copy, so a caller can close boxes while going through the list.
    return gShown ? *gShown : std::vector<MessageBoxController*>();
}

void MessageBoxController::_fillBindings(GXBBindings& bindings)
{
    SelectorResolver* selectors = bindings.getSelectorResolver();
    selectors->addSelector("_onRightClicked", gxcontrol_selector(MessageBoxController::_onRightClicked));
    selectors->addSelector("_onCenterClicked", gxcontrol_selector(MessageBoxController::_onCenterClicked));
    selectors->addSelector("_onLeftClicked", gxcontrol_selector(MessageBoxController::_onLeftClicked));
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("titleLabel", &_titleLabel);
    members->addMember("messageLabel", &_messageLabel);
    members->addMember("secondaryMessageLabel", &_secondaryMessageLabel);
    members->addMember("leftButton", &_leftButton);
    members->addMember("centerButton", &_centerButton);
    members->addMember("rightButton", &_rightButton);
    members->addMember("content", &_content);
}

void MessageBoxController::_didLoad()
{
    // The component gets the sentinel and not the box, so the root does not keep its own
    // controller alive.
    auto* component = new Component(_layoutName, sharedSentinel());
    _rootNode->addComponent(component);
    component->release();
    // The automation finds the box, and waits for its fades, by this name.
    nameRoot("backMenuRoot");
    if (auto* layer = dynamic_cast<GXSmartLayer*>(_rootNode)) {
        layer->setFlag(GXSmartLayer::PostNativeViewNotifications, true);
        layer->setFocusType(FocusableObject::alwaysFocusable);
        layer->setFocusHandlerFlags(FocusableObject::NoHandler); // its buttons show the focus, not the whole window
        GXEnableSentinel<NodeController>::WeakSentinel self = sharedSentinel();
        if (focusManagerFactory())
            layer->setFocusManagerFactory([self, layer] {
                // The factory is tested again here because setFocusManagerFactory may have
                // replaced or cleared it since the layout was loaded.
                if (self && self->object && focusManagerFactory())
                    layer->setFocusManager(focusManagerFactory()(static_cast<MessageBoxController*>(self->object)));
            });
    }
}

// Takes the pointer by reference so that it can be cleared: later code reads null as "this box has
// no such button", and keyPressed chooses its action by that.
void MessageBoxController::dropButton(GXNode*& button)
{
    if (!button)
        return;
    button->removeFromParentAndCleanup(true);
    button->release();
    button = nullptr;
}

void MessageBoxController::_prepare(const std::string& title, const std::string& message, const std::string& firstTitle,
                                    const std::optional<std::string>& secondTitle)
{
    log(LogSeverity::debug, "", "Preparing dialog box - " + title + " dialog box message - " + message);
    setLabel(_titleLabel, title);
    setLabel(_messageLabel, message);
    auto setTitle = [](GXNode* node, const std::string& text) {
        if (auto* button = dynamic_cast<GXControlButton*>(node))
            button->setTitleForAllStates(text);
    };
    // With two titles the first goes to the right button, which answers OK, and the second to the
    // left, which answers CANCEL. In showNoInternetConnection, "try again" is thus the right
    // button and OK.
    if (secondTitle) {
        dropButton(_centerButton);
        setTitle(_rightButton, firstTitle);
        setTitle(_leftButton, *secondTitle);
        return;
    }
    dropButton(_rightButton);
    dropButton(_leftButton);
    // An empty single title leaves a box with no buttons at all, to be closed by key or by code.
    if (!firstTitle.empty())
        setTitle(_centerButton, firstTitle);
    else
        dropButton(_centerButton);
}

// --- showing ---

void MessageBoxController::showInNode(GXNode* parent, Callback callback, bool vibrate)
{
    // Stored before show decides anything, so a call on a box that is already shown still replaces
    // its callback.
    _onUserChoice = std::move(callback);
    show(parent, vibrate);
}

void MessageBoxController::showInRunningScene(Callback callback, bool vibrate)
{
    _onUserChoice = std::move(callback);
    show(presentationScene(), vibrate);
}

void MessageBoxController::bringToFront()
{
    // Uses a z-order of 1048576, meant to lie above that of any ordinary sibling.
    if (_rootNode && _rootNode->getParent())
        _rootNode->getParent()->reorderChild(_rootNode, 1 << 20);
}

void MessageBoxController::show(GXNode* parent, bool vibrate)
{
    if (!parent || !_rootNode)
        return;
    // A box may be on the stack once only; a second entry would take a second reference and add
    // the root to a parent twice.
    if (gShown && std::find(gShown->begin(), gShown->end(), this) != gShown->end())
        return;
    if (!gShown)
        gShown = new std::vector<MessageBoxController*>();
    // Keeps the box alive while shown even if the caller drops its pointer at once.
    // removeFromShownStack holds the matching release.
    retain();
    gShown->push_back(this);
    _rootNode->setContentSize(parent->getContentSize());
    parent->addChild(_rootNode);
    // _hide disabled the buttons, so a box shown for a second time needs them enabled again.
    for (GXNode* node : {_leftButton, _centerButton, _rightButton})
        if (auto* button = dynamic_cast<GXControl*>(node))
            button->setEnabled(true);
    // Starts transparent so that the fade-in does not begin with a flash of the full box.
    if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(_rootNode))
        rgba->setOpacity(0);
    GXEnableSentinel<NodeController>::WeakSentinel self = sharedSentinel();
    // Focus moves into the box only when the quarter-second fade is over, and not at all if the
    // box is gone by then.
    _rootNode->runAction(
        GXSequence::createWithTwoActions(GXFadeIn::create(0.25f), GXCallLambda::create([self] {
                                             if (self && self->object)
                                                 static_cast<MessageBoxController*>(self->object)->_takeFocus();
                                         })));
    // Arms notifyHide for this showing; without the reset, a box shown again would close without a
    // notification.
    _isShown = true;
    _didNotifyHide = false;
    _choiceMade = false;
    if (FocusEngine* engine = FocusEngine::getInstance())
        engine->addTrap(_rootNode);
    // Posted once the box is on the stack and in the tree, so observers can already find it there.
    VRN::NotificationCenter::getInstance().postNotification(constants::MessageBoxControllerWillShow, this);
    _willShow();
    if (GXDirector::hasSharedInstance()) {
        addKeypadDelegate();
        _keypadRegistered = true;
    }
    // The desktop has no vibration; the flag and the "vibrate" default change nothing here.
    (void)vibrate;
}

// Does nothing unless focus is in use and the root is a focus container. The full FocusEngine is
// asked to refocus on the box's manager; with another engine the manager's focus is just cleared.
void MessageBoxController::_takeFocus()
{
    FocusEngineInterface* engine = FocusEngineInterface::getInstance();
    auto* layer = dynamic_cast<GXSmartLayer*>(_rootNode);
    if (!engine || !engine->isFocusActive() || !layer || !layer->isFocusContainer())
        return;
    auto* focusEngine = dynamic_cast<FocusEngine*>(engine);
    if (auto manager = layer->getFocusManager()) {
        if (focusEngine)
            focusEngine->refocus(manager.get());
        else
            manager->clearFocus();
    }
}

// --- closing ---

void MessageBoxController::notifyHide()
{
    // The end of the fade, its destruction, the root's exit and the destructor may all arrive here
    // for one showing. The first posts and the rest return. Both flags change before the post, so
    // an observer that closes the box again causes no second notification.
    if (!_isShown || _didNotifyHide)
        return;
    _isShown = false;
    _didNotifyHide = true;
    VRN::NotificationCenter::getInstance().postNotification(constants::MessageBoxControllerDidHide, this);
}

void MessageBoxController::removeFromShownStack()
{
    if (!gShown)
        return;
    auto it = std::find(gShown->begin(), gShown->end(), this);
    if (it == gShown->end())
        return;
    gShown->erase(it);
    if (gShown->empty()) {
        delete gShown;
        gShown = nullptr;
    }
    // May destroy the box, so nothing follows it, and callers that go on using the box hold a
    // reference of their own. The entry is erased first, so the stack does not keep a dead
    // pointer.
    GXObject::release();
}

void MessageBoxController::_hide(int choice)
{
    _choiceMade = true;
    // Disabled at once so that a second click during the fade cannot start another closing.
    for (GXNode* node : {_leftButton, _rightButton, _centerButton})
        if (auto* button = dynamic_cast<GXControl*>(node))
            button->setEnabled(false);
    log(LogSeverity::debug, "", std::string("Closing dialog box due to button ") + (choice == 0 ? "OK" : "CANCEL"));
    // Owned by the closing lambda. If the fade is dropped before it ends, as when the root is
    // removed midway, the lambda dies unrun and this object's destructor posts the notification.
    // It is shared so that copies of the lambda post only when the last one goes.
    auto notifier = std::make_shared<NotifyHideOnDestruction>();
    notifier->box = sharedSentinel();
    GXEnableSentinel<NodeController>::WeakSentinel self = sharedSentinel();
    auto closing = GXCallLambda::create([self, choice, notifier] {
        if (!self || !self->object)
            return;
        auto* box = static_cast<MessageBoxController*>(self->object);
        // Leaving the stack drops the reference from show, but the steps after it still use the
        // box.
        GXObjectPtr<MessageBoxController> keep(box);
        box->notifyHide();
        box->removeFromShownStack();
        box->_didHide();
        // This makes the component's onExit run, which finds the box already announced and off the
        // stack and so has no effect. The user's callback comes after it, so it can show another
        // box with this one out of the way.
        if (box->_rootNode)
            box->_rootNode->removeFromParentAndCleanup(true);
        // A dismissal goes to _onDismiss alone; the choice callback does not hear of it.
        if (choice == kDismissed) {
            if (box->_onDismiss)
                box->_onDismiss(box);
        } else if (box->_onUserChoice) {
            box->_onUserChoice(box, static_cast<UserChoice>(choice == 0 ? OK : CANCEL));
        }
    });
    // Keys stop before the fade begins, yet the box stays last on the stack until the fade ends. A
    // box beneath it therefore ignores keys during that time.
    if (_keypadRegistered && GXDirector::hasSharedInstance()) {
        removeKeypadDelegate();
        _keypadRegistered = false;
    }
    _willHide();
    if (_rootNode)
        _rootNode->runAction(GXSequence::createWithTwoActions(GXFadeOut::create(0.25f), closing));
}

GXControl* MessageBoxController::getLeftButton() const { return dynamic_cast<GXControl*>(_leftButton); }
GXControl* MessageBoxController::getCenterButton() const { return dynamic_cast<GXControl*>(_centerButton); }
GXControl* MessageBoxController::getRightButton() const { return dynamic_cast<GXControl*>(_rightButton); }

void MessageBoxController::_callUserChoice(UserChoice choice)
{
    if (_onUserChoice) {
        GXObjectPtr<MessageBoxController> keep(this);
        // Calls a copy, so that the callback may replace or clear _onUserChoice while it is
        // running.
        Callback callback = _onUserChoice;
        callback(this, choice);
    }
}

void MessageBoxController::_onRightClicked(GXObject*, unsigned int) { _hide(OK); }
void MessageBoxController::_onCenterClicked(GXObject*, unsigned int) { _hide(OK); }
void MessageBoxController::_onLeftClicked(GXObject*, unsigned int) { _hide(CANCEL); }

bool MessageBoxController::keyPressed(GXKeyCode code)
{
    // Only the last shown box answers, and only to codes 4 and 5; anything else is reported as not
    // handled.
    if (!gShown || gShown->empty() || gShown->back() != this || (code != 4 && code != 5))
        return false;
    GXObjectPtr<MessageBoxController> keep(this);
    if (code == 5)
        back();
    else if (_centerButton)
        _onCenterClicked();
    else if (!getRightButton() || getRightButton()->isEnabled())
        _onRightClicked();
    return true;
}

// Without a dismiss handler, going back counts as CANCEL, even in a box that has no left button.
void MessageBoxController::back()
{
    if (_onDismiss)
        _hide(kDismissed);
    else
        _onLeftClicked();
}

// --- ready-made boxes ---

void MessageBoxController::showNoInternetConnection(Callback callback)
{
    // The local pointer ends with this function; from then on the reference taken by show keeps
    // the box alive.
    auto box = createWithTwoButtons(localized("NoInternetConnection_Title"), localized("NoInternetConnection_Message"),
                                    localized("MessageBox_TryAgain"), localized("MessageBox_Cancel"));
    box->showInRunningScene(std::move(callback), false);
}

GXObjectPtr<MessageBoxController> MessageBoxController::showUnexpectedError(const std::error_code& error,
                                                                            const std::string& title, Callback callback)
{
    // An empty title selects the standard one, which createUnexpectedErrorBox relies on.
    std::string shownTitle = title.empty() ? localized("Unexpected_Error_Title") : title;
    auto box = createWithLayoutAndTexts(constants::MessageBoxControllerLayout, shownTitle,
                                        VRN::localizedErrorMessage(error), localized("MessageBox_OK"), std::nullopt);
    box->showInRunningScene(std::move(callback), false);
    return box;
}

// The box is already on screen when it is returned, so the caller need not show it. With a null
// callback, its closing is reported by the did-hide notification only.
GXObjectPtr<MessageBoxController> MessageBoxController::createUnexpectedErrorBox(const std::error_code& error)
{
    return showUnexpectedError(error, "", nullptr);
}

} // namespace extension
} // namespace gx
