#include "webservices/SSOPartner.h"

#include "webservices/PushNotificationManager.h"

#include <boost/log/trivial.hpp>

namespace VRN {

namespace {

std::vector<std::unique_ptr<SSOPartner>>& registry()
{
    static std::vector<std::unique_ptr<SSOPartner>> partners;
    return partners;
}

} // namespace

// ---- SSOPartner

const std::vector<std::unique_ptr<SSOPartner>>& SSOPartner::getRegisteredPartners() { return registry(); }

void SSOPartner::registerPartner(std::unique_ptr<SSOPartner> partner)
{
    if (partner)
        registry().push_back(std::move(partner));
}

void SSOPartner::clearRegisteredPartners() { registry().clear(); }

bool SSOPartner::hasPartnerWithCode(const std::string& code)
{
    if (code.empty())
        return false;
    for (const auto& partner : registry())
        if (partner->getPartnerCode() == code)
            return true;
    return false;
}

void SSOPartner::runLoginWebService(const std::string& clientId, const std::string& clientSecret,
                                    ServiceCompletion completion)
{
    if (_loginWebService && _loginWebService->isRunning()) {
        BOOST_LOG_TRIVIAL(info) << "Create login web service - a service is already running";
        if (completion)
            completion(_loginWebService);
        return;
    }
    BOOST_LOG_TRIVIAL(info) << "Create login web service";
    std::weak_ptr<int> alive = _lifetime;
    createLoginWebService(clientId, clientSecret, [this, alive, completion](std::shared_ptr<WebService> service) {
        if (alive.expired())
            return;
        _loginWebService = service;
        if (!service)
            return;
        BOOST_LOG_TRIVIAL(info) << "Running login web service";
        WebService* raw = service.get();
        service->execute([this, alive, raw](WebService*, const boost::system::error_code&) {
            if (!alive.expired() && _loginWebService.get() == raw)
                _loginWebService.reset();
        });
        if (completion)
            completion(service);
    });
}

// ---- Steam

bool isValidSteamId(uint64_t steamId)
{
    const uint32_t account = static_cast<uint32_t>(steamId & 0xffffffffu);
    const uint32_t instance = static_cast<uint32_t>((steamId >> 32) & 0xfffffu);
    const uint32_t type = static_cast<uint32_t>((steamId >> 52) & 0xfu);
    const uint32_t universe = static_cast<uint32_t>((steamId >> 56) & 0xffu);
    if (type < 1 || type > 10 || universe < 1 || universe > 4)
        return false;
    if (type == 1)
        return account != 0 && instance == 1;
    if (type == 7)
        return account != 0 && instance == 0;
    if (type == 3)
        return account != 0;
    return true;
}

SteamSSOPartner::SteamSSOPartner(int32_t applicationId, std::shared_ptr<StoreClient> store)
    : _applicationId(applicationId), _store(store ? std::move(store) : std::make_shared<AbsentStoreClient>())
{
    BOOST_LOG_TRIVIAL(info) << "Steam app ID " << applicationId;
}

void SteamSSOPartner::authenticate(AuthCompletion completion)
{
    _partnerUserId.clear();
    _authenticated = false;
    if (_store->isRunning() && _store->hasUserInterface()) {
        uint64_t id = _store->getSteamId();
        if (isValidSteamId(id)) {
            _partnerUserId = std::to_string(id);
            BOOST_LOG_TRIVIAL(info) << "User authenticated with Steam ID : " << _partnerUserId;
            static_cast<PushNotificationManagerSteam&>(PushNotificationManager::getInstance()).registerSteamDevice(id);
            _authenticated = true;
        }
    }
    if (completion)
        completion(this, _authenticated);
}

void SteamSSOPartner::createLoginWebService(const std::string& clientId, const std::string& clientSecret,
                                            ServiceCompletion completion)
{
    if (!_store->isRunning()) {
        BOOST_LOG_TRIVIAL(info) << "Steam API is NOT available";
        return completion(nullptr);
    }
    if (!_store->hasFriendsInterface()) {
        BOOST_LOG_TRIVIAL(info) << "SteamFriends API is NOT available";
        return completion(nullptr);
    }
    BOOST_LOG_TRIVIAL(info) << "Creating login web service for Steam environment";
    std::vector<uint8_t> ticket;
    for (int attempt = 0; attempt < kTicketAttempts; ++attempt) {
        ticket.clear();
        uint32_t handle = _store->getAuthSessionTicket(ticket);
        if (handle != 0 && !ticket.empty() && ticket.size() <= kTicketBufferSize) {
            completion(OAuthTokenWebService::createForSteamPartner(clientId, clientSecret, _applicationId, ticket));
            return;
        }
    }
    // Without a ticket there is nothing to exchange: no login service.
    BOOST_LOG_TRIVIAL(info) << "Steam gave no session ticket";
    completion(nullptr);
}

} // namespace VRN
