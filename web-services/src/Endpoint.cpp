/*
 * Runs web API requests that need an OAuth token and reads the envelope around the JSON answer.
 * execute asks the gate for a token, _onToken puts it into the Authorization header and starts
 * WebService::execute, and _onFinished repeats the request once after a 401 or calls the
 * completion. During decoding a stack of open keys separates the outermost ones, kept here as
 * status and error fields, from nested ones, which go to hooks for derived endpoints. The
 * callbacks hold weak references, so an endpoint must be owned by a shared_ptr that outlives the
 * request, or its completion is not called.
 */
#include "webservices/Endpoint.h"

#include "webservices/WebServiceSettings.h"

#include "VRN/StringUtils.h"

#include <boost/log/keywords/channel.hpp>
#include <boost/log/sources/record_ostream.hpp>

#include "VRN/Logging.h"

namespace VRN {

namespace {

using severity = boost::log::trivial::severity_level;

// The order is part of the protocol: code N is entry N - 1, so a new code goes at the end, and the
// bound 24 in message() and parseEndpointErrorCode() has to grow with it.
const char* const kApiCodes[] = {
    "API_ERR_BAD_FORMAT",
    "API_ERR_BAD_JSON",
    "API_ERR_MISSING_PARAM",
    "API_ERR_NOT_FOUND",
    "API_ERR_BAD_OWNERSHIP",
    "API_ERR_INVALID_VALUE",
    "API_ERR_ACHIEVEMENT_CONFLICT",
    "API_ERR_UNEXPECTED",
    "API_ERR_TOO_MANY_PARAMS",
    "API_ERR_UNKNOWN_URI",
    "API_ERR_EMAIL_CONFLICT",
    "API_ERR_PARTNER_LINK_CONFLICT",
    "API_ERR_LOGIN_CONFLICT",
    "API_ERR_LANG_CONFLICT",
    "API_ERR_WEBCARD_CONFLICT",
    "API_ERR_LEADERBOARD_CONFLICT",
    "API_ERR_APP_CONFLICT",
    "API_ERR_FORBIDDEN_VALUE",
    "API_ERR_GAME_CONFLICT",
    "API_ERR_FEATURE_CONFLICT",
    "API_ERR_INSUFFICIENT_SCOPE",
    "API_ERR_TAG_CONFLICT",
    "API_ERR_MAX_SIZE",
    "API_ERR_BAD_CONTENT_TYPES",
};

std::string apiCode(int value)
{
    char text[8];
    // Pads to three digits, so 4 gives "API004". With the terminating zero that takes seven of the
    // eight bytes.
    std::snprintf(text, sizeof text, "API%03d", value);
    return text;
}

class EndpointErrorCategoryImpl : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "Endpoint Error"; }
    std::string message(int value) const override
    {
        // Keeps the table index in range, and also catches the -1 that parseEndpointErrorCode
        // returns for a text it does not know. Value 4 gives "API004 - API_ERR_NOT_FOUND".
        if (value < 1 || value > 24)
            return "Unkown Error";
        return apiCode(value) + " - " + kApiCodes[value - 1];
    }
};

ChannelLogger& logger()
{
    // Built at the first call, so logging does not depend on the order in which static objects are
    // initialised.
    static ChannelLogger log(boost::log::keywords::channel = std::string("Endpoint"));
    return log;
}

int& instanceCounter()
{
    static int counter = 0;
    return counter;
}

} // namespace

const boost::system::error_category& endpointErrorCategory()
{
    // Error codes compare their categories by identity, so the codes of this category must all
    // refer to this one object.
    static const EndpointErrorCategoryImpl category;
    return category;
}

// Reverses apiCode by building the candidates 1 to 24 and comparing whole texts: "API004" gives 4,
// while "API4" or an empty text is logged and gives -1.
int parseEndpointErrorCode(const std::string& text)
{
    for (int value = 1; value <= 24; ++value)
        if (text == apiCode(value))
            return value;
    BOOST_LOG_SEV(logger(), severity::warning) << "Unknown error code \"" << text << "\"";
    return -1;
}

