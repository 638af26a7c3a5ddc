/*
 * Starts an SSOController either for signing in or for the account settings, and returns a handle
 * through which the caller can cancel it or collect a token from a dangling one. Both entry points
 * use the same handle type, which is why signInController can reach the controller behind either.
 */
#include "kvsignin/SignInFlow.h"

#include "kvsignin/AccountSettings.h"
#include "kvsignin/SSOController.h"

namespace kvapp {

namespace {
using gx::extension::SSOController;

// Holds the controller for whoever started it; the controller keeps itself
// alive while its own steps run.
class ControllerHandle : public authentication::SignInFlow, public AccountSettingsHandle {
public:
    gx::GXObjectPtr<SSOController> controller;

    void cancel() override
    {
        // The local copy keeps the controller alive through the call, even if a callback drops
        // this handle meanwhile.
        if (auto kept = controller)
            kept->cancel();
    }
    bool isDangling() const override { return controller && controller->isDangling(); }
    std::shared_ptr<VRN::OAuthToken> finishWhenDangling() override
    {
        auto kept = controller;
        return kept ? kept->detachIfDangling() : nullptr;
    }
};
} // namespace

std::shared_ptr<authentication::SignInFlow>
makeSignInFlow(const std::string& signupPath, bool interactive,
               authentication::AuthenticationServices::TokenCompletion completion)
{
    auto handle = std::make_shared<ControllerHandle>();
    SSOController::create(
        handle->controller, signupPath,
        [completion](SSOController*, std::shared_ptr<VRN::OAuthToken> token) {
            if (completion)
                completion(std::move(token));
        },
        interactive);
    return handle;
}

// The returned pointer is not owning; it is null for a null flow or another implementation.
gx::extension::SSOController* signInController(const authentication::SignInFlow* flow)
{
    auto* handle = dynamic_cast<const ControllerHandle*>(flow);
    return handle ? handle->controller.get() : nullptr;
}

std::shared_ptr<AccountSettingsHandle> openAccountSettings(std::function<void(bool signedOut)> done)
{
    auto handle = std::make_shared<ControllerHandle>();
    // The controller's own callbacks keep the handle until the panel ends.
    auto keep = std::make_shared<std::shared_ptr<ControllerHandle>>(handle);
    auto finish = [keep, done](bool signedOut) {
        // Handle, controller and callbacks own each other in a ring; emptying the shared box
        // breaks it. The local keeps the handle until done has returned.
        auto self = std::move(*keep);
        if (done)
            done(signedOut);
    };
    SSOController::createForAccounts(
        handle->controller, [finish](SSOController*, std::shared_ptr<VRN::OAuthToken>) { finish(false); },
        [finish](SSOController*) { finish(true); });
    return handle;
}

} // namespace kvapp
