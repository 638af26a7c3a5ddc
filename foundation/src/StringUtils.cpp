#include "VRN/StringUtils.h"

#include <boost/algorithm/string/find.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/log/trivial.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <zlib.h>

namespace VRN {

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kInvalid = 0xff;

const std::array<unsigned char, 256>& decodeTable()
{
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t;
        t.fill(kInvalid);
        for (unsigned char i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
        return t;
    }();
    return table;
}

bool isBase64Space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isPrintableAscii(unsigned char c) { return c >= '!' && c <= '~'; }

bool isEmailSpecial(unsigned char c) { return std::strchr("()<>@,;:\\\"[]", c) != nullptr && c != 0; }

unsigned char asciiLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Obfuscation layout: groups of this many Base64 characters, each with one
// filler inserted, joined by a character outside the Base64 alphabet.
constexpr std::size_t kObfuscationGroupLength = 6;
constexpr char kObfuscationSeparator = '.';

} // namespace

void StringUtils::_logFormatError(const char* what, const char* fmt)
{
    BOOST_LOG_TRIVIAL(error) << "StrinUtils::format - error " << what << " for format " << fmt;
}

std::vector<std::string> StringUtils::split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t pos = text.find(separator); pos != std::string::npos; pos = text.find(separator, start)) {
        pieces.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string StringUtils::trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool StringUtils::startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StringUtils::stripPrefixAndSuffix(const std::string& text, const std::string& prefix, const std::string& suffix,
                                       std::string& output, bool ignoreCase)
{
    output.clear();
    if (text.size() < prefix.size() + suffix.size() || prefix.empty())
        return false;
    const std::locale loc;
    const bool hasPrefix =
        ignoreCase ? boost::algorithm::istarts_with(text, prefix, loc) : text.compare(0, prefix.size(), prefix) == 0;
    if (!hasPrefix)
        return false;
    if (!suffix.empty()) {
        const bool hasSuffix = ignoreCase ? boost::algorithm::iends_with(text, suffix, loc)
                                          : text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (!hasSuffix)
            return false;
    }
    output = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    return true;
}

std::string StringUtils::replaceAll(const std::string& text, const std::string& searched,
                                    const std::string& replacement)
{
    std::string result = text;
    // An empty needle matches everywhere and would never finish.
    if (searched.empty())
        return result;
    if (replacement.find(searched) != std::string::npos) {
        // Re-scanning would find the needle inside its own replacement
        // forever: replace each original occurrence once, left to right.
        for (std::size_t pos = result.find(searched); pos != std::string::npos;
             pos = result.find(searched, pos + replacement.size()))
            result.replace(pos, searched.size(), replacement);
        return result;
    }
    // Occurrences formed by a replacement and its surroundings are replaced
    // too ('aab', 'ab' -> 'b' gives 'b'). Nothing before the last hit can
    // match again, so the search resumes just before it.
    // A cap keeps a pathological pair from rewriting without end.
    const std::size_t limit =
        std::min<std::size_t>(50000000, std::max<std::size_t>(1000, (text.size() + 1) * (text.size() + 1)));
    std::size_t count = 0;
    std::size_t from = 0;
    for (std::size_t pos = result.find(searched); pos != std::string::npos; pos = result.find(searched, from)) {
        if (++count > limit) {
            BOOST_LOG_TRIVIAL(error) << "StringUtils::replaceAll - gave up after " << limit << " replacements";
            break;
        }
        result.replace(pos, searched.size(), replacement);
        from = pos >= searched.size() - 1 ? pos - (searched.size() - 1) : 0;
    }
    return result;
}

std::string StringUtils::baseName(const std::string& path)
{
    auto pos = path.rfind('/');
    if (pos == std::string::npos)
        pos = path.rfind('\\');
    if (pos == std::string::npos || pos + 1 == path.size())
        return path;
    return path.substr(pos + 1);
}

int StringUtils::compareIgnoreCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = asciiLower(static_cast<unsigned char>(a[i]));
        const int cb = asciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StringUtils::containsIgnoreCase(const std::string& text, const std::string& searched)
{
    if (searched.empty())
        return false;
    return !boost::algorithm::ifind_first(text, searched, std::locale()).empty();
}

int StringUtils::toInt(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str())
        return 0;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float StringUtils::toFloat(const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    return end == text.c_str() ? 0.0f : value;
}

bool StringUtils::toBool(const std::string& text) { return text == "true"; }

bool StringUtils::isValidEmail(const std::string& s)
{
    const std::size_t n = s.size();
    if (n == 0)
        return false;
    std::size_t at = std::string::npos;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '@') {
            at = i;
            break;
        }
        if (c == '"' && (i == 0 || s[i - 1] == '.' || s[i - 1] == '"')) {
            std::size_t j = i + 1;
            bool closed = false;
            while (j < n) {
                const unsigned char q = static_cast<unsigned char>(s[j]);
                if (q == '\\') {
                    if (j + 1 >= n)
                        return false;
                    const unsigned char next = static_cast<unsigned char>(s[j + 1]);
                    if (next != ' ' && !isPrintableAscii(next))
                        return false;
                    j += 2;
                    continue;
                }
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (!isPrintableAscii(q))
                    return false;
                ++j;
            }
            if (!closed || j + 1 >= n)
                return false;
            if (s[j + 1] == '@') {
                at = j + 1;
                break;
            }
            if (s[j + 1] != '.')
                return false;
            i = j + 2;
            continue;
        }
        if (!isPrintableAscii(c) || isEmailSpecial(c))
            return false;
        ++i;
    }
    if (at == std::string::npos || at == 0 || s[at - 1] == '.')
        return false;
    if (at + 1 >= n)
        return false;
    bool hasDot = false;
    for (std::size_t k = at + 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (!isPrintableAscii(c) || isEmailSpecial(c))
            return false;
        if (c == '.') {
            if (k == at + 1 || s[k - 1] == '.')
                return false;
            hasDot = true;
        }
    }
    return hasDot;
}

