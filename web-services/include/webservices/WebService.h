#pragma once
// Base of every HTTP request object: builds the URL, headers and body from
// the service's parameters, runs the transfer on the download manager,
// decodes the answer with a response processor and calls the registered
// completions.
//
// Contract:
// - execute() registers the completion; while a transfer runs, further
//   calls only add their completion. Each completion is called once per
//   finished transfer, in registration order, on the main thread (on the
//   calling thread when the request is refused at once).
// - The error handed over is never empty for a failure: a refused or
//   failed transfer gives its "Download Error", an answer that cannot be
//   decoded "Response Parse Error", and otherwise getError() decides (the
//   base reports an HTTP status of 400 and above as "HTTP Error" whose
//   value is the status).
// - A service whose deployment credential (key or secret) is empty is
//   refused at once with "Missing Credentials": nothing is sent.
// - A destroyed or cancelled service calls nothing.
// - Parameters go out sorted by name; GET puts them in the query, POST, PUT
//   and DELETE send them as the body.
#include "webservices/Download.h"

#include "VRN/NotificationCenter.h"

#include <boost/system/error_code.hpp>

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VRN {

// Receiver of the decoding hooks; all empty by default.
class ResponseProcessorOwner {
public:
    virtual ~ResponseProcessorOwner() = default;
    virtual void beginDecodingKey(const std::string& key, const std::string& parentKey);
    virtual void endDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value);
    virtual void endDecodingAttribute(const std::string& elementKey, const std::string& attributeName,
                                      const std::string& attributeValue);
};

// "Web Service Error"; value 0 is never used.
enum class WebServiceError { ResponseParseError = 1, ResultError = 2, InvalidArgument = 3, MissingCredentials = 4 };
const boost::system::error_category& webServiceErrorCategory();
boost::system::error_code makeErrorCode(WebServiceError error);
// "HTTP Error": the value is the HTTP status.
const boost::system::error_category& httpErrorCategory();
// The service could not be had: no transfer (down, unreachable, TLS), a server fault (HTTP 5xx), or no token
// to ask with (the token service itself could not be had).
bool isServiceUnreachable(const boost::system::error_code& error);

// Posted on the main thread when a request failed in its TLS layer (the
// trust store, or a server it does not vouch for).
class SecureConnectionFailedNotification : public Notification {
public:
    SecureConnectionFailedNotification() : Notification("SecureConnectionFailedNotification") {}
};

class WebService : public ResponseProcessorOwner {
public:
    using Completion = std::function<void(WebService*, const boost::system::error_code&)>;
    enum ResponseFormat { XML = 0, JSON = 1 };

    WebService();
    ~WebService() override;
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    virtual int getMethod() const { return Download::GET; }
    virtual bool shouldEscapeParameters() const { return true; }
    virtual int getResponseFormat() const { return XML; }
    virtual bool isSecure() const { return false; }
    virtual const std::string& getHost() const = 0;
    virtual const std::string& getPath() const = 0;
    virtual void execute(Completion completion, int* handleOut = nullptr);
    virtual bool isSuccessful() const { return false; }
    // False when a key or secret the request needs was never configured.
    virtual bool hasCredentials() const { return true; }
    // False for a request whose address carries a secret: it is never logged, not even redacted.
    virtual bool logsAddress() const { return true; }
    virtual boost::system::error_code getError() const;
    virtual void processResponse(const std::shared_ptr<std::vector<char>>& body);
    virtual void prepareBody() {}
    virtual void willProcessResponse() {}
    virtual void didProcessResponse() {}

    void setHeader(const std::string& name, const std::string& value);
    void setParameter(const std::string& name, const std::string& value);
    void setParameter(const std::string& name, int value);
    void setEmptyParameter(const std::string& name);
    // Sets the whole body as one unescaped empty parameter: for JSON bodies.
    void setBodyText(const std::string& text);
    void cancel();
    bool isRunning() const { return static_cast<bool>(_transfer); }
    URL buildURL(bool includeParameters) const;
    int getHTTPStatus() const { return _httpStatus; }
    const std::map<std::string, std::string>& getHeaders() const { return _headers; }
    const std::map<std::string, std::string>& getParameters() const { return _parameters; }

    static void setUserAgent(const std::string& text);
    static const char* methodName(int method);

protected:
    void _callCompletions(const boost::system::error_code& error);
    static void _tellSecureConnectionFailed();

private:
    struct Registration {
        Completion completion;
        int handle;
    };
    void _onDownloadFinished(const std::shared_ptr<Download>& download, Download::EState state);

    std::list<Registration> _completions;
    int _lastHandle = 0;
    std::map<std::string, std::string> _parameters;
    std::map<std::string, std::string> _headers;
    std::shared_ptr<Download> _transfer;
    int _httpStatus = 0;
    std::shared_ptr<std::atomic<bool>> _alive;
};

// JSON text of a string: quoted, with quotes, backslashes and control
// characters escaped. Bodies are built with it.
std::string jsonQuote(const std::string& text);

} // namespace VRN
