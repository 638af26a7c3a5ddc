#pragma once
// Transfers and the process-wide libcurl download manager.
//
// Contract:
// - A transfer fetches one http or https URL (any other scheme, also one a
//   server redirects to, is refused) with GET, POST, PUT or DELETE, sends
//   the URL's header map as request headers (sorted by name, "User-Agent"
//   left out, "Connection: close" last), and keeps the answer body in memory.
// - It follows up to 10 redirects (301, 302, 303, 307 and 308; any other
//   answer, 300, 304, 305 and 306 too, is reported as it is) and reports the
//   final answer (a POST becomes a GET after 301, 302 and 303; 307 and 308
//   send the body again).
//   A request that carries something secret (a body, an authorisation,
//   cookie or API-key header, a password, token or other secret query item)
//   follows a redirect only to its own scheme, host and port; one without
//   follows it anywhere, also from http to https. Before anything is sent
//   there, a redirect from https to plain http or to a scheme that is not
//   http or https fails the transfer with "Invalid Scheme", one that would
//   take a secret elsewhere with "Redirect Refused"; the log names the two
//   hosts only.
// - Every answer body has a size bound, given when the transfer starts
//   (kDefaultMaxAnswerBytes when not): an answer that announces or reaches
//   more fails as "Answer Too Large" as soon as it passes the bound, its
//   bytes dropped, so an endless answer costs no more memory than the bound.
// - Its completion is called once with the transfer and its final state:
//   Succeeded for any HTTP answer (the caller reads the status), Failed
//   otherwise, always with a non-empty error ("Download Error" category).
//   Refusals (no connection, bad scheme) complete at once on the calling
//   thread; every other completion goes through the manager's dispatcher,
//   by default to the main thread through the engine's operation pool
//   (dropped while no pool exists).
// - All transfers run on one multi handle driven by the thread "Downloads",
//   which wakes when a transfer is added and, while one is in flight, at
//   least every 20 ms; with none it sleeps. Every
//   transfer has the time-outs of WebServiceSettings.
// - libcurl is not linked: that thread opens it, and makes the multi handle,
//   when the first transfer starts (which waits for it), so the program does
//   not load it and its libraries while it starts. Where it cannot be opened
//   (logged), every transfer fails to start.
// - At exit, before the TLS library libcurl set up is cleaned up, the
//   manager ends its transfers and its thread as its destructor does; a
//   transfer started after that fails to start.
// - The dispatcher and completions run on that thread with the curl mutex
//   held: they must only queue work, never start a transfer themselves.
#include "VRN/URL.h"

#include <boost/system/error_code.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VRN {

class Worker;

// "Download Error". Value 0 is never used: an error code of 0 reads as
// success.
enum class DownloadError {
    NoInternetConnection = 1,
    InvalidScheme = 2,
    UrlNotFound = 3,
    Unknown = 4,
    TransferFailed = 5,
    TimedOut = 6,
    // The TLS layer: a trust store that does not load, or a server it does not vouch for.
    SecureConnectionFailed = 7,
    AnswerTooLarge = 8,
    // A redirect that would take a request's secrets to another host, port or scheme.
    RedirectRefused = 9,
};

// Bound of an answer kept in memory when the caller names none.
inline constexpr std::size_t kDefaultMaxAnswerBytes = 16u * 1024 * 1024;
const boost::system::error_category& downloadErrorCategory();
boost::system::error_code makeErrorCode(DownloadError error);

class DownloadManager;

class Download {
public:
    enum EState { NotStarted = 0, Running = 1, Succeeded = 3, Cancelled = 4, Failed = 5 };
    enum Method { GET = 0, POST = 1, PUT = 2, DELETE = 3 };
    using Completion = std::function<void(std::shared_ptr<Download>, EState)>;

    virtual ~Download();
    // Only marks the transfer; it still runs and reports its real end.
    virtual void cancel();
    virtual void setMethodAndBody(int method, const std::vector<char>* body) = 0;
    virtual void start(const URL& url, Completion completion) = 0;

    EState getState() const { return _state.load(); }
    const boost::system::error_code& getError() const { return _error; }
    uint16_t getHTTPStatus() const { return _httpStatus; }
    const std::shared_ptr<std::vector<char>>& getReceivedData() const { return _received; }
    const URL& getURL() const { return _url; }
    // Set before start; a larger answer fails the transfer.
    void setMaxReceivedBytes(std::size_t bytes) { _maxReceived = bytes; }
    std::size_t getMaxReceivedBytes() const { return _maxReceived; }

    static void setUserAgent(const std::string& text);
    static std::string getUserAgent();

protected:
    explicit Download(DownloadManager* manager) : _manager(manager) {}
    void _fail(const boost::system::error_code& error);

    URL _url;
    std::atomic<EState> _state{NotStarted};
    boost::system::error_code _error;
    uint16_t _httpStatus = 0;
    std::shared_ptr<std::vector<char>> _received;
    std::size_t _maxReceived = kDefaultMaxAnswerBytes;
    DownloadManager* _manager;

    friend class DownloadManagerCurl;
};

class DownloadManager {
public:
    using Dispatcher = std::function<void(std::shared_ptr<Download>, Download::EState, Download::Completion)>;

    virtual ~DownloadManager();
    virtual std::shared_ptr<Download> createDownload() = 0;

    void setDispatcher(Dispatcher dispatcher);
    void setCAFilePath(const std::string& path);
    std::string getCAFilePath() const;
    // Hands each completion to gx::GXOperationPool::executeInMainThread;
    // drops it when there is no pool (shut-down).
    static Dispatcher operationPoolDispatcher();

protected:
    DownloadManager();
    // Under the curl mutex.
    void _dispatch(const std::shared_ptr<Download>& download, Download::EState state,
                   const Download::Completion& completion);

    Dispatcher _dispatcher;
    std::map<Download*, std::shared_ptr<Download>> _live;
    std::string _caFile;
};

class DownloadManagerCurl : public DownloadManager {
public:
    static DownloadManagerCurl& getInstance();
    // The curl mutex: guards the multi handle's pending list, the easy
    // handles and the live transfers.
    static std::mutex& curlMutex();

    ~DownloadManagerCurl() override;
    std::shared_ptr<Download> createDownload() override;

    // maxBytes bounds the answer's body (see the contract above).
    void startDownload(const URL& url, Download::Completion completion, std::shared_ptr<Download>* out = nullptr,
                       std::size_t maxBytes = kDefaultMaxAnswerBytes);
    void startRequest(const URL& url, Download::Completion completion, int method, const std::vector<char>* body,
                      std::shared_ptr<Download>* out = nullptr, std::size_t maxBytes = kDefaultMaxAnswerBytes);
    // Number of transfers started and not yet dispatched.
    std::size_t liveCount() const;

private:
    DownloadManagerCurl();
    struct Multi;
    bool _createAndCheck(const URL& url, const Download::Completion& completion, std::shared_ptr<Download>& download,
                         std::shared_ptr<Download>* out);
    void _registerAndStart(const URL& url, const Download::Completion& completion,
                           const std::shared_ptr<Download>& download);
    void _run();
    // Whether transfers are still in flight after it.
    bool _pass();
    // Has the downloads thread open libcurl and make the multi handle (the
    // first time), and waits until it has, or could not.
    void _open();
    // Ends every transfer, stops the thread and releases libcurl's handles;
    // once, at exit (before the TLS library's clean-up) or at destruction.
    void _shutDown();

    std::unique_ptr<Multi> _multi;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _shutting{false};
    std::unique_ptr<Worker> _thread;

    friend class DownloadCurl;
};

} // namespace VRN
