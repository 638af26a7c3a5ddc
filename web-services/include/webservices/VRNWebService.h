#pragma once
// The maker's site services: HTTPS under the site API base, GET or
// form-encoded POST/PUT, XML answers with one root element holding
// "result" and "result_str" and the service's own elements.
//
// Contract:
// - getError() is "Result Error" whenever "result" is not 0, also when the
//   answer had no "result" or not the expected root element.
// - Elements inside the root are handled by name at any depth; elements
//   outside it are ignored.
// - GetAppLatestVersionWebService asks "version.php" for the latest
//   published version ("client" element, "major.minor.patch").
#include "webservices/WebService.h"

#include "VRN/Version.h"

#include <memory>
#include <string>

namespace VRN {

class VRNWebService : public WebService {
public:
    void beginDecodingKey(const std::string& key, const std::string& parentKey) override;
    void endDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;
    void endDecodingAttribute(const std::string& elementKey, const std::string& attributeName,
                              const std::string& attributeValue) override;
    bool shouldEscapeParameters() const override { return true; }
    int getResponseFormat() const override { return XML; }
    bool isSecure() const override { return true; }
    const std::string& getHost() const override;
    boost::system::error_code getError() const override;
    void prepareBody() override;

    virtual const std::string& getRootKey() const = 0;
    virtual bool onBeginDecodingKey(const std::string& key);
    virtual bool onEndDecodingKey(const std::string& key, const std::string& value);
    virtual bool onEndDecodingAttribute(const std::string& element, const std::string& name, const std::string& value);

    int getResultCode() const { return _resultCode; }
    const std::string& getResultMessage() const { return _resultMessage; }

private:
    int _resultCode = -1;
    std::string _resultMessage;
    bool _insideRoot = false;
    mutable std::string _host;
};

class GetAppLatestVersionWebService : public VRNWebService {
public:
    static std::unique_ptr<GetAppLatestVersionWebService> create(const std::string& applicationId,
                                                                 const Version& currentVersion,
                                                                 const std::string& platform,
                                                                 const std::string& channel);
    const std::string& getPath() const override;
    bool isSuccessful() const override { return getResultCode() == 0; }
    const std::string& getRootKey() const override;
    bool onEndDecodingKey(const std::string& key, const std::string& value) override;
    const Version& getLatestVersion() const { return _latest; }

private:
    Version _latest{0, 0, 0};
};

} // namespace VRN
