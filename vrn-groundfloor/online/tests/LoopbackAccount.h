#pragma once
// Screen tests against the web services' loopback account service: the
// downloads answer on the main thread through the operation pool and trust
// the test CA, the account API is the server's, and the installed
// authentication manager holds alice's private token.
#include "AccountTestSupport.h"
#include "TestServer.h"

#include "webservices/Download.h"
#include "webservices/WebServiceSettings.h"

#include <functional>

namespace accounttest {

class LoopbackAccount {
public:
    // pumpUntil runs the main thread until its condition holds (false after its limit).
    explicit LoopbackAccount(const std::function<bool(const std::function<bool()>&)>& pumpUntil)
    {
        VRN::WebServiceSettings::reset();
        VRN::WebServiceSettings::setVerboseTransfers(false);
        VRN::WebServiceSettings::setApiHost(server.host());
        auto& downloads = VRN::DownloadManagerCurl::getInstance();
        downloads.setDispatcher(VRN::DownloadManager::operationPoolDispatcher());
        downloads.setCAFilePath(wstest::certificates().caFile());
        installed = std::make_unique<Installed>();
        authentication::AuthenticationManager::getOAuthGate()->retrieveTokenForScope(
            VRN::OAuthToken::Private, VRN::OAuthGate::Interactive,
            [this](std::shared_ptr<VRN::OAuthToken> token) { signedIn = token != nullptr; });
        pumpUntil([this] { return signedIn; });
    }
    ~LoopbackAccount()
    {
        installed.reset();
        VRN::WebServiceSettings::reset();
    }

    static bool transfersDone() { return VRN::DownloadManagerCurl::getInstance().liveCount() == 0; }
    // The fixture answered for "main/v1/user/me" (the signed-in user).
    void answerMe(const std::string& body, int status = 200) { server.addFile("main_v1_user_me", body, status); }
    std::vector<wstest::Request> requestsTo(const std::string& path) const
    {
        std::vector<wstest::Request> found;
        for (auto& request : server.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    wstest::TestServer server;
    std::unique_ptr<Installed> installed;
    bool signedIn = false;
};

} // namespace accounttest
