/*
 * Splits addresses into scheme, path, query items and fragment, joins them again, and converts
 * between local paths and "file" URLs. The host is not separated: it stays at the front of the
 * path. toString builds the text on demand and caches it, so code that changes one of those four
 * parts must clear the cache. Parsed parts are kept as written, while the adding methods can
 * escape their input. The path conversions are free functions with their own, stricter rules.
 */
#include "VRN/URL.h"

#include "VRN/StringUtils.h"

#include <climits>

namespace VRN {

namespace {
// Shared by all URL objects; it decides whether "file" URLs accept new query items and fragments.
bool gAllowQueryOnFileURLs = true;
// Longest "file" URL we produce or accept; longer paths cannot be valid here.
constexpr std::size_t kMaxFileURLLength = PATH_MAX;
const char kHex[] = "0123456789ABCDEF";

// Writes one byte as two upper-case hex digits: 0x20 gives "%20", from index 2 and index 0.
void appendEscaped(std::string& out, unsigned char c)
{
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
}

// UTF-8 continuation bytes have the form 10xxxxxx, so the top two bits decide.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

const std::string URL::SCHEME_FILE = "file";
const std::string URL::SCHEME_HTTP = "http";
const std::string URL::SCHEME_HTTPS = "https";

// Leaves out the cached text; the copy builds its own on the first toString call.
URL::URL(const URL& other)
    : _scheme(other._scheme), _path(other._path), _queryItems(other._queryItems), _fragment(other._fragment),
      _parameters(other._parameters)
{
}

// Compares the joined text, so values from setParameter play no part.
bool URL::operator==(const URL& other) const { return toString() == other.toString(); }

bool URL::parse(const std::string& input)
{
    clear();
    std::string text = input;
    // The fragment is cut off first, so that a '?' or "://" inside it isn't taken for a separator.
    const auto hash = text.find('#');
    if (hash != std::string::npos) {
        _fragment = text.substr(hash + 1);
        text.erase(hash);
    }
    const auto sep = text.find("://");
    if (sep == std::string::npos)
        return false;
    _scheme = text.substr(0, sep);
    const std::string rest = text.substr(sep + 3);
    const auto question = rest.find('?');
    if (question == std::string::npos) {
        _path = rest;
    } else {
        _path = rest.substr(0, question);
        _queryItems = StringUtils::split(rest.substr(question + 1), "&");
    }
    return true;
}

bool URL::initWithFilePath(const std::string& path)
{
    clear();
    if (path.empty())
        return false;
    // A path that can't be converted yields an empty string, which parse rejects for lack of
    // "://".
    return parse(pathToFileURL(path));
}

void URL::initWithBaseURL(const URL& base, const std::string& text)
{
    // Both values are copied before clear(), so base may be this very object. The base's query and
    // fragment are not carried over.
    const std::string scheme = base._scheme;
    const std::string path = base._path + text;
    clear();
    _scheme = scheme;
    _path = path;
}

void URL::clear()
{
    _scheme.clear();
    _path.clear();
    _queryItems.clear();
    _fragment.clear();
    _parameters.clear();
    _cached.clear();
}

void URL::setScheme(const std::string& scheme)
{
    if (scheme != _scheme) {
        _scheme = scheme;
        _cached.clear();
    }
}

bool URL::_queryAllowed() const { return !isFileURL() || gAllowQueryOnFileURLs; }

void URL::addQueryItem(const std::string& item, bool escapeItem)
{
    if (!_queryAllowed())
        return;
    _queryItems.push_back(escapeItem ? escape(item) : item);
    _cached.clear();
}

void URL::addQueryParameter(const std::string& name, const std::string& value, bool escapeParts)
{
    if (!_queryAllowed())
        return;
    // The '=' is added after escaping, so it remains the separator: "a b" and "c&d" become
    // "a%20b=c%26d".
    _queryItems.push_back(escapeParts ? escape(name) + "=" + escape(value) : name + "=" + value);
    _cached.clear();
}

void URL::setFragment(const std::string& fragment)
{
    if (!_queryAllowed())
        return;
    // The stored fragment is in escaped form, so the comparison has to use the escaped text as
    // well.
    const std::string escaped = escape(fragment);
    if (escaped != _fragment) {
        _fragment = escaped;
        _cached.clear();
    }
}

void URL::setParameter(const std::string& name, const std::string& value)
{
    if (isFileURL())
        return;
    _parameters[name] = value;
}

void URL::setAllowQueryOnFileURLs(bool allow) { gAllowQueryOnFileURLs = allow; }

const std::string& URL::toString() const
{
    // Empty means not built yet. Built text contains at least "://", so it can't be mistaken for
    // that.
    if (_cached.empty()) {
        _cached = _scheme + "://" + _path;
        const std::string query = getQuery();
        if (!query.empty())
            _cached += "?" + query;
        if (!_fragment.empty())
            _cached += "#" + _fragment;
    }
    return _cached;
}

std::string URL::getQuery() const
{
    std::string query;
    for (std::size_t i = 0; i < _queryItems.size(); ++i) {
        if (i > 0)
            query += "&";
        query += _queryItems[i];
    }
    return query;
}

std::string URL::toLocalPath() const { return isFileURL() ? fileURLToPath(toString()) : std::string(); }

std::string URL::getLastPathComponent() const
{
    const auto slash = _path.rfind('/');
    return slash == std::string::npos ? std::string() : _path.substr(slash + 1);
}

// Without a slash the path may be a bare host, and "example.com" must not yield "com". Using only
// the last component also ignores dots in folder names: "h/a.b/c" has no extension.
std::string URL::getPathExtension() const
{
    if (_path.find('/') == std::string::npos)
        return std::string();
    const std::string last = getLastPathComponent();
    const auto dot = last.rfind('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

// Escapes for use inside a query or fragment, so '/' and '~' are encoded too. Input ends at the
// first zero byte, and malformed UTF-8 is left out of the result.
std::string URL::escape(const std::string& text)
{
    std::string out;
    // In the worst case each byte becomes three characters.
    out.reserve(text.size() * 3);
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] != '\0') {
        // Plain char may be signed; without the cast, bytes from 128 up could be negative and pass
        // the ASCII test.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 128) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_')
                out.push_back(static_cast<char>(c));
            else
                appendEscaped(out, c);
            ++i;
            continue;
        }
        std::size_t length = 0;
        if ((c & 0xE0) == 0xC0)
            length = 2;
        else if ((c & 0xF0) == 0xE0)
            length = 3;
        else if ((c & 0xF8) == 0xF0)
            length = 4; // four-byte characters (emoji) are kept too
        if (length == 0) {
            ++i; // stray continuation or invalid byte
            continue;
        }
        // The length is checked first, so the loop below never reads past the end of a truncated
        // character.
        bool valid = i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = isContinuation(static_cast<unsigned char>(text[i + k]));
        if (valid)
            for (std::size_t k = 0; k < length; ++k)
                appendEscaped(out, static_cast<unsigned char>(text[i + k]));
        i += length; // a broken sequence is dropped whole
    }
    return out;
}

std::string pathToFileURL(const std::string& path)
{
    // Only absolute local paths; something that is already a URL is refused.
    if (path.empty() || path[0] != '/' || path.find("://") != std::string::npos)
        return std::string();
    std::string url = "file://";
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/')
            url.push_back(static_cast<char>(c));
        else
            appendEscaped(url, c);
    }
    // The limit applies to the encoded text, where one byte may take three characters.
    return url.size() > kMaxFileURLLength ? std::string() : url;
}

std::string fileURLToPath(const std::string& url)
{
    if (url.size() > kMaxFileURLLength || url.compare(0, 5, "file:") != 0)
        return std::string();
    std::string rest = url.substr(5);
    const auto end = rest.find_first_of("?#");
    if (end != std::string::npos)
        rest.erase(end);
    if (rest.compare(0, 2, "//") == 0) {
        rest.erase(0, 2);
        // Only this machine's files: "file:///p" or "file://localhost/p".
        if (rest.compare(0, 9, "localhost") == 0)
            rest.erase(0, 9);
        if (rest.empty() || rest[0] != '/')
            return std::string();
    }
    if (rest.empty() || rest[0] != '/')
        return std::string();
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // Both digits must lie within the string; a cut-off escape such as "%4" refuses the
            // whole URL.
            const int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
            const int lo = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return std::string();
            // "%41" gives 4 * 16 + 1 = 65, the letter 'A'.
            const char decoded = static_cast<char>(hi * 16 + lo);
            // A zero byte would end the path early in C file functions, so "%00" is refused.
            if (decoded == '\0')
                return std::string();
            path.push_back(decoded);
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    return path;
}

} // namespace VRN
