/*
 * Starts a download and turns its end into one response for the caller's completion. The returned
 * handle and the state callback share an atomic flag, set by a cancel or by the first final state;
 * once it is set, later states are ignored. The handle refers to the download only weakly, so
 * holding it does not keep the transfer alive.
 */
#include "kvapp/WebAccessCurl.h"

#include "webservices/Download.h"

#include <atomic>

namespace kvapp {

namespace {

class CurlRequest : public gx::extension::RemoteRequest {
public:
    void cancel() override
    {
        // Set before the download is cancelled, so a state reported during that call no longer
        // reaches the completion.
        cancelled->store(true);
        if (auto d = download.lock())
            d->cancel();
    }
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::weak_ptr<VRN::Download> download;
};

} // namespace

std::shared_ptr<gx::extension::RemoteRequest> WebAccessCurl::fetch(const VRN::URL& url, std::size_t maxBytes,
                                                                   Completion completion)
{
    auto request = std::make_shared<CurlRequest>();
    auto cancelled = request->cancelled;
    std::shared_ptr<VRN::Download> download;
    VRN::DownloadManagerCurl::getInstance().startDownload(
        url,
        [cancelled, completion](std::shared_ptr<VRN::Download> d, VRN::Download::EState state) {
            if (cancelled->load() || !completion)
                return;
            gx::extension::RemoteResponse response;
            const bool httpOk = d && d->getHTTPStatus() >= 200 && d->getHTTPStatus() < 300;
            // A finished transfer is not enough: a 404 arrives as Succeeded and becomes the error
            // "HTTP status 404".
            if (state == VRN::Download::Succeeded && httpOk) {
                response.ok = true;
                response.body = d->getReceivedData() ? d->getReceivedData() : std::make_shared<std::vector<char>>();
            } else if (state == VRN::Download::Succeeded || state == VRN::Download::Failed) {
                response.error = state == VRN::Download::Succeeded
                                     ? "HTTP status " + std::to_string(d ? d->getHTTPStatus() : 0)
                                     : (d ? d->getError().message() : std::string("transfer failed"));
            } else {
                return;
            }
            cancelled->store(true);
            completion(response);
        },
        &download, maxBytes);
    request->download = download;
    return request;
}

} // namespace kvapp
