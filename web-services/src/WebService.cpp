#include "webservices/WebService.h"

#include "webservices/ResponseProcessor.h"
#include "webservices/WebServiceSettings.h"

#include "VRN/StringUtils.h"

#include "gx/GXOperationPool.h"

#include "VRN/Logging.h"

#include <boost/log/keywords/channel.hpp>
#include <boost/log/trivial.hpp>

#include <cstdio>
#include <mutex>

namespace VRN {

namespace {

class WebServiceErrorCategoryImpl : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "Web Service Error"; }
    std::string message(int value) const override
    {
        switch (static_cast<WebServiceError>(value)) {
        case WebServiceError::ResponseParseError:
            return "Response Parse Error";
        case WebServiceError::ResultError:
            return "Result Error";
        case WebServiceError::InvalidArgument:
            return "Invalid Argument";
        case WebServiceError::MissingCredentials:
            return "Missing Credentials";
        }
        return "";
    }
};

class HTTPErrorCategoryImpl : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "HTTP Error"; }
    std::string message(int value) const override { return "HTTP status " + std::to_string(value); }
};

VRN::ChannelLogger& channel()
{
    static VRN::ChannelLogger logger(boost::log::keywords::channel = std::string("WebService"));
    return logger;
}

std::mutex& agentMutex()
{
    static std::mutex m;
    return m;
}

std::string& agent()
{
    static std::string text;
    return text;
}

} // namespace

void ResponseProcessorOwner::beginDecodingKey(const std::string&, const std::string&) {}
void ResponseProcessorOwner::endDecodingKey(const std::string&, const std::string&, const std::string&) {}
void ResponseProcessorOwner::endDecodingAttribute(const std::string&, const std::string&, const std::string&) {}

const boost::system::error_category& webServiceErrorCategory()
{
    static const WebServiceErrorCategoryImpl category;
    return category;
}

boost::system::error_code makeErrorCode(WebServiceError error)
{
    return boost::system::error_code(static_cast<int>(error), webServiceErrorCategory());
}

const boost::system::error_category& httpErrorCategory()
{
    static const HTTPErrorCategoryImpl category;
    return category;
}

WebService::WebService() : _alive(std::make_shared<std::atomic<bool>>(true))
{
    std::lock_guard<std::mutex> lock(agentMutex());
    _headers["User-Agent"] = agent();
}

WebService::~WebService()
{
    _alive->store(false);
    if (_transfer)
        _transfer->cancel();
    _transfer.reset();
    _completions.clear();
}

void WebService::setUserAgent(const std::string& text)
{
    std::lock_guard<std::mutex> lock(agentMutex());
    agent() = text;
}

const char* WebService::methodName(int method)
{
    switch (method) {
    case Download::GET:
        return "GET";
    case Download::POST:
        return "POST";
    case Download::PUT:
        return "PUT";
    case Download::DELETE:
        return "DELETE";
    }
    return "";
}

void WebService::setHeader(const std::string& name, const std::string& value) { _headers[name] = value; }
void WebService::setParameter(const std::string& name, const std::string& value) { _parameters[name] = value; }
void WebService::setParameter(const std::string& name, int value) { _parameters[name] = std::to_string(value); }
void WebService::setEmptyParameter(const std::string& name) { _parameters[name] = std::string(); }
void WebService::setBodyText(const std::string& text) { setEmptyParameter(text); }

boost::system::error_code WebService::getError() const
{
    if (_httpStatus >= 400)
        return boost::system::error_code(_httpStatus, httpErrorCategory());
    return boost::system::error_code();
}

void WebService::cancel()
{
    if (_transfer)
        _transfer->cancel();
    _transfer.reset();
    _completions.clear();
}