int nextEndpointInstanceNumber() { return ++instanceCounter(); }

Endpoint::Endpoint(std::shared_ptr<OAuthGate> gate, OAuthGate::ResolutionMode mode)
    : _gate(std::move(gate)), _mode(mode), _instance(nextEndpointInstanceNumber())
{
    setHeader("Accept", "application/json");
}

const std::string& Endpoint::getHost() const
{
    // Read again at each call, so a changed setting reaches the next request. The member gives the
    // returned reference something to refer to after the call; the next call overwrites it.
    _host = WebServiceSettings::apiHost();
    return _host;
}

std::string Endpoint::_prefix() const { return "Endpoint::execute [#" + std::to_string(_instance) + "] "; }

std::string Endpoint::_scopeSuffix() const
{
    return getScope() == OAuthToken::Public ? " (scope:public)" : " (scope:private)";
}

void Endpoint::execute(Completion completion, int* handleOut)
{
    // Without a gate the completion runs before execute returns, so a caller must be ready for it
    // at once.
    if (!_gate) {
        if (completion)
            completion(this, makeErrorCode(WebServiceError::InvalidArgument));
        return;
    }
    // The gate may answer later. A weak reference keeps the waiting callback from prolonging the
    // endpoint's life; if the endpoint is gone by then, nothing is sent or reported.
    std::weak_ptr<Endpoint> weak = shared_from_this();
    _gate->retrieveTokenForScope(getScope(), _mode, [weak, completion, handleOut](std::shared_ptr<OAuthToken> token) {
        if (auto self = weak.lock())
            self->_onToken(token, completion, handleOut);
    });
}

void Endpoint::_onToken(const std::shared_ptr<OAuthToken>& token, const Completion& completion, int* handleOut)
{
    // A missing token and an empty one end the same way, with InvalidArgument and no request; only
    // the log tells them apart.
    if (!token || token->accessToken.empty()) {
        if (!token)
            BOOST_LOG_SEV(logger(), severity::warning)
                << _prefix() << "- Did not retrieve oauth token for " << getPath() << _scopeSuffix();
        else
            BOOST_LOG_SEV(logger(), severity::error)
                << _prefix() << "- EMPTY oauth token retrieved for " << getPath() << _scopeSuffix();
        if (completion)
            completion(this, makeErrorCode(WebServiceError::InvalidArgument));
        return;
    }
    BOOST_LOG_SEV(logger(), severity::debug)
        << _prefix() << "- OAuth token retrieved (" << token->scopesText() << ") for " << getPath() << " ("
        << OAuthToken::scopeName(getScope()) << ")";
    BOOST_LOG_SEV(logger(), severity::debug) << _prefix() << "-> Go";
    // Set here and not in the constructor because the token is known only now, and a retry passes
    // here again with the token newly retrieved.
    setHeader("Authorization", "Bearer " + token->accessToken);
    std::weak_ptr<Endpoint> weak = shared_from_this();
    // The token travels with the callback so that _onFinished can remove exactly the one this
    // request used, even if the gate holds another by then.
    WebService::execute(
        [weak, token, completion, handleOut](WebService* service, const boost::system::error_code& error) {
            if (auto self = weak.lock())
                self->_onFinished(service, error, token, completion, handleOut);
        },
        handleOut);
}

