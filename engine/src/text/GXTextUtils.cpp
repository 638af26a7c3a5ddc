/*
 * Converts, measures, copies and trims text held as UTF-8 bytes or as zero-terminated 16-bit
 * units. Conversion first counts the characters with gx_utf8_strlen() and then decodes that many,
 * both stepping by utf8SkipLength(), so the two must keep the same idea of a sequence's length.
 * Functions that return a raw array hand it over to the caller, who frees it with delete[].
 */
#include "gx/GXTextUtils.h"

namespace gx {

namespace {
// Sequence length as told by the lead byte, including the old five and six byte forms. Stray
// continuation bytes and FE or FF count as 1, so a scan keeps moving.
int utf8SkipLength(unsigned char c) {
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    if (c < 0xF8) return 4;
    if (c < 0xFC) return 5;
    if (c < 0xFE) return 6;
    return 1;
}
} // namespace

// A negative max reads up to the terminator. Otherwise max is a limit in bytes: for 61 C3 A9 and a
// max of 2 the result is 1, because the second character ends at byte 3.
long gx_utf8_strlen(const char* p, int max) {
    if (!p) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
    long len = 0;
    if (max < 0) {
        while (*s) {
            s += utf8SkipLength(*s);
            ++len;
        }
        return len;
    }
    if (max == 0 || !*s) return 0;
    // Counts whole characters within max bytes; a longer limit stops at the end of the text.
    const unsigned char* start = s;
    s += utf8SkipLength(*s);
    ++len;
    while (s - start < max && *s) {
        s += utf8SkipLength(*s);
        if (s - start <= max) ++len;
    }
    return len;
}

// Null input gives an array holding just the terminator. The size written to rUtf16Size leaves the
// terminator out. A malformed sequence becomes a single 0xFFFF.
unsigned short* gx_utf8_to_utf16(const char* str, int length, int* rUtf16Size) {
    long n = gx_utf8_strlen(str, length);
    if (rUtf16Size) *rUtf16Size = static_cast<int>(n);
    auto* out = new unsigned short[n + 1];
    out[n] = 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(str);
    // Indexed by sequence length; keeps the payload bits of the lead byte.
    static const unsigned char masks[] = {0, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    for (long i = 0; i < n; ++i) {
        unsigned char c = *s;
        int len = utf8SkipLength(c);
        bool starts = !((c >= 0x80 && c < 0xC0) || c >= 0xFE);
        unsigned int value = 0xFFFF;
        if (starts) {
            value = c & masks[len];
            for (int k = 1; k < len; ++k) {
                unsigned char b = s[k];
                if ((b & 0xC0) != 0x80) {
                    value = 0xFFFF;
                    break;
                }
                // Each continuation byte adds six bits. E2 82 AC starts as 2, becomes 0x82 and
                // ends as 0x20AC.
                value = (value << 6) | (b & 0x3F);
            }
        }
        out[i] = static_cast<unsigned short>(value);
        // Never step past the terminator of a cut-off sequence.
        int step = 0;
        while (step < len && s[step]) ++step;
        s += step ? step : 1;
    }
    return out;
}

std::vector<unsigned short> gx_utf16_vec_from_utf16_str(const unsigned short* str) {
    std::vector<unsigned short> v;
    if (!str) return v;
    for (; *str; ++str) v.push_back(*str);
    return v;
}

// Counts 16-bit units, so a surrogate pair counts as 2; null gives 0.
int gx_wcslen(const unsigned short* str) {
    int n = 0;
    if (str)
        while (str[n]) ++n;
    return n;
}

// Index of the last unit that differs from c: for a, b, space, space and a space it is 1. Empty
// input, or input made up of c alone, gives the largest unsigned value.
unsigned int gx_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c) {
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i)
        if (str[static_cast<std::size_t>(i)] != c) return static_cast<unsigned int>(i);
    return static_cast<unsigned int>(-1);
}

void gx_utf8_trim_ws(std::vector<unsigned short>* str) {
    if (!str || str->empty() || !isspace_unicode(str->back())) return;
    while (!str->empty() && isspace_unicode(str->back())) str->pop_back();
}

bool isspace_unicode(unsigned short ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// Null is copied as an empty string, so the result is a valid array in that case too.
unsigned short* copyUTF16StringN(const unsigned short* str) {
    int len = gx_wcslen(str);
    auto* out = new unsigned short[len + 1];
    for (int i = 0; i < len; ++i) out[i] = str[i];
    out[len] = 0;
    return out;
}

} // namespace gx
