#pragma once
// What the application gives the authentication manager: the
// account settings over the application's settings ("VRNlogin", "vrnId",
// "sessionId", "userSkippedAskEmailPanel_LastDialogDate", the "version"
// override) and the services of the later layers in their least form.
//
// Contract:
// - installAuthentication installs the manager with these, the private
//   token file "AuthTokens" in the writable folder (owner-only) and the
//   application's user agent, and gives the gate the client credentials of
//   the web-service settings (no secret is built into the program).
// - createSession makes the UI session over the application's online
//   client (createAsyncClient: server, CA file and pins from the settings)
//   and connects it with the request's login, token, session id, device and
//   user agents; without an application it fails with
//   std::errc::not_supported.
// - The session hooks go to the installed online games manager (session
//   handlers and session changes); without one they do nothing.
// - createLatestVersionRequest asks the maker's site for the latest
//   version of this product ("linux", "steam").
// - The sign-in flow is the panels' (a later library), handed in as a
//   factory at launch; without one a flow answers at once without a token,
//   so every authentication request is answered, never left waiting.
// - Dialogs are the program's message box over the running scene (its
//   button calls onButton; close() removes it without calling it); without
//   a running scene they are logged instead and answered with their one
//   choice (onButton runs on the main thread after the call), so that no
//   request waits on a box nobody can see.
// - Main thread only.
#include "webservices/Authentication.h"
#include "webservices/VRNWebService.h"

#include <functional>
#include <memory>
#include <string>

namespace VRN {
class ApplicationBaseSettings;
}

namespace kvapp {

class KV2AccountSettings : public authentication::AccountSettings {
public:
    explicit KV2AccountSettings(VRN::ApplicationBaseSettings& settings) : _settings(settings) {}
    std::string getVrnLogin() const override;
    void setVrnLogin(const std::string& login) override;
    int32_t getVrnId() const override;
    void setVrnId(int32_t id) override;
    int64_t getSessionId() const override;
    void setSessionId(int64_t id) override;
    void setUserSkippedAskEmailPanel(int64_t date) override;
    std::string getVersionOverride() const override;

private:
    VRN::ApplicationBaseSettings& _settings;
};

// Makes the sign-in flow: (sign-up path, interactive, completion).
using SignInFlowFactory = std::function<std::shared_ptr<authentication::SignInFlow>(
    const std::string&, bool, authentication::AuthenticationServices::TokenCompletion)>;

class KV2AuthenticationServices : public authentication::AuthenticationServices {
public:
    explicit KV2AuthenticationServices(SignInFlowFactory signInFlow = nullptr) : _signInFlow(std::move(signInFlow)) {}
    void createSession(const authentication::SessionRequest& request, SessionCompletion completion) override;
    std::shared_ptr<authentication::SignInFlow> createSignInFlow(const std::string& signupPath,
                                                                 VRN::OAuthGate::ResolutionMode mode,
                                                                 TokenCompletion completion) override;
    std::shared_ptr<authentication::MessageBox> showMessageBox(const authentication::MessageBoxRequest& request,
                                                               std::function<void()> onButton) override;
    void installSessionHandlers(const std::shared_ptr<authentication::OnlineSession>& session) override;
    void removeSessionHandlers(const std::shared_ptr<authentication::OnlineSession>& session) override;
    void sessionDidChange(const std::shared_ptr<authentication::OnlineSession>& session) override;
    void setAnalyticsPlayer(const std::string& userId, int16_t karma, int16_t eloRating) override;
    std::unique_ptr<VRN::GetAppLatestVersionWebService> createLatestVersionRequest() override;

private:
    SignInFlowFactory _signInFlow;
};

// Registers the store's partner over the settings "steamId" and "steamTicket"
// (not running without both) unless one is registered.
void installStorePartner(VRN::ApplicationBaseSettings& settings);

// Hands the web services their settings: "accountApiHost", "siteApiBase",
// "passwordStrengthHost", "oauthClientId", "oauthClientSecret" and
// "passwordStrengthApiKey" replace the built-in values when set; the hosts of
// the optional services "statusPageHost", "statusTestHost" and
// "analyticsHost" whenever present (empty turns the service off).
void applyWebServiceSettings(VRN::ApplicationBaseSettings& settings);

// Registers the token file's name with gx::WrittenFiles.
void registerAuthenticationFiles();

// Installs the manager (see the file comment) after applying the web-service
// settings; the writable folder ends with '/'.
void installAuthentication(VRN::ApplicationBaseSettings& settings, const std::string& writableFolder,
                           const std::string& userAgent, SignInFlowFactory signInFlow = nullptr);

} // namespace kvapp
