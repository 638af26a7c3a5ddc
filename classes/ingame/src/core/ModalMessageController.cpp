// The sliding message strip of the game screens.
#include "kvingame/core/ModalMessageController.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXPropertyActions.h"

namespace kvapp {

// The flag only picks the layout to load. Either one has to bind "contents", or show and hide do
// nothing.
gx::GXObjectPtr<ModalMessageController> ModalMessageController::create(bool panel)
{
    auto controller = gx::GXObjectPtr<ModalMessageController>::adopt(new ModalMessageController());
    controller->load(panel ? "ModalMessagePanelController" : "ModalMessageBarController", false);
    return controller;
}

// Gives back one reference for each bound member, so whatever fills these raw pointers must have
// retained them.
ModalMessageController::~ModalMessageController()
{
    if (_messageLabel)
        _messageLabel->release();
    if (_contents)
        _contents->release();
}

void ModalMessageController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    bindings.getMemberVariableAssigner()->addMember("contents", &_contents);
    bindings.getMemberVariableAssigner()->addMember("messageLabel", &_messageLabel);
}

// Starts hidden, with the contents moved up by their own height. A strip 80 high waits at y 80,
// and show slides it to 0.
void ModalMessageController::_didLoad()
{
    NodeController::_didLoad();
    if (_rootNode)
        _rootNode->setVisible(false);
    if (_contents)
        _contents->setPosition(gx::GXPoint(0, _contents->getContentSize().height));
}

void ModalMessageController::setText(const std::string& text)
{
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(_messageLabel))
        label->setString(text.c_str());
}

// When the strip is already visible or not loaded, this returns without ever calling the callback.
void ModalMessageController::show(Callback callback)
{
    if (!_rootNode || _rootNode->isVisible() || !_contents)
        return;
    _rootNode->setVisible(true);
    // The action holds this reference, so the controller lives at least until the slide ends or is
    // stopped.
    gx::GXObjectPtr<ModalMessageController> self(this);
    _contents->stopAllActions();
    _contents->runAction(gx::GXSequence::createWithTwoActions(gx::GXMoveTo::create(0.25f, gx::GXPoint(0, 0)),
                                                              gx::GXCallLambda::create([self, callback] {
                                                                  if (callback)
                                                                      callback(self.get());
                                                              })));
}

void ModalMessageController::hide(Callback callback)
{
    if (!_rootNode || !_rootNode->isVisible() || !_contents)
        return;
    // Kept alive, with its root, until the slide has ended.
    gx::GXObjectPtr<ModalMessageController> self(this);
    gx::GXObjectPtr<gx::GXNode> root(_rootNode);
    // Stopping a running slide also drops its callback: a hide during show means the show callback
    // never runs. The references above are taken first, since the stopped action may have held the
    // last one.
    _contents->stopAllActions();
    _contents->runAction(gx::GXSequence::createWithTwoActions(
        gx::GXMoveTo::create(0.25f, gx::GXPoint(0, _contents->getContentSize().height)),
        gx::GXCallLambda::create([self, root, callback] {
            // The root stays visible until the slide is over, so a show during it is refused.
            // Afterwards the root has no parent and must be added again before the strip can be
            // seen.
            root->removeFromParentAndCleanup(true);
            root->setVisible(false);
            if (callback)
                callback(self.get());
        })));
}

} // namespace kvapp
