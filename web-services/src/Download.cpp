#include "webservices/Download.h"

#include "DownloadCurl.h"
#include "webservices/WebServiceSettings.h"

#include "VRN/StringUtils.h"
#include "VRN/SystemUtils.h"
#include "VRN/Worker.h"
#include "gx/GXOperationPool.h"

#include <boost/log/trivial.hpp>

#include <cstdio>
#include <cstring>

namespace VRN {

namespace {

class DownloadErrorCategoryImpl : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "Download Error"; }
    std::string message(int value) const override
    {
        switch (static_cast<DownloadError>(value)) {
        case DownloadError::NoInternetConnection:
            return "No Internet Connection";
        case DownloadError::InvalidScheme:
            return "Invalid Scheme";
        case DownloadError::UrlNotFound:
            return "Url not Found";
        case DownloadError::Unknown:
            return "unknown error";
        case DownloadError::TransferFailed:
            return "Transfer Failed";
        case DownloadError::TimedOut:
            return "Timed Out";
        case DownloadError::SecureConnectionFailed:
            return "Secure Connection Failed";
        case DownloadError::AnswerTooLarge:
            return "Answer Too Large";
        case DownloadError::RedirectRefused:
            return "Redirect Refused";
        }
        return "";
    }
};

std::mutex& userAgentMutex()
{
    static std::mutex m;
    return m;
}

std::string& userAgent()
{
    static std::string text;
    return text;
}

bool isWebScheme(const URL& url) { return url.getScheme() == "http" || url.getScheme() == "https"; }

} // namespace

const boost::system::error_category& downloadErrorCategory()
{
    static const DownloadErrorCategoryImpl category;
    return category;
}

boost::system::error_code makeErrorCode(DownloadError error)
{
    return boost::system::error_code(static_cast<int>(error), downloadErrorCategory());
}

namespace {
bool isSecureConnectionFailure(CURLcode result)
{
    switch (result) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---- Download

Download::~Download() = default;

void Download::cancel() { _state = Cancelled; }

void Download::_fail(const boost::system::error_code& error)
{
    _state = Failed;
    _error = error;
}

void Download::setUserAgent(const std::string& text)
{
    std::lock_guard<std::mutex> lock(userAgentMutex());
    userAgent() = text;
}

std::string Download::getUserAgent()
{
    std::lock_guard<std::mutex> lock(userAgentMutex());
    return userAgent();
}

// ---- DownloadManager

DownloadManager::DownloadManager() : _dispatcher(operationPoolDispatcher()) {}

DownloadManager::~DownloadManager() = default;

void DownloadManager::setDispatcher(Dispatcher dispatcher)
{
    std::lock_guard<std::mutex> lock(DownloadManagerCurl::curlMutex());
    _dispatcher = std::move(dispatcher);
}

void DownloadManager::setCAFilePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(DownloadManagerCurl::curlMutex());
    _caFile = path;
}

std::string DownloadManager::getCAFilePath() const
{
    std::lock_guard<std::mutex> lock(DownloadManagerCurl::curlMutex());
    return _caFile;
}

DownloadManager::Dispatcher DownloadManager::operationPoolDispatcher()
{
    return [](std::shared_ptr<Download> download, Download::EState state, Download::Completion completion) {
        auto pool = gx::GXOperationPool::instance();
        if (!pool || !completion)
            return;
        pool->executeInMainThread([download, state, completion] { completion(download, state); });
    };
}

void DownloadManager::_dispatch(const std::shared_ptr<Download>& download, Download::EState state,
                                const Download::Completion& completion)
{
    if (_dispatcher)
        _dispatcher(download, state, completion);
    else if (completion)
        completion(download, state);
}

// ---- DownloadManagerCurl

struct DownloadManagerCurl::Multi {
    CURLM* handle = nullptr;
    std::vector<std::shared_ptr<DownloadCurl>> pending;
};

std::mutex& DownloadManagerCurl::curlMutex()
{
    static std::mutex m;
    return m;
}

DownloadManagerCurl& DownloadManagerCurl::getInstance()
{
    static DownloadManagerCurl manager;
    return manager;
}

DownloadManagerCurl::DownloadManagerCurl() : _multi(new Multi)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    _thread = std::make_unique<Worker>("Downloads");
    _thread->runAndWait([this] { _multi->handle = curl_multi_init(); });
    _thread->post([this] { _run(); });
}

