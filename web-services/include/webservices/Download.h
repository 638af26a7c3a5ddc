#pragma once
// Transfers and the process-wide libcurl download manager.
//
// Contract:
// - A transfer fetches one http or https URL (any other scheme, also one a
//   server redirects to, is refused) with GET, POST, PUT or DELETE, sends
//   the URL's header map as request headers (sorted by name, "User-Agent"
//   left out, "Connection: close" last), follows redirects, and keeps the
//   answer body in memory. A transfer that starts on https follows https
//   redirects only: one to plain http fails as "Invalid Scheme".
// - Its completion is called once with the transfer and its final state:
//   Succeeded for any HTTP answer (the caller reads the status), Failed
//   otherwise, always with a non-empty error ("Download Error" category).
//   Refusals (no connection, bad scheme) complete at once on the calling
//   thread; every other completion goes through the manager's dispatcher,
//   by default to the main thread through the engine's operation pool
//   (dropped while no pool exists).
// - All transfers run on one multi handle driven by the thread "Downloads",
//   which wakes when a transfer is added and at least every 20 ms. Every
//   transfer has the time-outs of WebServiceSettings.
// - The dispatcher and completions run on that thread with the curl mutex
//   held: they must only queue work, never start a transfer themselves.
#include "VRN/URL.h"

#include <boost/system/error_code.hpp>

#include <atomic>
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
};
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

    void startDownload(const URL& url, Download::Completion completion, std::shared_ptr<Download>* out = nullptr);
    void startRequest(const URL& url, Download::Completion completion, int method, const std::vector<char>* body,
                      std::shared_ptr<Download>* out = nullptr);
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
    void _pass();

    std::unique_ptr<Multi> _multi;
    std::atomic<bool> _stop{false};
    std::unique_ptr<Worker> _thread;

    friend class DownloadCurl;
};

} // namespace VRN
