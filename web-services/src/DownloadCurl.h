#pragma once
// libcurl transfer of the download manager (internal).
#include "webservices/Download.h"

#include <curl/curl.h>

namespace VRN {

class DownloadCurl : public Download, public std::enable_shared_from_this<DownloadCurl> {
public:
    explicit DownloadCurl(DownloadManagerCurl* manager) : Download(manager) {}
    ~DownloadCurl() override;

    void setMethodAndBody(int method, const std::vector<char>* body) override;
    void start(const URL& url, Completion completion) override;

    CURL* easy() const { return _easy; }
    // Downloads thread, curl mutex held.
    void complete(CURLcode result);
    // Frees the handle without reporting (manager shut-down).
    void abandon();

private:
    bool _configure();
    // A redirect's target: why it is not followed, or no error (Unknown never).
    boost::system::error_code _refusalOf(const char* target) const;
    // A body, a secret header or a secret query item: what another host must not get.
    bool _carriesSecret() const;
    // Runs the transfer again at target with the method the status asks for.
    void _restartAt(const char* target, long status);
    void _setOutcome(CURLcode result);
    void _finish();
    bool _setMethod();
    void _setHeaders();
    void _releaseHandles();
    static size_t _write(char* data, size_t size, size_t count, void* self);

    int _method = GET;
    std::vector<char> _body;
    CURL* _easy = nullptr;
    curl_slist* _headers = nullptr;
    Completion _completion;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
    bool _tooLarge = false;
    int _redirects = 0;
};

} // namespace VRN