DownloadManagerCurl::~DownloadManagerCurl()
{
    _stop = true;
    if (_multi->handle)
        curl_multi_wakeup(_multi->handle);
    _thread->stop();
    std::lock_guard<std::mutex> lock(curlMutex());
    for (auto& entry : _live) {
        entry.second->cancel();
        if (auto curl = std::dynamic_pointer_cast<DownloadCurl>(entry.second)) {
            if (curl->easy() && _multi->handle)
                curl_multi_remove_handle(_multi->handle, curl->easy());
            curl->abandon();
        }
    }
    _live.clear();
    _multi->pending.clear();
    if (_multi->handle)
        curl_multi_cleanup(_multi->handle);
    _multi->handle = nullptr;
}

std::shared_ptr<Download> DownloadManagerCurl::createDownload() { return std::make_shared<DownloadCurl>(this); }

std::size_t DownloadManagerCurl::liveCount() const
{
    std::lock_guard<std::mutex> lock(curlMutex());
    return _live.size();
}

void DownloadManagerCurl::startDownload(const URL& url, Download::Completion completion, std::shared_ptr<Download>* out,
                                        std::size_t maxBytes)
{
    startRequest(url, std::move(completion), Download::GET, nullptr, out, maxBytes);
}

void DownloadManagerCurl::startRequest(const URL& url, Download::Completion completion, int method,
                                       const std::vector<char>* body, std::shared_ptr<Download>* out,
                                       std::size_t maxBytes)
{
    std::shared_ptr<Download> download;
    // Plain downloads are checked too: their addresses (avatars, news) come
    // from servers.
    if (!isWebScheme(url)) {
        download = createDownload();
        if (out)
            *out = download;
        download->_fail(makeErrorCode(DownloadError::InvalidScheme));
        BOOST_LOG_TRIVIAL(error) << "DownloadManagerCurl::startRequest - refused scheme \"" << url.getScheme() << "\"";
        if (completion)
            completion(download, Download::Failed);
        return;
    }
    if (!_createAndCheck(url, completion, download, out))
        return;
    download->setMethodAndBody(method, body);
    download->setMaxReceivedBytes(maxBytes);
    _registerAndStart(url, completion, download);
}

bool DownloadManagerCurl::_createAndCheck(const URL&, const Download::Completion& completion,
                                          std::shared_ptr<Download>& download, std::shared_ptr<Download>* out)
{
    download = createDownload();
    if (out)
        *out = download;
    if (hasInternetConnection())
        return true;
    download->_fail(makeErrorCode(DownloadError::NoInternetConnection));
    if (completion)
        completion(download, Download::Failed);
    return false;
}

void DownloadManagerCurl::_registerAndStart(const URL& url, const Download::Completion& completion,
                                            const std::shared_ptr<Download>& download)
{
    {
        std::lock_guard<std::mutex> lock(curlMutex());
        _live[download.get()] = download;
    }
    download->start(url, [this, completion](std::shared_ptr<Download> d, Download::EState state) {
        _dispatch(d, state, completion);
        if (state == Download::Succeeded || state == Download::Cancelled || state == Download::Failed)
            _live.erase(d.get());
    });
    if (download->getState() != Download::Failed) {
        if (_multi->handle)
            curl_multi_wakeup(_multi->handle);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(curlMutex());
        _live.erase(download.get());
    }
    if (completion)
        completion(download, Download::Failed);
}

void DownloadManagerCurl::_run()
{
    if (!_multi->handle)
        return;
    // While transfers are in flight libcurl is driven at least every 20 ms;
    // with none the thread sleeps until one is added (or the manager ends),
    // each of which wakes the poll.
    constexpr int kIdleWaitMs = 3600 * 1000;
    while (!_stop) {
        const bool inFlight = _pass();
        int fds = 0;
        curl_multi_poll(_multi->handle, nullptr, 0, inFlight ? 20 : kIdleWaitMs, &fds);
    }
}

bool DownloadManagerCurl::_pass()
{
    std::lock_guard<std::mutex> lock(curlMutex());
    for (auto& download : _multi->pending) {
        CURLMcode code = curl_multi_add_handle(_multi->handle, download->easy());
        if (code != CURLM_OK) {
            BOOST_LOG_TRIVIAL(error) << "curl_multi_add_handle: ERROR " << code << " FOR "
                                     << redactURLForLog(download->getURL().toString());
            download->complete(CURLE_FAILED_INIT);
        }
    }
    _multi->pending.clear();
    int running = 0;
    while (curl_multi_perform(_multi->handle, &running) == CURLM_CALL_MULTI_PERFORM) {}
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(_multi->handle, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        std::shared_ptr<DownloadCurl> found;
        for (auto& entry : _live) {
            auto curl = std::dynamic_pointer_cast<DownloadCurl>(entry.second);
            if (curl && curl->easy() == message->easy_handle) {
                found = curl;
                break;
            }
        }
        if (!found) {
            BOOST_LOG_TRIVIAL(error) << "CURL easy handle not found.";
            continue;
        }
        curl_multi_remove_handle(_multi->handle, found->easy());
        found->complete(message->data.result);
    }
    // A completion may have queued a transfer again (a redirect followed).
    return running > 0 || !_multi->pending.empty();
}

