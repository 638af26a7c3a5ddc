/*
 * Runs HTTP and HTTPS transfers through libcurl on a background thread. A request passes the
 * scheme and connection checks, is registered in _live, then set up by DownloadCurl::start() and
 * queued in pending. On the downloads thread _run() repeats _pass(), which hands queued transfers
 * to the multi handle, drives them and gives finished ones to complete(). There a redirect is
 * vetted and queued again, or the outcome is settled and the completion goes out through
 * _dispatch(). curlMutex() guards the shared lists and settings, and the first transfer loads
 * libcurl.
 */
#include "webservices/Download.h"

#include "DownloadCurl.h"
#include "webservices/WebServiceSettings.h"

#include "VRN/StringUtils.h"
#include "VRN/SystemUtils.h"
#include "VRN/Worker.h"
#include "gx/GXOperationPool.h"

#include <boost/log/trivial.hpp>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

namespace VRN {

namespace {

class DownloadErrorCategoryImpl : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "Download Error"; }
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when one is added. A value outside the enumeration falls through to the empty string.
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

// The mutex and the text are function-local statics, so both exist as soon as they are first asked
// for, even from another file's static initialiser.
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

// Tests the address a request starts with. Redirect targets don't pass through here: _refusalOf()
// checks their scheme once a server has named them.
bool isWebScheme(const URL& url) { return url.getScheme() == "http" || url.getScheme() == "https"; }

} // namespace

// Codes have to share this single instance: Boost tells categories without an id apart by address,
// so a second object would make equal values compare unequal.
const boost::system::error_category& downloadErrorCategory()
{
    static const DownloadErrorCategoryImpl category;
    return category;
}

// complete() tests the code _refusalOf() returns as a bool, so an enumerator used for a refusal
// must not be zero: zero would read as "no refusal" and the redirect would be followed.
boost::system::error_code makeErrorCode(DownloadError error)
{
    return boost::system::error_code(static_cast<int>(error), downloadErrorCategory());
}