URL WebService::buildURL(bool includeParameters) const
{
    URL url;
    url.parse(std::string(isSecure() ? "https://" : "http://") + getHost() + getPath());
    for (const auto& header : _headers)
        url.setParameter(header.first, header.second);
    if (!includeParameters)
        return url;
    bool escape = shouldEscapeParameters();
    for (const auto& parameter : _parameters) {
        if (parameter.second.empty())
            url.addQueryItem(parameter.first, escape);
        else
            url.addQueryParameter(parameter.first, parameter.second, escape);
    }
    return url;
}

void WebService::execute(Completion completion, int* handleOut)
{
    if (completion) {
        _completions.push_back({std::move(completion), ++_lastHandle});
        if (handleOut)
            *handleOut = _lastHandle;
    }
    if (_transfer)
        return;
    if (!hasCredentials()) {
        BOOST_LOG_SEV(channel(), boost::log::trivial::warning)
            << "WebService refused: no key or secret configured for " << getPath();
        _callCompletions(makeErrorCode(WebServiceError::MissingCredentials));
        return;
    }
    prepareBody();
    int method = getMethod();
    bool withBody = method == Download::POST || method == Download::PUT || method == Download::DELETE;
    URL url = buildURL(!withBody);
    std::vector<char> body;
    if (withBody) {
        std::string text = buildURL(true).getQuery();
        body.assign(text.begin(), text.end());
    }
    auto alive = _alive;
    auto* self = this;
    auto done = [alive, self](std::shared_ptr<Download> download, Download::EState state) {
        if (alive->load())
            self->_onDownloadFinished(download, state);
    };
    // The transfer pointer is set before the request can complete.
    DownloadManagerCurl::getInstance().startRequest(url, done, method, body.empty() ? nullptr : &body, &_transfer);
    if (alive->load() && _transfer && _transfer->getState() == Download::Running)
        BOOST_LOG_SEV(channel(), boost::log::trivial::debug)
            << "WebService running: [" << methodName(method) << "] "
            << (logsAddress() ? redactURLForLog(url.toString()) : getPath());
}

void WebService::_onDownloadFinished(const std::shared_ptr<Download>& download, Download::EState state)
{
    if (!_transfer || _transfer != download)
        return;
    _httpStatus = download->getHTTPStatus();
    if (state == Download::Failed) {
        _transfer.reset();
        if (download->getError() == makeErrorCode(DownloadError::SecureConnectionFailed))
            _tellSecureConnectionFailed();
        _callCompletions(download->getError() ? download->getError() : makeErrorCode(DownloadError::TransferFailed));
        return;
    }
    if (state != Download::Succeeded)
        return;
    _transfer.reset();
    if (_httpStatus == 204)
        return _callCompletions(getError());
    processResponse(download->getReceivedData());
}

bool isServiceUnreachable(const boost::system::error_code& error)
{
    if (!error)
        return false;
    if (error.category() == downloadErrorCategory())
        return true;
    if (error.category() == httpErrorCategory())
        return error.value() >= 500;
    return error == makeErrorCode(WebServiceError::InvalidArgument);
}

void WebService::_tellSecureConnectionFailed()
{
    auto post = [] { NotificationCenter::getInstance().postNotification(SecureConnectionFailedNotification()); };
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThread(post);
    else
        post();
}

void WebService::processResponse(const std::shared_ptr<std::vector<char>>& body)
{
    auto processor = ResponseProcessor::create(getResponseFormat(), this, body);
    willProcessResponse();
    boost::system::error_code error;
    if (processor->process()) {
        didProcessResponse();
        error = getError();
    } else {
        error = makeErrorCode(WebServiceError::ResponseParseError);
    }
    _callCompletions(error);
}

void WebService::_callCompletions(const boost::system::error_code& error)
{
    auto registrations = std::move(_completions);
    _completions.clear();
    auto alive = _alive;
    for (auto& registration : registrations) {
        // A completion may destroy the service; later ones still get the
        // pointer they registered for, as the caller owns that.
        if (!alive->load())
            return;
        registration.completion(this, error);
    }
}

std::string jsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace VRN