// ---- DownloadCurl (curl mutex held unless said otherwise)

namespace {

bool isSecretHeader(const std::string& name)
{
    for (const char* secret :
         {"Authorization", "Proxy-Authorization", "x-api-key", "Cookie", "Set-Cookie", "Set-Cookie2"})
        if (StringUtils::compareIgnoreCase(name, secret) == 0)
            return true;
    return false;
}

// Verbose output without credentials, sent or received: the values of
// authorisation and cookie headers and of secret query items are masked.
std::string redactHeaderBlock(const std::string& block)
{
    std::string out;
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t end = block.find('\n', at);
        std::string line = block.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? block.size() : end + 1;
        std::size_t colon = line.find(':');
        std::string name = colon == std::string::npos ? "" : line.substr(0, colon);
        if (isSecretHeader(name))
            out += name + ": ***\r\n";
        else
            out += redactURLForLog(line);
    }
    return out;
}

int debugOutput(CURL*, curl_infotype type, char* data, size_t size, void*)
{
    const char* prefix = nullptr;
    switch (type) {
    case CURLINFO_TEXT:
        prefix = "* ";
        break;
    case CURLINFO_HEADER_IN:
        prefix = "< ";
        break;
    case CURLINFO_HEADER_OUT:
        prefix = "> ";
        break;
    default:
        return 0; // bodies stay out of the diagnostics
    }
    const std::string text = redactHeaderBlock(std::string(data, size));
    std::fputs(prefix, stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 0;
}

} // namespace

DownloadCurl::~DownloadCurl() { _releaseHandles(); }

void DownloadCurl::setMethodAndBody(int method, const std::vector<char>* body)
{
    _method = method;
    if (body)
        _body = *body;
    else
        _body.clear();
}

void DownloadCurl::start(const URL& url, Completion completion)
{
    auto* manager = static_cast<DownloadManagerCurl*>(_manager);
    std::lock_guard<std::mutex> lock(DownloadManagerCurl::curlMutex());
    _url = url;
    _state = Running;
    if (!manager->_multi->handle) {
        BOOST_LOG_TRIVIAL(error) << "DownloadCurl::_start - fCurlMultiHandle not yet initialized";
        return _fail(makeErrorCode(DownloadError::TransferFailed));
    }
    _easy = curl_easy_init();
    if (!_easy) {
        BOOST_LOG_TRIVIAL(error) << "DownloadCurl::_start - Could not create CURL handle";
        return _fail(makeErrorCode(DownloadError::TransferFailed));
    }
    _received = std::make_shared<std::vector<char>>();
    _tooLarge = false;
    _redirects = 0;
    _completion = std::move(completion);
    if (!_configure()) {
        _releaseHandles();
        return _fail(makeErrorCode(DownloadError::TransferFailed));
    }
    manager->_multi->pending.push_back(shared_from_this());
}

bool DownloadCurl::_configure()
{
    auto* manager = static_cast<DownloadManagerCurl*>(_manager);
    std::memset(_errorBuffer, 0, sizeof _errorBuffer);
    curl_easy_setopt(_easy, CURLOPT_URL, _url.toString().c_str());
    curl_easy_setopt(_easy, CURLOPT_ERRORBUFFER, _errorBuffer);
    // Redirects are followed by complete(), which sees the target before
    // anything is sent there: libcurl would resend a body to any host.
    curl_easy_setopt(_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(_easy, CURLOPT_CONNECTTIMEOUT_MS, long(WebServiceSettings::connectTimeout().count()));
    curl_easy_setopt(_easy, CURLOPT_TIMEOUT_MS, long(WebServiceSettings::transferTimeout().count()));
    // An announced length over the bound fails before the body comes.
    curl_easy_setopt(_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_maxReceived));
    curl_easy_setopt(_easy, CURLOPT_WRITEFUNCTION, &DownloadCurl::_write);
    curl_easy_setopt(_easy, CURLOPT_WRITEDATA, this);
    if (!manager->_caFile.empty())
        curl_easy_setopt(_easy, CURLOPT_CAINFO, manager->_caFile.c_str());
    std::string agent = getUserAgent();
    if (!agent.empty())
        curl_easy_setopt(_easy, CURLOPT_USERAGENT, agent.c_str());
    if (WebServiceSettings::verboseTransfers()) {
        curl_easy_setopt(_easy, CURLOPT_DEBUGFUNCTION, &debugOutput);
        curl_easy_setopt(_easy, CURLOPT_VERBOSE, 1L);
    }
    if (!_setMethod())
        return false;
    _setHeaders();
    return true;
}