namespace {
// The codes _setOutcome() reports as SecureConnectionFailed. A TLS-related code missing from this
// list ends up as the general TransferFailed.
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

// Takes the curl mutex because _dispatch() reads the dispatcher on the downloads thread while
// _pass() holds that mutex. An empty dispatcher is allowed and makes completions run directly.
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

// Builds the default dispatcher, which moves completions from the downloads thread to the main
// thread. The queued task holds its own reference to the download, so the object outlives its
// removal from _live. It delivers the state captured here, not one read later. Without a pool the
// completion is dropped.
DownloadManager::Dispatcher DownloadManager::operationPoolDispatcher()
{
    return [](std::shared_ptr<Download> download, Download::EState state, Download::Completion completion) {
        auto pool = gx::GXOperationPool::instance();
        if (!pool || !completion)
            return;
        pool->executeInMainThread([download, state, completion] { completion(download, state); });
    };
}

// Reached from _finish() with the curl mutex held, so the dispatcher runs under it. With no
// dispatcher the completion itself does too, on the downloads thread: it must then not start a
// transfer or call a setter here, since the mutex isn't recursive and the thread would block on
// itself.
void DownloadManager::_dispatch(const std::shared_ptr<Download>& download, Download::EState state,
                                const Download::Completion& completion)
{
    if (_dispatcher)
        _dispatcher(download, state, completion);
    else if (completion)
        completion(download, state);
}

// ---- libcurl, opened by the downloads thread

namespace {

// libcurl and the two dozen libraries it brings (TLS, LDAP, Kerberos, IDN,
// SSH, ...) are opened by the downloads thread for the first transfer, not
// with the program: the dynamic linker would otherwise map them and resolve
// their symbols before main(), and every library it loads later (the GL
// driver) would search them too. Only this file calls libcurl.
struct CurlLibrary {
    // decltype only takes the type of each function and makes no reference to its symbol, so the
    // program can use the header's signatures without being linked to libcurl.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    // Calls through these variadic pointers get no argument conversion or checking. Callers must
    // pass exactly the type the option expects, hence the 1L literals and the long and curl_off_t
    // casts.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// Filled once by openLibcurl() on the downloads thread; read only once a
// multi handle was made with it (every caller checks for one first).
CurlLibrary& libcurl()
{
    static CurlLibrary library;
    return library;
}

// The library's own name (its ABI has kept it since 2006).
constexpr const char* kLibcurl = "libcurl.so.4";

// The pointer type is deduced from the field, so the name and the field passed together must
// belong to the same function: nothing checks that they match.
template <typename F> bool bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(::dlsym(library, name));
    if (!function)
        BOOST_LOG_TRIVIAL(error) << "DownloadManagerCurl - " << kLibcurl << " has no " << name;
    return function != nullptr;
}

// Opens libcurl and initialises it; false (logged) when it cannot be had.
bool openLibcurl()
{
    // RTLD_NOW resolves the library's symbols here, so an unusable installation fails at this call
    // and not in the middle of a transfer. RTLD_LOCAL keeps its symbols out of the lookup for
    // libraries loaded later.
    void* library = ::dlopen(kLibcurl, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        BOOST_LOG_TRIVIAL(error) << "DownloadManagerCurl - cannot open " << kLibcurl << ": " << (why ? why : "");
        return false;
    }
    CurlLibrary& l = libcurl();
    // The chain stops at the first missing function and leaves the later fields null. That is
    // harmless because the result is then false, _open() makes no multi handle, and callers check
    // the handle before using the table.
    const bool bound =
        bind(library, "curl_global_init", l.global_init) && bind(library, "curl_multi_init", l.multi_init) &&
        bind(library, "curl_multi_cleanup", l.multi_cleanup) && bind(library, "curl_multi_wakeup", l.multi_wakeup) &&
        bind(library, "curl_multi_poll", l.multi_poll) && bind(library, "curl_multi_add_handle", l.multi_add_handle) &&
        bind(library, "curl_multi_remove_handle", l.multi_remove_handle) &&
        bind(library, "curl_multi_perform", l.multi_perform) &&
        bind(library, "curl_multi_info_read", l.multi_info_read) && bind(library, "curl_easy_init", l.easy_init) &&
        bind(library, "curl_easy_setopt", l.easy_setopt) && bind(library, "curl_easy_getinfo", l.easy_getinfo) &&
        bind(library, "curl_easy_cleanup", l.easy_cleanup) && bind(library, "curl_slist_append", l.slist_append) &&
        bind(library, "curl_slist_free_all", l.slist_free_all) && bind(library, "curl_url", l.url) &&
        bind(library, "curl_url_set", l.url_set) && bind(library, "curl_url_get", l.url_get) &&
        bind(library, "curl_url_cleanup", l.url_cleanup) && bind(library, "curl_free", l.free);
    // The library stays open for the rest of the process, as a linked one would.
    return bound && l.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace

// ---- DownloadManagerCurl

struct DownloadManagerCurl::Multi {
    // Null until the opening task succeeds and again after _shutDown(). It is written before the
    // promise is fulfilled, so a thread that has waited on opened sees its final value.
    CURLM* handle = nullptr;
    // Transfers set up but not yet added to the multi handle. The downloads thread may be inside
    // multi_poll, which runs without the mutex, and a multi handle must not be changed from
    // another thread meanwhile. So start() and _restartAt() queue here and _pass() does the
    // adding.
    std::vector<std::shared_ptr<DownloadCurl>> pending;
    // Ready once the downloads thread has opened libcurl and made the handle
    // (or could not); given its task by the first transfer.
    std::once_flag once;
    std::shared_future<void> opened;
};

// Guards _live, pending, the CA path, the dispatcher and the set-up and completion of transfers.
// It isn't recursive. Where the user agent's mutex is needed as well, this one is taken first.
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
    _thread = std::make_unique<Worker>("Downloads");
}

// Called by start() with the curl mutex held, and blocks until libcurl is open or has failed to
// open. The opening task must therefore never take that mutex, or both threads would wait for each
// other. _run() does take it, but it is a separate, later task that this wait doesn't depend on.
void DownloadManagerCurl::_open()
{
    // The thread's first task, given with the first transfer: a program that
    // sends nothing while it starts opens no libcurl then.
    std::call_once(_multi->once, [this] {
        // Shared with the task, because the promise has to live until the task has run or been
        // dropped, whichever comes first.
        auto opened = std::make_shared<std::promise<void>>();
        _multi->opened = opened->get_future().share();
        _thread->post([this, opened] {
            if (openLibcurl()) {
                _multi->handle = libcurl().multi_init();
                // Setting libcurl up set up its TLS library, whose own clean-up
                // now runs at exit before this manager's destructor would:
                // the transfers end first, so nothing reads through it after.
                // The log they write to is set up before (by this line), so
                // it outlasts them.
                BOOST_LOG_TRIVIAL(debug) << "DownloadManagerCurl - " << kLibcurl << " opened";
                std::atexit([] { getInstance()._shutDown(); });
            }
            opened->set_value();
        });
        _thread->post([this] { _run(); });
    });
    // A task the worker dropped unrun breaks the promise: that ends the wait too.
    _multi->opened.wait();
}

DownloadManagerCurl::~DownloadManagerCurl() { _shutDown(); }

// Runs from the exit handler or the destructor, whichever is first; the exchange turns the second
// call into a no-op. The thread is stopped before the curl mutex is taken, because a pass still
// under way needs that mutex to finish.
void DownloadManagerCurl::_shutDown()
{
    if (_shutting.exchange(true))
        return;
    // Opened or not, nothing is opened now; a thread opening it is waited for.
    std::call_once(_multi->once, [] {});
    if (_multi->opened.valid())
        _multi->opened.wait();
    // Set before the wake-up, so the loop sees it when the poll returns. A wake-up sent while no
    // poll is waiting is kept for the next one; otherwise the thread could sleep out its idle wait
    // first.
    _stop = true;
    if (_multi->handle)
        libcurl().multi_wakeup(_multi->handle);
    _thread->stop();
    std::lock_guard<std::mutex> lock(curlMutex());
    for (auto& entry : _live) {
        entry.second->cancel();
        if (auto curl = std::dynamic_pointer_cast<DownloadCurl>(entry.second)) {
            if (curl->easy() && _multi->handle)
                libcurl().multi_remove_handle(_multi->handle, curl->easy());
            // Callers may still hold this download after _live is cleared. Giving up its handles
            // now means its destructor has nothing left to free through libcurl, and its
            // completion is dropped without being called. The easy handles also have to go before
            // multi_cleanup().
            curl->abandon();
        }
    }
    _live.clear();
    _multi->pending.clear();
    if (_multi->handle)
        libcurl().multi_cleanup(_multi->handle);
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

// A refused scheme or a missing connection is reported by calling the completion directly, on the
// caller's thread and before this returns, not through the dispatcher. The out pointer is filled
// first, so the completion can already use it.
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

// The download is registered before it starts, since _pass() looks finished transfers up in _live
// and could otherwise meet one it doesn't know. The lock is released before start(), which takes
// the same mutex.
void DownloadManagerCurl::_registerAndStart(const URL& url, const Download::Completion& completion,
                                            const std::shared_ptr<Download>& download)
{
    {
        std::lock_guard<std::mutex> lock(curlMutex());
        _live[download.get()] = download;
    }
    // Runs inside _pass() with the curl mutex already held, so the erase needs no lock of its own
    // and taking one would deadlock. The caller in _finish() keeps its own reference, so erasing
    // the entry doesn't destroy the object in use.
    download->start(url, [this, completion](std::shared_ptr<Download> d, Download::EState state) {
        _dispatch(d, state, completion);
        if (state == Download::Succeeded || state == Download::Cancelled || state == Download::Failed)
            _live.erase(d.get());
    });
    // start() reports a set-up failure only through the state and doesn't call the completion, so
    // the code below undoes the registration and reports it. Otherwise the transfer is queued and
    // the thread, perhaps in its long idle poll, must be woken to add it.
    if (download->getState() != Download::Failed) {
        if (_multi->handle)
            libcurl().multi_wakeup(_multi->handle);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(curlMutex());
        _live.erase(download.get());
    }
    if (completion)
        completion(download, Download::Failed);
}

// Ends at once when libcurl could not be opened; start() then fails each transfer for want of a
// handle.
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
        // Polls without the curl mutex, so other threads can queue transfers while this one
        // sleeps. A wake-up that arrives between the pass and this call isn't lost: the poll
        // returns immediately.
        libcurl().multi_poll(_multi->handle, nullptr, 0, inFlight ? 20 : kIdleWaitMs, &fds);
    }
}

// One round under the curl mutex: add what is queued, let libcurl work, then settle what has
// finished. The result picks the next poll's wait. If the only transfer has just been redirected,
// running is 0 but pending holds 1, so it returns true and the poll lasts 20 ms, not an hour.
bool DownloadManagerCurl::_pass()
{
    std::lock_guard<std::mutex> lock(curlMutex());
    for (auto& download : _multi->pending) {
        CURLMcode code = libcurl().multi_add_handle(_multi->handle, download->easy());
        if (code != CURLM_OK) {
            BOOST_LOG_TRIVIAL(error) << "curl_multi_add_handle: ERROR " << code << " FOR "
                                     << redactURLForLog(download->getURL().toString());
            // With an error code complete() never follows a redirect, so it can't append to
            // pending while this loop walks it.
            download->complete(CURLE_FAILED_INIT);
        }
    }
    _multi->pending.clear();
    int running = 0;
    while (libcurl().multi_perform(_multi->handle, &running) == CURLM_CALL_MULTI_PERFORM) {}
    int left = 0;
    while (CURLMsg* message = libcurl().multi_info_read(_multi->handle, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        std::shared_ptr<DownloadCurl> found;
        // _live is keyed by the object's address while libcurl reports the easy handle, so the
        // entry is searched for. The copied pointer keeps the download alive when its completion
        // erases the entry.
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
        libcurl().multi_remove_handle(_multi->handle, found->easy());
        found->complete(message->data.result);
    }
    // A completion may have queued a transfer again (a redirect followed).
    return running > 0 || !_multi->pending.empty();
}

// ---- DownloadCurl (curl mutex held unless said otherwise)

namespace {

// Serves two purposes: these headers are masked in the verbose output, and _carriesSecret() uses
// them to hold back a redirect to another origin. Adding a name changes both.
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
        // Each line keeps its newline. In "A: 1\nB" the first newline is at 4, so the line is the
        // 5 characters from 0 and the next starts at 5. The last one has no newline, takes the
        // rest and ends the loop.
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
    // libcurl's data isn't null-terminated, so the string is built from the length. The callback
    // has to return 0.
    const std::string text = redactHeaderBlock(std::string(data, size));
    std::fputs(prefix, stderr);
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 0;
}

} // namespace

DownloadCurl::~DownloadCurl() { _releaseHandles(); }

// Copies the body, so the caller's vector may go once this returns. Must come before start(),
// which hands libcurl a pointer into the copy.
void DownloadCurl::setMethodAndBody(int method, const std::vector<char>* body)
{
    _method = method;
    if (body)
        _body = *body;
    else
        _body.clear();
}

// Sets the transfer up and queues it; nothing is sent yet. The object must already be owned by a
// shared_ptr, as createDownload() makes it, because the queue takes a reference through
// shared_from_this().
void DownloadCurl::start(const URL& url, Completion completion)
{
    auto* manager = static_cast<DownloadManagerCurl*>(_manager);
    std::lock_guard<std::mutex> lock(DownloadManagerCurl::curlMutex());
    _url = url;
    _state = Running;
    manager->_open();
    if (!manager->_multi->handle) {
        BOOST_LOG_TRIVIAL(error) << "DownloadCurl::_start - fCurlMultiHandle not yet initialized";
        return _fail(makeErrorCode(DownloadError::TransferFailed));
    }
    _easy = libcurl().easy_init();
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

// libcurl copies the strings given here, so temporaries will do, but keeps the plain pointers to
// the error buffer, this object, the body and the header list. Those must stay put until the easy
// handle is released.
bool DownloadCurl::_configure()
{
    auto* manager = static_cast<DownloadManagerCurl*>(_manager);
    std::memset(_errorBuffer, 0, sizeof _errorBuffer);
    libcurl().easy_setopt(_easy, CURLOPT_URL, _url.toString().c_str());
    libcurl().easy_setopt(_easy, CURLOPT_ERRORBUFFER, _errorBuffer);
    // Redirects are followed by complete(), which sees the target before
    // anything is sent there: libcurl would resend a body to any host.
    libcurl().easy_setopt(_easy, CURLOPT_FOLLOWLOCATION, 0L);
    libcurl().easy_setopt(_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which isn't workable in a program with
    // several threads.
    libcurl().easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
    libcurl().easy_setopt(_easy, CURLOPT_CONNECTTIMEOUT_MS, long(WebServiceSettings::connectTimeout().count()));
    libcurl().easy_setopt(_easy, CURLOPT_TIMEOUT_MS, long(WebServiceSettings::transferTimeout().count()));
    // An announced length over the bound fails before the body comes.
    libcurl().easy_setopt(_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_maxReceived));
    libcurl().easy_setopt(_easy, CURLOPT_WRITEFUNCTION, &DownloadCurl::_write);
    libcurl().easy_setopt(_easy, CURLOPT_WRITEDATA, this);
    // Read under the curl mutex that start() holds, so a path set later applies to transfers
    // started after it. An empty path leaves libcurl's own default in place.
    if (!manager->_caFile.empty())
        libcurl().easy_setopt(_easy, CURLOPT_CAINFO, manager->_caFile.c_str());
    std::string agent = getUserAgent();
    if (!agent.empty())
        libcurl().easy_setopt(_easy, CURLOPT_USERAGENT, agent.c_str());
    if (WebServiceSettings::verboseTransfers()) {
        libcurl().easy_setopt(_easy, CURLOPT_DEBUGFUNCTION, &debugOutput);
        libcurl().easy_setopt(_easy, CURLOPT_VERBOSE, 1L);
    }
    if (!_setMethod())
        return false;
    _setHeaders();
    return true;
}

// Returns false for an unknown method, which start() turns into TransferFailed. A body given with
// GET isn't sent.
bool DownloadCurl::_setMethod()
{
    auto sendBody = [this] {
        // The size is passed separately because the body may contain zero bytes, which would
        // otherwise end it early.
        libcurl().easy_setopt(_easy, CURLOPT_POSTFIELDSIZE, long(_body.size()));
        libcurl().easy_setopt(_easy, CURLOPT_POSTFIELDS, _body.data());
    };
    switch (_method) {
    case GET:
        libcurl().easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, "GET");
        return true;
    case POST:
        libcurl().easy_setopt(_easy, CURLOPT_POST, 1L);
        sendBody();
        return true;
    case PUT:
        // POST makes libcurl send the body from memory, and the custom request then changes only
        // the word on the request line. DELETE with a body works the same way.
        libcurl().easy_setopt(_easy, CURLOPT_POST, 1L);
        libcurl().easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, "PUT");
        sendBody();
        return true;
    case DELETE:
        // A DELETE that carries a body sends it.
        if (!_body.empty()) {
            libcurl().easy_setopt(_easy, CURLOPT_POST, 1L);
            sendBody();
        }
        libcurl().easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, "DELETE");
        return true;
    }
    BOOST_LOG_TRIVIAL(error) << "DownloadCurl::_start - Method not implemented";
    return false;
}