bool StringUtils::isAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 128)
            return false;
    return true;
}

std::string StringUtils::validUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = length > 0 && i + length <= text.size();
        for (size_t k = 1; ok && k < length; ++k)
            ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (ok && length == 2)
            ok = c >= 0xC2; // no overlong forms
        if (ok && length == 3) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0); // overlong, surrogates
        }
        if (ok && length == 4) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok)
            out.append(text, i, length);
        i += ok ? length : 1;
    }
    return out;
}

std::string StringUtils::latin1ToUtf8(const std::string& text)
{
    if (isAscii(text))
        return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        if (c < 128) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string StringUtils::base64Encode(const void* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return std::string();
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string out((length + 2) / 3 * 4, '=');
    std::size_t o = 0;
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out[o++] = kBase64Alphabet[(v >> 18) & 63];
        out[o++] = kBase64Alphabet[(v >> 12) & 63];
        out[o++] = kBase64Alphabet[(v >> 6) & 63];
        out[o++] = kBase64Alphabet[v & 63];
    }
    const std::size_t rest = length - i;
    if (rest > 0) {
        const unsigned v = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
        out[o++] = kBase64Alphabet[(v >> 18) & 63];
        out[o++] = kBase64Alphabet[(v >> 12) & 63];
        if (rest == 2)
            out[o++] = kBase64Alphabet[(v >> 6) & 63];
    }
    return out;
}

std::string StringUtils::base64Decode(const void* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return std::string();
    const auto& table = decodeTable();
    const auto* in = static_cast<const unsigned char*>(bytes);
    std::string out;
    out.reserve((length + 3) / 4 * 3);
    unsigned group = 0;
    int count = 0;
    for (std::size_t i = 0; i < length && in[i] != 0; ++i) {
        const unsigned char c = in[i];
        if (isBase64Space(c) || c == '=')
            continue;
        const unsigned char value = table[c];
        if (value == kInvalid)
            return std::string();
        group = (group << 6) | value;
        if (++count == 4) {
            out.push_back(static_cast<char>((group >> 16) & 0xff));
            out.push_back(static_cast<char>((group >> 8) & 0xff));
            out.push_back(static_cast<char>(group & 0xff));
            group = 0;
            count = 0;
        }
    }
    if (count == 1)
        return std::string();
    if (count == 2) {
        out.push_back(static_cast<char>((group >> 4) & 0xff));
    } else if (count == 3) {
        out.push_back(static_cast<char>((group >> 10) & 0xff));
        out.push_back(static_cast<char>((group >> 2) & 0xff));
    }
    return out;
}

std::string StringUtils::base64Decode(const std::string& text) { return base64Decode(text.data(), text.size()); }

std::int64_t StringUtils::inflateBuffer(const void* input, std::size_t inputLength, void* output, std::size_t capacity)
{
    if (!input || !output || inputLength > UINT_MAX) {
        BOOST_LOG_TRIVIAL(error) << "StringUtils::inflateBuffer - bad arguments";
        return -1;
    }
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK) {
        BOOST_LOG_TRIVIAL(error) << "StringUtils::inflateBuffer - inflateInit failed";
        return -1;
    }
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(input));
    stream.avail_in = static_cast<uInt>(inputLength);
    stream.next_out = static_cast<Bytef*>(output);
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, UINT_MAX));
    const int result = inflate(&stream, Z_FINISH);
    const std::int64_t written = static_cast<std::int64_t>(stream.total_out);
    inflateEnd(&stream);
    // Only a stream that reached its end is a success: a corrupt, truncated
    // or oversized input must not pass for complete data.
    if (result != Z_STREAM_END) {
        BOOST_LOG_TRIVIAL(error) << "StringUtils::inflateBuffer - inflate failed with " << result << " after "
                                 << written << " bytes";
        return -1;
    }
    return written;
}

std::string StringUtils::classNameToKey(const std::string& name) { return replaceAll(name, "::", "_"); }

std::string obfuscateString(const std::string& text)
{
    const std::string encoded = StringUtils::base64Encode(text.data(), text.size());
    std::string out;
    std::size_t index = 0;
    for (std::size_t start = 0; start < encoded.size(); start += kObfuscationGroupLength, ++index) {
        std::string group = encoded.substr(start, kObfuscationGroupLength);
        const char filler = kBase64Alphabet[std::rand() % 64];
        group.insert(group.begin() + static_cast<std::ptrdiff_t>(index % (group.size() + 1)), filler);
        if (index > 0)
            out.push_back(kObfuscationSeparator);
        out += group;
    }
    return out;
}

std::string revealObfuscatedString(const std::string& text)
{
    if (text.empty())
        return std::string();
    std::string joined;
    std::size_t index = 0;
    for (std::string part : StringUtils::split(text, std::string(1, kObfuscationSeparator))) {
        // An empty part cannot come from obfuscateString.
        if (part.empty())
            return std::string();
        part.erase(index % part.size(), 1);
        joined += part;
        ++index;
    }
    return StringUtils::base64Decode(joined);
}

} // namespace VRN