bool DownloadCurl::_setMethod()
{
    auto sendBody = [this] {
        curl_easy_setopt(_easy, CURLOPT_POSTFIELDSIZE, long(_body.size()));
        curl_easy_setopt(_easy, CURLOPT_POSTFIELDS, _body.data());
    };
    switch (_method) {
    case GET:
        curl_easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, "GET");
        return true;
    case POST:
        curl_easy_setopt(_easy, CURLOPT_POST, 1L);
        sendBody();
        return true;
    case PUT:
        curl_easy_setopt(_easy, CURLOPT_POST, 1L);
        curl_easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, "PUT");
        sendBody();
        return true;
    case DELETE:
        // A DELETE that carries a body sends it.
        if (!_body.empty()) {
            curl_easy_setopt(_easy, CURLOPT_POST, 1L);
            sendBody();
        }
        curl_easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        return true;
    }
    BOOST_LOG_TRIVIAL(error) << "DownloadCurl::_start - Method not implemented";
    return false;
}

void DownloadCurl::_setHeaders()
{
    for (const auto& header : _url.getParameters()) {
        if (header.first == "User-Agent")
            continue;
        _headers = curl_slist_append(_headers, (header.first + ": " + header.second).c_str());
    }
    _headers = curl_slist_append(_headers, "Connection: close");
    curl_easy_setopt(_easy, CURLOPT_HTTPHEADER, _headers);
}

size_t DownloadCurl::_write(char* data, size_t size, size_t count, void* self)
{
    auto* download = static_cast<DownloadCurl*>(self);
    const std::size_t bytes = size * count;
    // Refusing the chunk makes libcurl end the transfer (a write error).
    if (bytes > download->_maxReceived - download->_received->size()) {
        download->_tooLarge = true;
        return 0;
    }
    download->_received->insert(download->_received->end(), data, data + bytes);
    return bytes;
}

void DownloadCurl::_releaseHandles()
{
    if (_headers)
        curl_slist_free_all(_headers);
    _headers = nullptr;
    if (_easy)
        curl_easy_cleanup(_easy);
    _easy = nullptr;
}

void DownloadCurl::abandon()
{
    _releaseHandles();
    _completion = nullptr;
}

namespace {

// Where a request goes; the port always written (the scheme's own when the
// URL names none).
struct Origin {
    std::string scheme, host, port;
    bool operator==(const Origin& other) const
    {
        return StringUtils::compareIgnoreCase(scheme, other.scheme) == 0 &&
               StringUtils::compareIgnoreCase(host, other.host) == 0 && port == other.port;
    }
    bool hasScheme(const char* name) const { return StringUtils::compareIgnoreCase(scheme, name) == 0; }
    std::string text() const { return scheme + "://" + host + ":" + port; }
};

bool originOf(const char* url, Origin& out)
{
    CURLU* parsed = curl_url();
    char* parts[3] = {nullptr, nullptr, nullptr};
    const bool ok = parsed && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_SCHEME, &parts[0], 0) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_HOST, &parts[1], 0) == CURLUE_OK &&
                    curl_url_get(parsed, CURLUPART_PORT, &parts[2], CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok)
        out = {parts[0], parts[1], parts[2]};
    for (char* part : parts)
        curl_free(part);
    curl_url_cleanup(parsed);
    return ok;
}

constexpr int kMaxRedirects = 10;

// The answers that send the request elsewhere. A 304 answers a conditional request, a 300 offers
// choices, and 305 and 306 are never to be followed: each of those is the answer itself.
bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

void DownloadCurl::complete(CURLcode result)
{
    long status = 0;
    curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &status);
    _httpStatus = static_cast<uint16_t>(status & 0xFFFF);
    const char* target = nullptr;
    if (result == CURLE_OK && isRedirect(status) &&
        curl_easy_getinfo(_easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
        const boost::system::error_code refusal = _refusalOf(target);
        if (!refusal)
            return _restartAt(target, status);
        _received = std::make_shared<std::vector<char>>();
        _fail(refusal);
    } else {
        _setOutcome(result);
    }
    _finish();
}

