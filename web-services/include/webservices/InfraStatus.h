#pragma once
// The infrastructure status: the hosted status page's JSON summary
// ("api/v2/status.json") read into a level (0 none, 1 minor, 2 major,
// 3 critical, 4 maintenance) with its description and link.
//
// Contract:
// - Everything runs on the main thread. A fetch starts only on request
//   (the debug console's "infraStatusTest"); a request while one runs is
//   dropped.
// - A successful answer (HTTP 200, decoded) with a known indicator sets the
//   level; when the level changed, "InfraStatusChanged" is posted once. A
//   failed transfer, a non-200 answer or an answer that cannot be decoded
//   changes nothing and posts nothing.
// - Hosts come from WebServiceSettings (status page and test pages).
#include "webservices/WebService.h"

#include "VRN/NotificationCenter.h"
#include "gx/GXObject.h"

#include <memory>
#include <string>

namespace VRN {

class InfraStatusChangedNotification : public Notification {
public:
    InfraStatusChangedNotification() : Notification("InfraStatusChanged") {}
};

// Level of an indicator text; -1 when the text is not one (exact match).
int infraStatusLevelOf(const std::string& indicator);
const char* infraStatusIndicator(int level);

class InfraStatusEndpoint : public WebService {
public:
    static std::shared_ptr<InfraStatusEndpoint> create();

    void endDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;
    int getResponseFormat() const override { return JSON; }
    const std::string& getHost() const override;
    const std::string& getPath() const override;
    bool isSuccessful() const override { return getHTTPStatus() == 200; }

    void setOverrideLevel(int level);
    void clearOverride() { _override = false; }

    const std::string& getIndicator() const { return _indicator; }
    const std::string& getDescription() const { return _description; }
    const std::string& getURL() const { return _url; }

private:
    InfraStatusEndpoint() = default;
    std::string _indicator, _description, _url;
    bool _override = false;
    int _overrideLevel = 0;
    mutable std::string _host;
};

class StatusManager {
public:
    void resetInfraStatusOverridenBaseAPI();
    // A level name ("none" ... "maintenance"); other names fetch nothing.
    void setInfraStatusOverridenBaseAPI(const std::string& levelName);

    int getLevel() const { return _level; }
    const std::string& getDescription() const { return _description; }
    const std::string& getURL() const { return _url; }
    const std::shared_ptr<InfraStatusEndpoint>& getEndpoint() const { return _endpoint; }

private:
    void _ensureEndpoint(const char* logText);
    void _executeInfraStatusEndpoint();
    void _onFetched(WebService* service, const boost::system::error_code& error);

    std::shared_ptr<InfraStatusEndpoint> _endpoint;
    int _level = 0;
    std::string _description;
    std::string _url;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// What the application object owns for its whole life; destroyed, it first
// leaves the director's scheduler (when there is a director).
class StatusManagerRunner : public gx::GXObject {
public:
    ~StatusManagerRunner() override;
    StatusManager& getStatusManager() { return _manager; }
    const StatusManager& getStatusManager() const { return _manager; }

private:
    StatusManager _manager;
};

} // namespace VRN