// The URL's parameters are the request's headers, not its query. libcurl doesn't copy the list, so
// it stays in _headers until _releaseHandles().
void DownloadCurl::_setHeaders()
{
    for (const auto& header : _url.getParameters()) {
        // The agent comes from setUserAgent() through _configure(); a header of that name in the
        // list would take its place.
        if (header.first == "User-Agent")
            continue;
        _headers = libcurl().slist_append(_headers, (header.first + ": " + header.second).c_str());
    }
    _headers = libcurl().slist_append(_headers, "Connection: close");
    libcurl().easy_setopt(_easy, CURLOPT_HTTPHEADER, _headers);
}

// Called by libcurl from multi_perform, so the curl mutex is held. What has been received never
// exceeds the bound, so the subtraction can't wrap, whereas adding the sizes could. With a bound
// of 100 and 90 received, a chunk of 10 fits and one of 11 is refused whole.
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

// May be called repeatedly, as _finish(), abandon() and the destructor do: freed pointers become
// null. With nothing to free it never touches the function table, so it also works when libcurl
// was not opened.
void DownloadCurl::_releaseHandles()
{
    if (_headers)
        libcurl().slist_free_all(_headers);
    _headers = nullptr;
    if (_easy)
        libcurl().easy_cleanup(_easy);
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
    CURLU* parsed = libcurl().url();
    char* parts[3] = {nullptr, nullptr, nullptr};
    const bool ok = parsed && libcurl().url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
                    libcurl().url_get(parsed, CURLUPART_SCHEME, &parts[0], 0) == CURLUE_OK &&
                    libcurl().url_get(parsed, CURLUPART_HOST, &parts[1], 0) == CURLUE_OK &&
                    libcurl().url_get(parsed, CURLUPART_PORT, &parts[2], CURLU_DEFAULT_PORT) == CURLUE_OK;
    if (ok)
        out = {parts[0], parts[1], parts[2]};
    // Each part is allocated by libcurl and has to go back to its own free function. Parts not
    // reached after a failure are still null, which it accepts.
    for (char* part : parts)
        libcurl().free(part);
    libcurl().url_cleanup(parsed);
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

// Called on the downloads thread once the transfer has ended, or could not be added. It either
// queues the next hop and returns without telling anyone, or settles the state and finishes. The
// status is 0 when no answer came.
void DownloadCurl::complete(CURLcode result)
{
    long status = 0;
    libcurl().easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &status);
    _httpStatus = static_cast<uint16_t>(status & 0xFFFF);
    const char* target = nullptr;
    // libcurl gives the target as an absolute address. A redirect status without one isn't
    // followed: it counts as the answer, and the download succeeds with, say, 302 as its status.
    if (result == CURLE_OK && isRedirect(status) &&
        libcurl().easy_getinfo(_easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
        const boost::system::error_code refusal = _refusalOf(target);
        if (!refusal)
            return _restartAt(target, status);
        // The body of the redirect answer isn't what was asked for, so a refused download is left
        // with an empty one.
        _received = std::make_shared<std::vector<char>>();
        _fail(refusal);
    } else {
        _setOutcome(result);
    }
    _finish();
}

// Looks at the original URL, which redirects don't change, and at the body as it stands before
// this hop.
bool DownloadCurl::_carriesSecret() const
{
    if (!_body.empty())
        return true;
    for (const auto& header : _url.getParameters())
        if (isSecretHeader(header.first))
            return true;
    // Only the name is tested: "key=abc" gives "key", and an item without "=" is tested whole.
    for (const std::string& item : _url.getQueryItems())
        if (isSecretNameForLog(item.substr(0, item.find('='))))
            return true;
    return false;
}

// Compares the hop just answered with the next one. Moving from https to http is refused whatever
// the request carries. A change of scheme, host or port is refused only with secrets or a body, so
// even http to https on the same host is refused for a POST with a body. That holds after a 303
// too, since this runs before _restartAt() drops the body.
boost::system::error_code DownloadCurl::_refusalOf(const char* target) const
{
    const char* current = nullptr;
    libcurl().easy_getinfo(_easy, CURLINFO_EFFECTIVE_URL, &current);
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
    // The count goes up only when a hop is followed, so the tenth redirect arrives here with 9 and
    // passes, and the eleventh arrives with 10 and fails.
    if (_redirects >= kMaxRedirects) {
        BOOST_LOG_TRIVIAL(error) << "DownloadCurl - more than " << kMaxRedirects << " redirects on " << from.text();
        return makeErrorCode(DownloadError::TransferFailed);
    }
    return {};
}

// Reuses the easy handle, so headers, size bound and timeouts carry over, and both timeouts start
// afresh with each hop.
void DownloadCurl::_restartAt(const char* target, long status)
{
    ++_redirects;
    // As browsers do: a POST becomes a GET after 301 and 302, anything but a GET after 303.
    if ((status == 303 && _method != GET) || ((status == 301 || status == 302) && _method == POST)) {
        _method = GET;
        _body.clear();
        libcurl().easy_setopt(_easy, CURLOPT_HTTPGET, 1L);
        // HTTPGET doesn't undo an earlier custom request: without this line a PUT answered by 303
        // would go out as PUT again.
        libcurl().easy_setopt(_easy, CURLOPT_CUSTOMREQUEST, "GET");
    }
    const std::string next = target; // the handle's own text, which a new URL may free
    Origin to;
    BOOST_LOG_TRIVIAL(info) << "DownloadCurl - redirect " << status << " followed to "
                            << (originOf(next.c_str(), to) ? to.text() : "?");
    libcurl().easy_setopt(_easy, CURLOPT_URL, next.c_str());
    std::memset(_errorBuffer, 0, sizeof _errorBuffer);
    // Drops the redirect answer's own body, which would otherwise precede the next answer and use
    // up part of the bound.
    _received = std::make_shared<std::vector<char>>();
    _tooLarge = false;
    static_cast<DownloadManagerCurl*>(_manager)->_multi->pending.push_back(shared_from_this());
}

// The size check comes first because a chunk refused by _write() reaches here as a mere write
// error. The partial body is then discarded, while other failures leave what had arrived in
// _received.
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
        // Success means an answer arrived, not that the server agreed: a 404 or 500 ends here too,
        // and the caller has to look at the HTTP status.
        _state = Succeeded;
    }
}

// The handles go first, so the download holds nothing of libcurl's when the completion sees it.
// The completion is moved out before the call, which frees whatever it captured once this returns,
// even if the download lives on.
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