void Endpoint::_onFinished(WebService* service, const boost::system::error_code& error,
                           const std::shared_ptr<OAuthToken>& token, const Completion& completion, int* handleOut)
{
    int status = getEffectiveStatus();
    if (isSuccessful()) {
        BOOST_LOG_SEV(logger(), severity::debug) << _prefix() << "- SUCCESS [" << status << "] for " << getPath();
    } else {
        BOOST_LOG_SEV(logger(), severity::debug) << _prefix() << "- FAILURE [" << status << "] for " << getPath();
        if (status == 429)
            BOOST_LOG_SEV(logger(), severity::error) << _prefix() << "- Rate Limiting";
        // Only the first 401 is retried. It raises _retryCount to 1, so a second 401 falls through
        // to the error notification and the completion.
        if (status == 401 && _retryCount < 1) {
            BOOST_LOG_SEV(logger(), severity::error) << _prefix() << "- Unauthorized - Retry count: " << _retryCount;
            // The player's own token refused: he is signed out by the service, and is told so.
            if (token && token->hasScope(OAuthToken::Private))
                NotificationCenter::getInstance().postNotification(PrivateTokenRefusedNotification());
            // The refused token must leave the gate before execute asks again, or the gate could
            // hand out the same one. The return below skips the completion, which the repeated run
            // then calls.
            _gate->removeToken(token, true);
            ++_retryCount;
            execute(completion, handleOut);
            return;
        }
        NotificationCenter::getInstance().postNotification(EndpointErrorNotification());
    }
    if (completion)
        completion(service, error);
}

bool Endpoint::isSuccessful() const
{
    int status = getEffectiveStatus();
    return status >= 200 && status <= 299;
}

boost::system::error_code Endpoint::getError() const
{
    // Either status shows that an answer arrived, so the error comes from its error_code field.
    // With neither there was no answer to read, and the result is DownloadError::Unknown.
    if (_status > 0 || getHTTPStatus() != 0) {
        if (isSuccessful())
            return boost::system::error_code();
        return boost::system::error_code(parseEndpointErrorCode(_errorCode), endpointErrorCategory());
    }
    return makeErrorCode(DownloadError::Unknown);
}

std::string Endpoint::logResult() const
{
    if (isSuccessful())
        return "SUCCEEDED";
    return "FAILED - status: " + std::to_string(getEffectiveStatus()) + " - error: " + _error +
           " - error_code: " + _errorCode + " - error_description: " + _errorDescription;
}

// Pushes before testing the depth, while endDecodingKey tests before popping, so both see the same
// depth for a key. With "rank" inside "data", "data" has depth 1 and stays here, and "rank" has
// depth 2 and goes to the hook.
void Endpoint::beginDecodingKey(const std::string& key, const std::string& parentKey)
{
    _keys.push_back(key);
    if (_keys.size() > 1)
        onBeginDecodingKey(key, parentKey);
}

void Endpoint::endDecodingKey(const std::string& key, const std::string& parentKey, const std::string& value)
{
    if (_keys.size() > 1) {
        onEndDecodingKey(key, parentKey, value);
    } else if (key == "status") {
        _status = StringUtils::toInt(value);
    } else if (key == "error") {
        _error = value;
    } else if (key == "error_code") {
        _errorCode = value;
    } else if (key == "error_description") {
        // The containers "data" and "error_details" carry no value of their own at this level, so
        // they pass without the warning for unknown keys.
        _errorDescription = value;
    } else if (key != "data" && key != "error_details") {
        BOOST_LOG_SEV(logger(), severity::warning)
            << "Endpoint::endDecodingKey [#" << _instance << "] - Unknown key: " << key;
    }
    if (!_keys.empty())
        _keys.pop_back();
}

void Endpoint::endDecodingAttribute(const std::string& elementKey, const std::string& attributeName, const std::string&)
{
    BOOST_LOG_SEV(logger(), severity::error)
        << "Endpoint::endDecodingAttribute [#" << _instance << "] - Should not decode attribute. Key: " << elementKey
        << " Attribute: " << attributeName;
}

void Endpoint::onBeginDecodingKey(const std::string&, const std::string&) {}
void Endpoint::onEndDecodingKey(const std::string&, const std::string&, const std::string&) {}

} // namespace VRN
