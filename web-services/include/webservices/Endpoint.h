#pragma once
// Base of every request to the account service's REST API.
//
// Contract:
// - execute() gets a token of getScope() from the gate and sends it as
//   "Authorization: Bearer ..."; without a gate or token it completes at
//   once with "Invalid Argument" and sends nothing.
// - The answer's top-level envelope ("status", "error", "error_code",
//   "error_description", "data", "error_details") is decoded here; every
//   member below it goes to onBeginDecodingKey/onEndDecodingKey.
// - A 401 answer drops the refused token and retries once per endpoint
//   object; every failure that is not retried posts "EndpointError".
// - The completion is called once per execute() the caller made, on the
//   main thread, unless the endpoint is gone (it is held weakly). An
//   endpoint must be owned by a shared pointer.
// - Failures carry a non-empty error: the API code ("API001"-"API024",
//   "Endpoint Error" values 1-24, -1 for unknown codes), "unknown error" of
//   "Download Error" when no answer came, or the transfer's own error.
#include "webservices/OAuthGate.h"
#include "webservices/WebService.h"

#include "VRN/NotificationCenter.h"

#include <deque>
#include <memory>
#include <string>

namespace VRN {

const boost::system::error_category& endpointErrorCategory();
// 1-24 for "API001"-"API024" (whole, case-sensitive match); -1 otherwise.
int parseEndpointErrorCode(const std::string& text);
// The process-wide counter endpoints and token services number themselves by.
int nextEndpointInstanceNumber();

class EndpointErrorNotification : public Notification {
public:
    EndpointErrorNotification() : Notification("EndpointError") {}
};

class Endpoint : public WebService, public std::enable_shared_from_this<Endpoint> {
public:
    Endpoint(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode);

    void beginDecodingKey(const std::string& key, const std::string& parentKey) override;
    void endDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value) override;
    void endDecodingAttribute(const std::string& elementKey, const std::string& attributeName,
                              const std::string& attributeValue) override;
    int getMethod() const override { return Download::GET; }
    bool shouldEscapeParameters() const override { return getMethod() == Download::GET; }
    int getResponseFormat() const override { return JSON; }
    bool isSecure() const override { return true; }
    const std::string& getHost() const override;
    void execute(Completion completion, int* handleOut = nullptr) override;
    bool isSuccessful() const override;
    boost::system::error_code getError() const override;

    virtual OAuthToken::Scope getScope() const = 0;
    virtual std::string logResult() const;
    virtual void onBeginDecodingKey(const std::string& key, const std::string& parentKey);
    virtual void onEndDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value);

    int getInstanceNumber() const { return _instance; }
    int getStatus() const { return _status; }
    int getEffectiveStatus() const { return _status > 0 ? _status : getHTTPStatus(); }
    const std::string& getErrorText() const { return _error; }
    const std::string& getErrorCode() const { return _errorCode; }
    const std::string& getErrorDescription() const { return _errorDescription; }
    std::size_t getKeyDepth() const { return _keys.size(); }

protected:
    std::string _prefix() const;
    std::string _scopeSuffix() const;
    void _onToken(const std::shared_ptr<OAuthToken>& token, const Completion& completion, int* handleOut);
    void _onFinished(WebService* service, const boost::system::error_code& error,
                     const std::shared_ptr<OAuthToken>& token, const Completion& completion, int* handleOut);

    std::shared_ptr<OAuthGate> _gate;
    OAuthGate::ResolutionMode _mode;
    int _instance;
    int _status = 0;
    std::string _error;
    std::string _errorCode;
    std::string _errorDescription;
    std::deque<std::string> _keys;
    short _retryCount = 0;
    mutable std::string _host;
};

} // namespace VRN
