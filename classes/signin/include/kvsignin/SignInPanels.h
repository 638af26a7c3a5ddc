#pragma once
// The three compact panels of the sign-in flow: already played (yes: the
// login panel, no: the welcome panel), a simple message with one button,
// and the sign-in-in-progress filler.
//
// Contract:
// - Layouts "AlreadyPlayedPanel", "SimpleMessagePanel" and
//   "SigninInProgressPanel"; callbacks are skipped when empty.
// - Only the simple message takes the Back key (as its button); the other
//   two leave it to the controller.
// - Main thread only.
#include "kvsignin/SSOPanel.h"

#include <functional>
#include <string>

namespace gx {
namespace extension {

class AlreadyPlayedPanel : public SSOPanel {
public:
    static GXObjectPtr<AlreadyPlayedPanel> create();
    std::function<void(AlreadyPlayedPanel*)> fOnYes;
    std::function<void(AlreadyPlayedPanel*)> fOnNo;
    void _onYesClicked(GXObject* sender = nullptr, unsigned int event = 0);
    void _onNoClicked(GXObject* sender = nullptr, unsigned int event = 0);

protected:
    AlreadyPlayedPanel();
    void _fillBindings(GXBBindings& bindings) override;
};

class SimpleMessagePanel : public SSOPanel {
public:
    static GXObjectPtr<SimpleMessagePanel> create(const std::string& title, const std::string& message,
                                                  const std::string& buttonTitle);
    ~SimpleMessagePanel() override;
    bool keyPressed(GXKeyCode keyCode) override;
    void _onButtonClicked(GXObject* sender = nullptr, unsigned int event = 0);
    const std::string& getMessage() const { return fMessage; }
    std::function<void(SimpleMessagePanel*)> fOnClose;

protected:
    SimpleMessagePanel() : SSOPanel("SimpleMessagePanel") {}
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    GXNode* messageLabel = nullptr;
    GXNode* button = nullptr;
    std::string fMessage;
    std::string fButtonTitle;
};

class SigninInProgressPanel : public SSOPanel {
public:
    static GXObjectPtr<SigninInProgressPanel> create(const std::string& login);
    ~SigninInProgressPanel() override;

protected:
    SigninInProgressPanel() : SSOPanel("SigninInProgressPanel") {}
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;

private:
    std::string fLogin;
    GXNode* label = nullptr;
};

} // namespace extension
} // namespace gx
