// The sign-in token file as the account gate restores it at start: its
// key=value lines, the kept scopes, lifetime and creation time, and the
// refresh token behind its obfuscation. A damaged file is forgotten.
#include "FuzzFiles.h"
#include "FuzzTarget.h"

#include "webservices/OAuthGate.h"

#include <boost/log/core.hpp>

#include <sys/stat.h>

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static kvfuzz::ScratchFile file(".tokens");
    static const bool quiet = (boost::log::core::get()->set_logging_enabled(false), true);
    (void)quiet;
    const std::string& path = file.write(data, size);
    if (path.empty())
        return 0;
    // Owner-only, as the program writes it: any other file is not read.
    ::chmod(path.c_str(), 0600);
    auto gate = std::make_shared<VRN::OAuthGate>(std::make_shared<VRN::OAuthTokenFile>(path));
    for (const auto& token : gate->getTokens())
        (void)token->scopesText();
    return 0;
}
