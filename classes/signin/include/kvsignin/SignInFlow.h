#pragma once
// The sign-in panels as the application's sign-in flow: the factory launch
// hands to the authentication manager (KV2Application::LaunchOptions).
//
// Contract:
// - makeSignInFlow(signupPath, interactive, completion) starts a sign-in
//   controller over the running scene and returns the manager's handle to
//   it; the completion gets the private-scope token (empty when none) at
//   most once. The handle's cancel drops the completion uncalled.
// - signInController gives the controller behind a handle this library made
//   (null for any other), for the automation steps and the checks.
// - Main thread only.
#include "kvapp/KV2Authentication.h"

namespace gx {
namespace extension {
class SSOController;
}
} // namespace gx

namespace kvapp {

std::shared_ptr<authentication::SignInFlow>
makeSignInFlow(const std::string& signupPath, bool interactive,
               authentication::AuthenticationServices::TokenCompletion completion);

gx::extension::SSOController* signInController(const authentication::SignInFlow* flow);

} // namespace kvapp