bool DownloadCurl::_carriesSecret() const
{
    if (!_body.empty())
        return true;
    for (const auto& header : _url.getParameters())
        if (isSecretHeader(header.first))
            return true;
    for (const std::string& item : _url.getQueryItems())
        if (isSecretNameForLog(item.substr(0, item.find('='))))
            return true;
    return false;
}

boost::system::error_code DownloadCurl::_refusalOf(const char* target) const
{
    const char* current = nullptr;
    curl_easy_getinfo(_easy, CURLINFO_EFFECTIVE_URL, &current);
    Origin from, to;
    const bool parsed = current && originOf(current, from) && originOf(target, to);
    if (!parsed || !(to.hasScheme("http") || to.hasScheme("https")) ||
        (from.hasScheme("https") && to.hasScheme("http"))) {
        BOOST_LOG_TRIVIAL(error) << "DownloadCurl - redirect from " << (parsed ? from.text() : "?") << " to scheme \""
                                 << (parsed ? to.scheme : "?") << "\" refused";
        return makeErrorCode(DownloadError::InvalidScheme);
    }
    // Only the hosts are logged: the rest of either address may carry secrets.
    if (!(from == to) && _carriesSecret()) {
        BOOST_LOG_TRIVIAL(error) << "DownloadCurl - redirect from " << from.text() << " to " << to.text()
                                 << " refused: the request's credentials or body stay with their own host";
        return makeErrorCode(DownloadError::RedirectRefused);
    }
    if (_redirects >= kMaxRedirects) {
        BOOST_LOG_TRIVIAL(error) << "DownloadCurl - more than " << kMaxRedirects << " redirects on " << from.text();
        return makeErrorCode(DownloadError::TransferFailed);
    }
    return {};
}

void DownloadCurl::_restartAt(const char* target, long status)
{
    ++_redirects;
    // As browsers do: a POST becomes a GET after 301 and 302, anything but a GET after 303.
    if ((status == 303 && _method != GET) || ((status == 301 || status == 302) && _method == POST)) {
        _method = GET;
        _body.clear();
        curl_easy_setopt(_easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, "GET");
    }
    const std::string next = target; // the handle's own text, which a new URL may free
    Origin to;
    BOOST_LOG_TRIVIAL(info) << "DownloadCurl - redirect " << status << " followed to "
                            << (originOf(next.c_str(), to) ? to.text() : "?");
    curl_easy_setopt(_easy, CURLOPT_URL, next.c_str());
    std::memset(_errorBuffer, 0, sizeof _errorBuffer);
    _received = std::make_shared<std::vector<char>>();
    _tooLarge = false;
    static_cast<DownloadManagerCurl*>(_manager)->_multi->pending.push_back(shared_from_this());
}

void DownloadCurl::_setOutcome(CURLcode result)
{
    if (result != CURLE_OK && (_tooLarge || result == CURLE_FILESIZE_EXCEEDED)) {
        BOOST_LOG_TRIVIAL(error) << "DownloadCurl - answer over its bound of " << _maxReceived
                                 << " bytes refused: " << redactURLForLog(_url.toString());
        _received = std::make_shared<std::vector<char>>();
        _fail(makeErrorCode(DownloadError::AnswerTooLarge));
    } else if (result != CURLE_OK) {
        BOOST_LOG_TRIVIAL(error) << "curl_multi_perform: ERROR " << result << "  - RESPONSE: " << _httpStatus;
        DownloadError error = result == CURLE_OPERATION_TIMEDOUT     ? DownloadError::TimedOut
                              : result == CURLE_UNSUPPORTED_PROTOCOL ? DownloadError::InvalidScheme
                              : isSecureConnectionFailure(result)    ? DownloadError::SecureConnectionFailed
                                                                     : DownloadError::TransferFailed;
        _fail(makeErrorCode(error));
    } else {
        BOOST_LOG_TRIVIAL(info) << "curl_multi_perform: SUCCEED - RESPONSE: " << _httpStatus;
        _state = Succeeded;
    }
}

void DownloadCurl::_finish()
{
    if (_errorBuffer[0])
        BOOST_LOG_TRIVIAL(error) << "CURL Error Details : " << _errorBuffer;
    _releaseHandles();
    auto self = shared_from_this();
    auto completion = std::move(_completion);
    _completion = nullptr;
    if (completion)
        completion(self, _state.load());
}

} // namespace VRN
