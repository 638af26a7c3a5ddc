#pragma once
// Single sign-on partners: outside identities the player signs in with,
// exchanged at the token endpoint for an OAuth token. On this build the only
// partner is the game store's client, reached through StoreClient, our own
// small layer over the store's interface; it reports "not running" unless a
// store client is configured, and tests script it.
//
// Contract:
// - The registry is one process-wide ordered list that owns its partners;
//   main thread only.
// - runLoginWebService gives the caller the running login service (a second
//   call while it runs gets the same one, and no second ticket is asked
//   for); when the partner can make none, the caller's completion is not
//   called.
// - SteamSSOPartner::authenticate accepts only a store id that passes the
//   store's validity rule and then registers the push device; its
//   completion gets (partner, authenticated) every time.
// - A session ticket is asked for at most kTicketAttempts times.
// - canAuthenticate is false for the store partner while its client is not
//   running; only partners with several platform user ids offer a choice.
#include "webservices/OAuthTokenWebService.h"
#include "webservices/WebService.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VRN {

class SSOPartner {
public:
    using ServiceCompletion = std::function<void(std::shared_ptr<WebService>)>;
    using AuthCompletion = std::function<void(SSOPartner*, bool)>;

    virtual ~SSOPartner() = default;

    virtual std::string getPartnerName() const = 0;
    virtual std::string getDisplayName() const = 0;
    virtual std::string getListIconName() const = 0;
    virtual std::string getIconName() const = 0;
    virtual std::string getPartnerCode() const = 0;
    virtual std::string getPartnerUserId() const = 0;
    virtual std::string getPartnerUserName() const = 0;
    virtual std::string getToken() const { return std::string(); }
    virtual std::string getExtra() const { return std::string(); }
    virtual void callCompletion(const std::function<void()>& completion)
    {
        if (completion)
            completion();
    }
    virtual std::string getPartnerLinkId() const = 0;
    virtual bool isListedInEmailPanel() const = 0;
    virtual bool isAuthenticated() const = 0;
    virtual void authenticate(AuthCompletion completion) = 0;
    virtual void authenticateSilently() = 0;
    virtual bool canLink() const { return true; }
    // Whether a login through the partner may be offered now.
    virtual bool canAuthenticate() const { return true; }
    // Whether the player must first choose among several platform user ids.
    virtual bool hasPlatformUserIdChoice() const { return false; }
    virtual std::vector<std::string> getPlatformUserIds() const { return {}; }
    virtual void setPlatformUserId(const std::string&) {}
    virtual bool providesUserInfo() const = 0;
    virtual std::vector<std::string> getFriends() const = 0;
    virtual void createLoginWebService(const std::string& clientId, const std::string& clientSecret,
                                       ServiceCompletion completion) = 0;

    void runLoginWebService(const std::string& clientId, const std::string& clientSecret, ServiceCompletion completion);
    const std::shared_ptr<WebService>& getLoginWebService() const { return _loginWebService; }

    static const std::vector<std::unique_ptr<SSOPartner>>& getRegisteredPartners();
    static void registerPartner(std::unique_ptr<SSOPartner> partner);
    static void clearRegisteredPartners();
    static bool hasPartnerWithCode(const std::string& code);

private:
    std::shared_ptr<WebService> _loginWebService;
    // Callbacks that outlive the partner (the caller may keep the service) check it.
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

// What the store partner needs of the game store's client.
class StoreClient {
public:
    virtual ~StoreClient() = default;
    virtual bool isRunning() const = 0;
    virtual bool hasUserInterface() const = 0;
    virtual bool hasFriendsInterface() const = 0;
    virtual uint64_t getSteamId() const = 0;
    // A ticket handle (0 on failure) and the ticket's bytes.
    virtual uint32_t getAuthSessionTicket(std::vector<uint8_t>& ticket) = 0;
};

// The client of a machine without the store: never running.
class AbsentStoreClient : public StoreClient {
public:
    bool isRunning() const override { return false; }
    bool hasUserInterface() const override { return false; }
    bool hasFriendsInterface() const override { return false; }
    uint64_t getSteamId() const override { return 0; }
    uint32_t getAuthSessionTicket(std::vector<uint8_t>& ticket) override
    {
        ticket.clear();
        return 0;
    }
};

// The store's validity rule for a 64-bit id (account type, universe,
// instance and account number).
bool isValidSteamId(uint64_t steamId);

class SteamSSOPartner : public SSOPartner {
public:
    static constexpr int kTicketAttempts = 3;
    static constexpr std::size_t kTicketBufferSize = 4096;

    explicit SteamSSOPartner(int32_t applicationId,
                             std::shared_ptr<StoreClient> store = std::make_shared<AbsentStoreClient>());

    std::string getPartnerName() const override { return "Steam"; }
    std::string getDisplayName() const override { return "Steam"; }
    std::string getListIconName() const override { return "icon-steamList.png"; }
    std::string getIconName() const override { return "PartnerSteam.png"; }
    std::string getPartnerCode() const override { return "12"; }
    std::string getPartnerUserId() const override { return _partnerUserId; }
    std::string getPartnerUserName() const override { return _partnerUserId; }
    std::string getPartnerLinkId() const override { return "steam:" + _partnerUserId; }
    bool isListedInEmailPanel() const override { return false; }
    bool isAuthenticated() const override { return _authenticated; }
    void authenticate(AuthCompletion completion) override;
    void authenticateSilently() override { authenticate(nullptr); }
    bool providesUserInfo() const override { return false; }
    std::vector<std::string> getFriends() const override { return {}; }
    // Only while the store's client runs.
    bool canAuthenticate() const override { return _store && _store->isRunning(); }
    void createLoginWebService(const std::string& clientId, const std::string& clientSecret,
                               ServiceCompletion completion) override;

    int32_t getApplicationId() const { return _applicationId; }

private:
    int32_t _applicationId;
    bool _authenticated = false;
    std::string _partnerUserId;
    std::shared_ptr<StoreClient> _store;
};

} // namespace VRN
