#pragma once
// Tests of the account-service requests: the loopback account service of
// https_server.py, a real OAuth gate with its token file, and a sign-on
// handler that signs "alice" in with her password as the sign-in panels
// would (the token is added to the gate, then handed over).
#include "WebFixture.h"

#include "webservices/Endpoint.h"
#include "webservices/OAuthGate.h"

#include "testsupport/Files.h"

#include <memory>
#include <string>
#include <vector>

namespace wstest {

class AccountTest : public WebTest {
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        VRN::WebServiceSettings::setApiHost(server.host());
        VRN::WebServiceSettings::setOAuthClientSecret("test-secret");
        gate = std::make_shared<VRN::OAuthGate>(std::make_shared<VRN::OAuthTokenFile>(dir.file("tokens")));
        gate->credentialsProvider = [](std::string& id, std::string& secret) {
            id = VRN::WebServiceSettings::oauthClientId();
            secret = VRN::WebServiceSettings::oauthClientSecret();
        };
        std::weak_ptr<VRN::OAuthGate> weak = gate;
        gate->ssoHandler = [this, weak](VRN::OAuthGate::TokenCompletion done, VRN::OAuthGate::ResolutionMode) {
            ++signOns;
            auto self = weak.lock();
            self->loginWithPassword("alice", "pw", [weak, done](std::shared_ptr<VRN::OAuthToken> token) {
                if (auto g = weak.lock(); g && token)
                    g->addToken(token, true);
                done(token);
            });
        };
    }

    // Runs the request to its completion; the error it reported.
    boost::system::error_code run(const std::shared_ptr<VRN::WebService>& service)
    {
        int calls = 0;
        boost::system::error_code error;
        service->execute([&](VRN::WebService*, const boost::system::error_code& e) { ++calls, error = e; });
        EXPECT_TRUE(pump([&] { return calls > 0; }));
        EXPECT_EQ(1, calls);
        return error;
    }
    // The requests the server got, other than token requests.
    std::vector<Request> apiRequests() const
    {
        std::vector<Request> out;
        for (auto& r : server.requests())
            if (r.path != "/main/v2/oauth/token")
                out.push_back(r);
        return out;
    }
    // A JSON fixture answered for the path ("main/v1/users" ...).
    void answer(const std::string& path, const std::string& body, int status = 200)
    {
        std::string name = path;
        for (auto& c : name)
            if (c == '/')
                c = '_';
        server.addFile(name, body, status);
    }

    testsupport::TempDir dir;
    TestServer server;
    std::shared_ptr<VRN::OAuthGate> gate;
    int signOns = 0;
};

} // namespace wstest
