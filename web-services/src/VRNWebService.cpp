#include "webservices/VRNWebService.h"

#include "webservices/WebServiceSettings.h"

#include "VRN/StringUtils.h"

namespace VRN {

const std::string& VRNWebService::getHost() const
{
    _host = WebServiceSettings::siteApiBase();
    return _host;
}

void VRNWebService::beginDecodingKey(const std::string& key, const std::string&)
{
    if (!_insideRoot) {
        if (key == getRootKey())
            _insideRoot = true;
        return;
    }
    if (key != "result")
        onBeginDecodingKey(key);
}

void VRNWebService::endDecodingKey(const std::string& key, const std::string&, const std::string& value)
{
    if (!_insideRoot)
        return;
    if (key == "result")
        _resultCode = StringUtils::toInt(value);
    else if (key == "result_str")
        _resultMessage = value;
    else if (key == getRootKey())
        _insideRoot = false;
    else
        onEndDecodingKey(key, value);
}

void VRNWebService::endDecodingAttribute(const std::string& elementKey, const std::string& attributeName,
                                         const std::string& attributeValue)
{
    if (_insideRoot)
        onEndDecodingAttribute(elementKey, attributeName, attributeValue);
}

boost::system::error_code VRNWebService::getError() const
{
    if (_resultCode != 0)
        return makeErrorCode(WebServiceError::ResultError);
    return boost::system::error_code();
}

void VRNWebService::prepareBody()
{
    if (getMethod() == Download::POST || getMethod() == Download::PUT)
        setHeader("Content-Type", "application/x-www-form-urlencoded");
}

bool VRNWebService::onBeginDecodingKey(const std::string&) { return false; }
bool VRNWebService::onEndDecodingKey(const std::string&, const std::string&) { return false; }
bool VRNWebService::onEndDecodingAttribute(const std::string&, const std::string&, const std::string&) { return false; }

std::unique_ptr<GetAppLatestVersionWebService> GetAppLatestVersionWebService::create(const std::string& applicationId,
                                                                                     const Version& currentVersion,
                                                                                     const std::string& platform,
                                                                                     const std::string& channel)
{
    std::unique_ptr<GetAppLatestVersionWebService> service(new GetAppLatestVersionWebService());
    service->setParameter("app", applicationId);
    service->setParameter("v", 2);
    service->setParameter("version", currentVersion.toString());
    service->setParameter("platform", platform);
    service->setParameter("channel", channel);
    return service;
}

const std::string& GetAppLatestVersionWebService::getPath() const
{
    static const std::string path = "version.php";
    return path;
}

const std::string& GetAppLatestVersionWebService::getRootKey() const
{
    static const std::string key = "version_response";
    return key;
}

bool GetAppLatestVersionWebService::onEndDecodingKey(const std::string& key, const std::string& value)
{
    if (key != "client")
        return VRNWebService::onEndDecodingKey(key, value);
    auto parts = StringUtils::split(value, ".");
    int numbers[3] = {0, 0, 0};
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i)
        numbers[i] = StringUtils::toInt(parts[i]);
    _latest = Version(numbers[0], numbers[1], numbers[2]);
    return true;
}

} // namespace VRN
