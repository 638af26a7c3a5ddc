/*
 * Filters a peer name by decoding it as UTF-8 one code point at a time, dropping control and
 * direction characters and encoding the rest again. Malformed bytes become U+FFFD, so the output
 * is well-formed UTF-8 whatever came in.
 */
#include "vrnlocal/LocalPeerName.h"

namespace VRN {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the sequence at text[i]: its code point and length, or length 0 when invalid.
std::size_t decode(const std::string& text, std::size_t i, char32_t& out)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x06 ? 2
                               : (lead >> 4) == 0x0E ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    // Keeps the payload bits of the lead byte: for E2 82 AC the mask is 0x0F, leaving 2, and the
    // loop goes through 0x82 to 0x20AC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80, for instance, decodes to 0, below the two-byte minimum of 0x80, and is rejected.
    if (c < smallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    out = c;
    return length;
}

// Covers control codes, line separators, direction marks and overrides, and the byte order mark.
bool dropped(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF;
}

void append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string sanitizePeerName(const std::string& name, std::size_t maxCharacters)
{
    std::string out;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < name.size() && kept < maxCharacters;) {
        char32_t c = kReplacement;
        const std::size_t length = decode(name, i, c);
        // An invalid byte advances by one, so decoding resumes at the next byte, and c stays
        // U+FFFD because decode writes it on success alone. Dropped characters do not count
        // towards maxCharacters, which limits code points rather than bytes.
        i += length == 0 ? 1 : length;
        if (length != 0 && dropped(c))
            continue;
        append(out, c);
        ++kept;
    }
    return out;
}

} // namespace VRN
