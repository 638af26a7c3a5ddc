#pragma once
// The dialog box of the whole program: a controller bound to the layout
// "MessageBoxController" (title, message, secondary message, up to three
// buttons, content), shown over a node or the running scene, closed by a
// button or a key, reporting the user's choice after it has faded out.
//
// Contract:
// - Choice 0 ("OK"): the right or centre button, key code 4 (Return, the
//   keypad's Enter); choice 1 ("CANCEL"): the left button, key code 5
//   (Escape, Backspace). The keys answer the same whichever button has the
//   keyboard focus; only the newest shown box answers them. A disabled OK
//   (a password box with no password) is not confirmed by key either.
// - A box given a dismiss callback (setOnDismiss: its left answer destroys
//   something) takes Escape, and the gamepad's back button, as "no answer":
//   it closes as after a choice and calls that callback instead of the
//   choice callback.
// - "MessageBoxControllerWillShow" is posted once per show and
//   "MessageBoxControllerDidHide" exactly once per hide, also when the box
//   goes away with its scene or during its fade-out.
// - After the first choice the buttons are disabled and the keys
//   unregistered, so no second choice can be made; no callback runs for a
//   box that no longer exists.
// - Showing a box that is already shown does nothing.
// - isAwaitingChoice: shown and no choice made yet (false while it fades
//   out after one).
// - The root of a box whose layout gives it no name is named "backMenuRoot".
#include "groundfloor/NodeController.h"

#include "gx/GXComponent.h"
#include "gx/GXTouchDispatcher.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace gx {
namespace extension {
class GXControl;
class FocusManager;

class MessageBoxController : public NodeController, public GXKeypadDelegate {
public:
    enum UserChoice { OK = 0, CANCEL = 1 };
    using Callback = std::function<void(MessageBoxController*, UserChoice)>;
    // Made for a box when the focus engine first asks; empty until the focus engine installs one.
    using FocusManagerFactory = std::function<std::shared_ptr<FocusManager>(MessageBoxController*)>;

    class Component : public GXComponent {
    public:
        Component(const std::string& name, GXEnableSentinel<NodeController>::WeakSentinel box);
        void onExit() override;

    private:
        GXEnableSentinel<NodeController>::WeakSentinel _box;
    };

    ~MessageBoxController() override;

    static GXObjectPtr<MessageBoxController> create(const std::string& title, const std::string& message,
                                                    const std::string& buttonTitle);
    static GXObjectPtr<MessageBoxController> createWithTwoButtons(const std::string& title, const std::string& message,
                                                                  const std::string& firstTitle,
                                                                  const std::string& secondTitle);
    static GXObjectPtr<MessageBoxController>
    createWithLayoutAndTexts(const std::string& layout, const std::string& title, const std::string& message,
                             const std::string& firstTitle, const std::optional<std::string>& secondTitle);

    void showInNode(GXNode* parent, Callback callback, bool vibrate);
    void showInRunningScene(Callback callback, bool vibrate);
    // A shown box that must be seen whatever the screen holds open (panels, pickers) goes above all of it.
    void bringToFront();
    virtual void show(GXNode* parent, bool vibrate);
    void _hide(int choice);
    bool keyPressed(GXKeyCode code) override;
    // Escape's answer: no answer for a box with a dismiss callback, else the left button's.
    void back();
    void setOnDismiss(std::function<void(MessageBoxController*)> dismissed) { _onDismiss = std::move(dismissed); }

    static void showNoInternetConnection(Callback callback);
    // Shown in the running scene, telling the error in the application's words (VRN::localizedErrorMessage)
    // with one OK; an empty title is "Unexpected_Error_Title".
    static GXObjectPtr<MessageBoxController> showUnexpectedError(const std::error_code& error, const std::string& title,
                                                                 Callback callback);
    // The same box titled "Unexpected_Error_Title", without a callback.
    static GXObjectPtr<MessageBoxController> createUnexpectedErrorBox(const std::error_code& error);
    static void setFocusManagerFactory(FocusManagerFactory factory);
    // The boxes shown now, newest last.
    static std::vector<MessageBoxController*> shownMessageBoxes();

    bool isShown() const { return _isShown; }
    bool isAwaitingChoice() const { return _isShown && !_choiceMade; }
    // Posts "MessageBoxControllerDidHide" unless it was posted for this showing.
    void notifyHide();
    GXControl* getLeftButton() const;
    GXControl* getCenterButton() const;
    GXControl* getRightButton() const;
    GXNode* getTitleLabel() const { return _titleLabel; }
    GXNode* getMessageLabel() const { return _messageLabel; }

    // The buttons' handlers; Return and Escape go through them too.
    virtual void _onRightClicked(GXObject* sender = nullptr, unsigned int event = 0);
    virtual void _onCenterClicked(GXObject* sender = nullptr, unsigned int event = 0);
    virtual void _onLeftClicked(GXObject* sender = nullptr, unsigned int event = 0);

protected:
    MessageBoxController() = default;
    void _fillBindings(GXBBindings& bindings) override;
    void _didLoad() override;
    void _prepare(const std::string& title, const std::string& message, const std::string& firstTitle,
                  const std::optional<std::string>& secondTitle);
    // Hands a choice to the callback given when showing, without hiding.
    void _callUserChoice(UserChoice choice);
    virtual void _willShow() {}
    virtual void _takeFocus();
    virtual void _willHide() {}
    virtual void _didHide() {}

private:
    friend class Component;
    void removeFromShownStack();
    void dropButton(GXNode*& button);

    // The choice _hide gets when the box is closed without an answer.
    static constexpr int kDismissed = -1;

    Callback _onUserChoice;
    std::function<void(MessageBoxController*)> _onDismiss;
    GXNode* _titleLabel = nullptr;
    GXNode* _messageLabel = nullptr;
    GXNode* _secondaryMessageLabel = nullptr;
    GXNode* _leftButton = nullptr;
    GXNode* _centerButton = nullptr;
    GXNode* _rightButton = nullptr;
    GXNode* _content = nullptr;
    bool _isShown = false;
    bool _didNotifyHide = false;
    bool _choiceMade = false;
    bool _keypadRegistered = false;
};

} // namespace extension
} // namespace gx
