/*
 * Fetches the service status page and turns its indicator word into a level from 0 to 4.
 * StatusManager keeps one endpoint, created when first needed, and reuses it for later requests;
 * _onFetched takes over the result and posts a notification when the level changes. An override
 * sends the request to a test host that plays a chosen level, and it stays in force until it is
 * reset.
 */
#include "webservices/InfraStatus.h"

#include "webservices/WebServiceSettings.h"

#include "gx/GXDirector.h"
#include "gx/GXScheduler.h"

#include <boost/log/trivial.hpp>

namespace VRN {

namespace {
// The position is the level, so both conversions below depend on this order and on the count of
// five.
const char* const kIndicators[] = {"none", "minor", "major", "critical", "maintenance"};
} // namespace

// Exact match only: "major" gives 2, while a word not in the table gives -1, which callers take as
// no level.
int infraStatusLevelOf(const std::string& indicator)
{
    for (int level = 0; level < 5; ++level)
        if (indicator == kIndicators[level])
            return level;
    return -1;
}

const char* infraStatusIndicator(int level) { return level >= 0 && level < 5 ? kIndicators[level] : ""; }

std::shared_ptr<InfraStatusEndpoint> InfraStatusEndpoint::create()
{
    std::shared_ptr<InfraStatusEndpoint> endpoint(new InfraStatusEndpoint());
    endpoint->setHeader("Content-Type", "application/json");
    return endpoint;
}

void InfraStatusEndpoint::endDecodingKey(const std::string& key, const std::string&, const std::string& value)
{
    // Matches by key alone, whatever the parent is, so if a key occurs more than once the last
    // value stays.
    if (key == "description")
        _description = value;
    else if (key == "indicator")
        _indicator = value;
    else if (key == "url")
        _url = value;
}

const std::string& InfraStatusEndpoint::getHost() const
{
    if (!_override)
        _host = WebServiceSettings::statusPageHost();
    else
        _host = WebServiceSettings::statusTestHost() + "/tests/status/" + infraStatusIndicator(_overrideLevel) + "/";
    return _host;
}

const std::string& InfraStatusEndpoint::getPath() const
{
    static const std::string path = "api/v2/status.json";
    return path;
}

void InfraStatusEndpoint::setOverrideLevel(int level)
{
    _override = true;
    _overrideLevel = level;
}

void StatusManager::_ensureEndpoint(const char* logText)
{
    if (_endpoint)
        return;
    BOOST_LOG_TRIVIAL(warning) << logText;
    _endpoint = InfraStatusEndpoint::create();
}

void StatusManager::resetInfraStatusOverridenBaseAPI()
{
    _ensureEndpoint("StatusManager::resetInfraStatusOverridenBaseAPI InfraStatusEndpoint was nullptr");
    _endpoint->clearOverride();
    _executeInfraStatusEndpoint();
}

void StatusManager::setInfraStatusOverridenBaseAPI(const std::string& levelName)
{
    // Must come first, since the override is stored in the endpoint. An unknown level name then
    // returns with the current override unchanged and no request.
    _ensureEndpoint("StatusManager::setInfraStatusOverridenBaseAPI InfraStatusEndpoint was nullptr");
    int level = infraStatusLevelOf(levelName);
    if (level < 0)
        return;
    _endpoint->setOverrideLevel(level);
    _executeInfraStatusEndpoint();
}

void StatusManager::_executeInfraStatusEndpoint()
{
    _ensureEndpoint("StatusManager::_executeInfraStatusEndpoint InfraStatusEndpoint was nullptr");
    // One request at a time: a call during a running request starts nothing and queues nothing.
    if (_endpoint->isRunning())
        return;
    // The callback uses a raw this, and the endpoint can be finishing a request when the manager
    // goes. The weak token expires with the manager, and the callback then does nothing.
    std::weak_ptr<bool> alive = _alive;
    _endpoint->execute([this, alive](WebService* service, const boost::system::error_code& error) {
        if (alive.lock())
            _onFetched(service, error);
    });
}

void StatusManager::_onFetched(WebService* service, const boost::system::error_code& error)
{
    // Takes a result only from the endpoint the manager holds now, because the values below are
    // read from _endpoint and not from service.
    if (!service || service != _endpoint.get()) {
        BOOST_LOG_TRIVIAL(error) << "StatusManager::_executeInfraStatusEndpoint InfraStatusEndpoint is not valid";
        return;
    }
    // A 200 whose body could not be read is no new status either.
    if (_endpoint->getHTTPStatus() != 200 || error) {
        BOOST_LOG_TRIVIAL(error) << "StatusManager::_executeInfraStatusEndpoint InfraStatusEndpoint - "
                                 << error.message() << " [" << _endpoint->getDescription() << "]";
        return;
    }
    int previous = _level;
    int level = infraStatusLevelOf(_endpoint->getIndicator());
    // An unknown indicator keeps the old level, so no change is notified, while the description
    // and URL are still taken over.
    if (level >= 0)
        _level = level;
    else
        BOOST_LOG_TRIVIAL(error) << "StatusManager::_executeInfraStatusEndpoint InfraStatusEndpoint indicator is not "
                                    "valid, status not updated";
    _description = _endpoint->getDescription();
    _url = _endpoint->getURL();
    // Posted after the fields are set, so observers read the new values. Going from "none" to
    // "major" changes 0 to 2 and notifies; a second "major" does not.
    if (_level != previous)
        NotificationCenter::getInstance().postNotification(InfraStatusChangedNotification());
}

StatusManagerRunner::~StatusManagerRunner()
{
    // Removes what is scheduled for this object, so that the scheduler does not call it after its
    // destruction. The test comes first because the director may already be gone at shut-down.
    if (gx::GXDirector::hasSharedInstance())
        gx::GXDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(this);
}

} // namespace VRN
