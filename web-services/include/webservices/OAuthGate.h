#pragma once
// What endpoints need of the OAuth token gate: a token of a scope, handed
// over on the main thread (at once from a cache or later), and the removal
// of a token the service refused. The token store and gate implement it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VRN {

struct OAuthToken {
    enum Scope { Unknown = 0, Public = 1, Private = 2 };

    std::string accessToken;
    std::vector<Scope> scopes;

    static const char* scopeName(Scope scope);
    // The scope names joined with ", ".
    std::string scopesText() const;
};

class OAuthGate {
public:
    enum ResolutionMode { Silent = 0, Interactive = 1 };
    // Called once, on the main thread; an empty pointer when no token could be had.
    using TokenBlock = std::function<void(std::shared_ptr<OAuthToken>)>;

    virtual ~OAuthGate() = default;
    virtual void retrieveTokenForScope(OAuthToken::Scope scope, ResolutionMode mode, TokenBlock block) = 0;
    virtual void removeToken(const std::shared_ptr<OAuthToken>& token, bool notify) = 0;
};

} // namespace VRN
