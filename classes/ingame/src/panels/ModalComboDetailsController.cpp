/*
 * Shows the details of a race and power combo as a modal panel under a parent node chosen by the
 * caller. show holds the queue, adds the root and fades it in; _close fades it out, removes it and
 * calls the caller back. _shown and _closing guard the two against overlapping calls, and both are
 * cleared at the end of the fade-out so the same panel can be shown again. The web views stay
 * hidden during both fades.
 */
#include "kvingame/panels/ModalComboDetailsController.h"

#include "gxext/layout/GXBInterfaces.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXRGBAProtocol.h"

namespace kvapp {

namespace {
constexpr float kModalFadeSeconds = 0.25f;
}

gx::GXObjectPtr<ModalComboDetailsController> ModalComboDetailsController::create(kvdm::Game* game, GameScreen* screen)
{
    return create(panelHostOf(game, screen));
}

gx::GXObjectPtr<ModalComboDetailsController> ModalComboDetailsController::create(const InGamePanelHost& host)
{
    auto panel = gx::GXObjectPtr<ModalComboDetailsController>::adopt(new ModalComboDetailsController(host));
    panel->load("ModalComboDetailsController");
    return panel;
}

ModalComboDetailsController::~ModalComboDetailsController()
{
    if (_closePanelButton)
        _closePanelButton->release();
}

void ModalComboDetailsController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    ComboDetailsController::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector("_close", gxcontrol_selector(ModalComboDetailsController::_close));
    bindings.getMemberVariableAssigner()->addMember("closePanelButton", &_closePanelButton);
}

void ModalComboDetailsController::_didLoad()
{
    ComboDetailsController::_didLoad();
    nameRoot("comboDetailsPanel");
    localizeButtonTitle(_closePanelButton, "InGamePanel_Close");
}

void ModalComboDetailsController::show(gx::GXNode* parent, const kvdm::RacePowerCombo* combo, CloseCallback onClose)
{
    gx::GXNode* root = getRootNode();
    if (_shown || !root || !parent)
        return;
    _shown = true;
    setWebViewsVisible(false);
    _pause.hold(_host.queue);
    _onClose = std::move(onClose);
    setCombo(combo);
    // Starts fully transparent, so the root is not drawn at full opacity before the fade's first
    // step.
    if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(root))
        rgba->setOpacity(0);
    parent->addChild(root);
    _keys.open(root, [this] { _close(); });
    gx::GXObjectPtr<ModalComboDetailsController> self(this);
    root->runAction(
        gx::GXSequence::createWithTwoActions(gx::GXFadeIn::create(kModalFadeSeconds), gx::GXCallLambda::create([self] {
                                                 // A close may have begun meanwhile and hidden the
                                                 // web views on purpose.
                                                 if (!self->_closing)
                                                     self->setWebViewsVisible(true);
                                             })));
}

void ModalComboDetailsController::_close(gx::GXObject*, unsigned int)
{
    gx::GXNode* root = getRootNode();
    if (_closing || !_shown || !root)
        return;
    _closing = true;
    _keys.closed();
    setWebViewsVisible(false);
    // Ends a fade-in still under way, together with its last step that would show the web views.
    root->stopAllActions();
    gx::GXObjectPtr<ModalComboDetailsController> self(this);
    root->runAction(
        gx::GXSequence::createWithTwoActions(gx::GXFadeOut::create(kModalFadeSeconds), gx::GXCallLambda::create([self] {
                                                 // Holds the root while one of its own actions takes
                                                 // it out of its parent.
                                                 gx::GXObjectPtr<gx::GXNode> keep(self->getRootNode());
                                                 self->getRootNode()->removeFromParentAndCleanup(true);
                                                 auto onClose = std::move(self->_onClose);
                                                 self->_onClose = nullptr;
                                                 if (onClose)
                                                     onClose(self.get());
                                                 // The pause and the flags go last: while the
                                                 // callback runs the queue is still held, and a show
                                                 // from inside it returns at the _shown test.
                                                 self->_pause.release();
                                                 self->_closing = false;
                                                 self->_shown = false;
                                             })));
}

} // namespace kvapp
