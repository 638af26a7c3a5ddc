#pragma once
// Stateless text helpers shared by every layer.
#include <boost/format.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace VRN {

class StringUtils {
public:
    StringUtils() = delete;

    // Boost.Format formatting that never throws: on any error it logs
    // "StrinUtils::format - error ..." and gives the format text back.
    template <typename... Args>
    static std::string format(const char* fmt, const Args&... args)
    {
        try {
            boost::format formatter(fmt);
            (void)std::initializer_list<int>{((void)(formatter % args), 0)...};
            return formatter.str();
        } catch (const std::exception& e) {
            _logFormatError(e.what(), fmt);
            return fmt;
        }
    }

    // Every piece between separators, empty pieces included. An empty
    // separator gives the whole text as one piece.
    static std::vector<std::string> split(const std::string& text, const std::string& separator);
    // Without leading and trailing blanks and tabs.
    static std::string trim(const std::string& text);
    static bool startsWith(const std::string& text, const std::string& prefix);
    static bool stripPrefixAndSuffix(const std::string& text, const std::string& prefix, const std::string& suffix,
                                     std::string& output, bool ignoreCase);
    // Replaces every occurrence; see the source for how empty needles and
    // self-containing replacements are handled.
    static std::string replaceAll(const std::string& text, const std::string& searched, const std::string& replacement);
    static std::string baseName(const std::string& path);
    // ASCII case-insensitive comparison: below, equal to or above 0.
    static int compareIgnoreCase(const std::string& a, const std::string& b);
    // Case-insensitive under the global locale; an empty needle is never found.
    static bool containsIgnoreCase(const std::string& text, const std::string& searched);
    static int toInt(const std::string& text);
    static float toFloat(const std::string& text);
    // True only for exactly "true".
    static bool toBool(const std::string& text);
    static bool isValidEmail(const std::string& text);
    static bool isAscii(const std::string& text);
    static std::string latin1ToUtf8(const std::string& text);
    // The text less every byte that is not part of a well-formed UTF-8
    // sequence (overlong forms, surrogates and cut sequences included): a
    // valid text comes back unchanged.
    static std::string validUtf8(const std::string& text);
    static std::string base64Encode(const void* bytes, std::size_t length);
    static std::string base64Decode(const void* bytes, std::size_t length);
    static std::string base64Decode(const std::string& text);
    // Inflates one whole zlib stream into the output area. Returns the bytes
    // written, or -1 when the input is corrupt or truncated or the output
    // area is too small for it: a partial result is never reported as done.
    static std::int64_t inflateBuffer(const void* input, std::size_t inputLength, void* output, std::size_t capacity);
    // "kvdm::AmazonRace" -> "kvdm_AmazonRace".
    static std::string classNameToKey(const std::string& name);

    static void _logFormatError(const char* what, const char* fmt);
};

// Reversible scrambling of stored credentials. It only keeps values from
// being readable at a glance; it is no protection.
std::string obfuscateString(const std::string& text);
std::string revealObfuscatedString(const std::string& text);

} // namespace VRN

using VRN::StringUtils;
