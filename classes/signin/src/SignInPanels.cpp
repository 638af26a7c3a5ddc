/*
 * Three small sign-in panels: a yes/no question, a message with one button, and a progress notice.
 * Each create stores its texts first and then loads the layout by name, because _didLoad copies
 * those texts into the nodes that _fillBindings has tied to members. Clicks are passed on to
 * callbacks set by the panel's owner.
 */
#include "kvsignin/SignInPanels.h"

#include "gxext/controls/GXControlButton.h"

#include "VRN/StringUtils.h"
#include "SignInKeys.h"

namespace gx {
namespace extension {

GXObjectPtr<AlreadyPlayedPanel> AlreadyPlayedPanel::create()
{
    // adopt takes over the reference that new produced, so the pointer returned is the panel's
    // owner.
    auto panel = GXObjectPtr<AlreadyPlayedPanel>::adopt(new AlreadyPlayedPanel());
    panel->load("AlreadyPlayedPanel");
    return panel;
}

AlreadyPlayedPanel::AlreadyPlayedPanel() : SSOPanel("AlreadyPlayedPanel")
{
    fTitle = sso::localized("AlreadyPlayedPanel_Title");
}

void AlreadyPlayedPanel::_fillBindings(GXBBindings& bindings)
{
    SelectorResolver* selectors = bindings.getSelectorResolver();
    // The strings are the names the layout uses for its handlers, so renaming one here means
    // renaming it there too.
    selectors->addSelector("_onYesClicked", gxcontrol_selector(AlreadyPlayedPanel::_onYesClicked));
    selectors->addSelector("_onNoClicked", gxcontrol_selector(AlreadyPlayedPanel::_onNoClicked));
}

void AlreadyPlayedPanel::_onYesClicked(GXObject*, unsigned int)
{
    if (fOnYes)
        fOnYes(this);
}

void AlreadyPlayedPanel::_onNoClicked(GXObject*, unsigned int)
{
    if (fOnNo)
        fOnNo(this);
}

GXObjectPtr<SimpleMessagePanel> SimpleMessagePanel::create(const std::string& title, const std::string& message,
                                                           const std::string& buttonTitle)
{
    auto panel = GXObjectPtr<SimpleMessagePanel>::adopt(new SimpleMessagePanel());
    // These must be set before load, since _didLoad reads them.
    panel->fTitle = title;
    panel->fMessage = message;
    panel->fButtonTitle = buttonTitle;
    panel->load("SimpleMessagePanel");
    return panel;
}

// Gives back the references held by the bound members; one that was never bound is null and
// skipped.
SimpleMessagePanel::~SimpleMessagePanel() { sso::releaseNodes({messageLabel, button}); }

void SimpleMessagePanel::_fillBindings(GXBBindings& bindings)
{
    MemberVariableAssigner* members = bindings.getMemberVariableAssigner();
    members->addMember("messageLabel", &messageLabel);
    members->addMember("button", &button);
    bindings.getSelectorResolver()->addSelector("_onButtonClicked",
                                                gxcontrol_selector(SimpleMessagePanel::_onButtonClicked));
}

void SimpleMessagePanel::_didLoad()
{
    sso::setText(messageLabel, fMessage);
    // A bound node that is not a GXControlButton keeps the title it already has.
    if (auto* control = dynamic_cast<GXControlButton*>(button))
        control->setTitleForState(GXString::create(fButtonTitle), GXControlState::Normal);
}

bool SimpleMessagePanel::keyPressed(GXKeyCode keyCode)
{
    if (keyCode != kBackKey)
        return false;
    // Back takes the same path as a click on the button, so fOnClose is called in both cases.
    // Other keys are reported as not handled.
    _onButtonClicked();
    return true;
}

void SimpleMessagePanel::_onButtonClicked(GXObject*, unsigned int)
{
    // The callback is copied first because it may release this panel, which would destroy fOnClose
    // while it is still running.
    if (auto close = fOnClose)
        close(this);
}

GXObjectPtr<SigninInProgressPanel> SigninInProgressPanel::create(const std::string& login)
{
    auto panel = GXObjectPtr<SigninInProgressPanel>::adopt(new SigninInProgressPanel());
    panel->fLogin = login;
    panel->load("SigninInProgressPanel");
    return panel;
}

SigninInProgressPanel::~SigninInProgressPanel() { sso::releaseNodes({label}); }

void SigninInProgressPanel::_fillBindings(GXBBindings& bindings)
{
    bindings.getMemberVariableAssigner()->addMember("label", &label);
}

// The label says what is happening, with the login when one is known.
void SigninInProgressPanel::_didLoad()
{
    const std::string format = sso::localized("SigninInProgressPanel_LabelFormat");
    // localized returns an empty string when there is no string pool; the label then keeps its
    // text from the layout instead of being blanked.
    if (!format.empty())
        sso::setText(label, VRN::StringUtils::format(format.c_str(), fLogin));
}

} // namespace extension
} // namespace gx
