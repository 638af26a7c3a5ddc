#pragma once
// The web layer's side of the GUI managers' remote access: fetches through
// the shared libcurl download manager. Completions arrive on the main
// thread; a cancelled fetch never completes.
#include "gxmanagers/RemoteFetcher.h"

namespace kvapp {

class WebAccessCurl : public gx::extension::RemoteFetcher {
public:
    std::shared_ptr<gx::extension::RemoteRequest> fetch(const VRN::URL& url, std::size_t maxBytes,
                                                        Completion completion) override;
};

} // namespace kvapp
