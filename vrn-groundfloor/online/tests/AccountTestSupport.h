#pragma once
// The authentication manager of the screen tests: installed over small
// stand-ins of the later layers' services and of the settings, with its
// token file in a test folder. The sign-in flow it is asked for either
// signs "alice" in with her password at the loopback account service, or is
// held (a sign-in that stays under way). Sessions are refused unless the
// test gives one.
#include "webservices/Authentication.h"
#include "webservices/VRNWebService.h"

#include "testsupport/Files.h"

#include <memory>
#include <string>

namespace accounttest {

class HeldFlow : public authentication::SignInFlow {
public:
    void cancel() override { ++cancels; }
    bool isDangling() const override { return false; }
    std::shared_ptr<VRN::OAuthToken> finishWhenDangling() override { return nullptr; }
    int cancels = 0;
    authentication::AuthenticationServices::TokenCompletion completion;
};

class Services : public authentication::AuthenticationServices {
public:
    void createSession(const authentication::SessionRequest&, SessionCompletion completion) override
    {
        if (session)
            return completion({}, session);
        completion(std::make_error_code(std::errc::not_supported), nullptr);
    }
    std::shared_ptr<authentication::SignInFlow>
    createSignInFlow(const std::string& path, VRN::OAuthGate::ResolutionMode, TokenCompletion completion) override
    {
        signupPath = path;
        auto flow = lastFlow = std::make_shared<HeldFlow>();
        flow->completion = completion;
        if (holdFlows)
            return flow;
        auto gate = authentication::AuthenticationManager::getOAuthGate();
        std::weak_ptr<HeldFlow> weak = flow;
        gate->loginWithPassword("alice", "pw", [gate, weak](std::shared_ptr<VRN::OAuthToken> token) {
            if (token)
                gate->addToken(token, true);
            if (auto held = weak.lock(); held && held->completion)
                held->completion(token);
        });
        return flow;
    }
    std::shared_ptr<authentication::MessageBox> showMessageBox(const authentication::MessageBoxRequest&,
                                                               std::function<void()>) override
    {
        return nullptr;
    }
    void installSessionHandlers(const std::shared_ptr<authentication::OnlineSession>&) override {}
    void removeSessionHandlers(const std::shared_ptr<authentication::OnlineSession>&) override {}
    void sessionDidChange(const std::shared_ptr<authentication::OnlineSession>&) override {}
    void setAnalyticsPlayer(const std::string&, int16_t, int16_t) override {}
    std::unique_ptr<VRN::GetAppLatestVersionWebService> createLatestVersionRequest() override { return nullptr; }

    bool holdFlows = false;
    // The session handed to the manager once signed in (none: creating one fails).
    std::shared_ptr<authentication::OnlineSession> session;
    std::string signupPath;
    std::shared_ptr<HeldFlow> lastFlow;
};

class Settings : public authentication::AccountSettings {
public:
    std::string getVrnLogin() const override { return login; }
    void setVrnLogin(const std::string& value) override { login = value; }
    int32_t getVrnId() const override { return id; }
    void setVrnId(int32_t value) override { id = value; }
    int64_t getSessionId() const override { return 0; }
    void setSessionId(int64_t) override {}
    void setUserSkippedAskEmailPanel(int64_t) override {}
    std::string getVersionOverride() const override { return {}; }
    std::string login;
    int32_t id = 0;
};

struct Installed {
    testsupport::TempDir dir;
    std::shared_ptr<Services> services = std::make_shared<Services>();
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();

    Installed()
    {
        authentication::AuthenticationManager::install(services, settings,
                                                       std::make_shared<VRN::OAuthTokenFile>(dir.file("auth-tokens")));
        authentication::AuthenticationManager::getOAuthGate()->credentialsProvider = [](std::string& id,
                                                                                        std::string& secret) {
            id = "kv-win";
            secret = "test-secret";
        };
    }
    ~Installed() { authentication::AuthenticationManager::destroyInstance(); }

    // A private token held by the gate, as after a sign-in.
    void signIn(const std::string& login, int32_t id)
    {
        settings->login = login;
        settings->id = id;
        auto token = std::make_shared<VRN::OAuthToken>(
            std::vector<VRN::OAuthToken::Scope>{VRN::OAuthToken::Public, VRN::OAuthToken::Private}, "priv-test",
            VRN::OAuthToken::Bearer, 3600.0, "", 0);
        authentication::AuthenticationManager::getOAuthGate()->addToken(token, true);
    }
};

} // namespace accounttest
