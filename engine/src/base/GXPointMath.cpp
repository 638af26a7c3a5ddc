/*
 * Offers stateless 2D point helpers for clamping, length, rotation, angles and line intersection,
 * and converts bytes to and from base64 text. The point functions return their results by value,
 * except that the intersection also writes two line parameters through pointers. The decoder looks
 * up digits in a table filled on first use and allocates a buffer that its caller must free with
 * delete[].
 */
#include "gx/GXPointMath.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>

namespace gx {

// The bounds may come in either order: clampf(5, 10, 0) swaps them to 0 and 10 and returns 5.
float clampf(float value, float a, float b) {
    if (a > b) std::swap(a, b);
    return value < a ? a : (value < b ? value : b);
}

GXPoint gxpClamp(const GXPoint& p, const GXPoint& a, const GXPoint& b) {
    return {clampf(p.x, a.x, b.x), clampf(p.y, a.y, b.y)};
}

float gxpLength(const GXPoint& v) {
    float sq = v.x * v.x + v.y * v.y;
    return static_cast<float>(std::sqrt(static_cast<double>(sq)));
}

GXPoint gxpNormalize(const GXPoint& v) {
    float len = gxpLength(v);
    // A zero vector has no direction, so the unit x vector is returned and the division below
    // never sees zero.
    if (len == 0.f) return {1.f, 0.f};
    return {v.x / len, v.y / len};
}

GXPoint gxpLerp(const GXPoint& a, const GXPoint& b, float t) { return a * (1.f - t) + b * t; }

// The angle is in radians. The point is shifted so that c is the origin, turned, and shifted back.
GXPoint gxpRotateByAngle(const GXPoint& p, const GXPoint& c, float angle) {
    float cs = static_cast<float>(std::cos(angle));
    float sn = static_cast<float>(std::sin(angle));
    float dx = p.x - c.x, dy = p.y - c.y;
    return {dx * cs - dy * sn + c.x, dx * sn + dy * cs + c.y};
}

float gxpToAngle(const GXPoint& v) { return static_cast<float>(std::atan2(v.y, v.x)); }

// Solves A + S * (B - A) = C + T * (D - C) on the infinite lines, so values outside 0 to 1 lie
// beyond the segments. For A(0,0), B(2,2), C(0,2), D(2,0), denom is -8 and both numerators are -4,
// so S and T are 0.5 and the lines meet at (1,1). S and T must not be null.
bool gxpLineIntersect(const GXPoint& A, const GXPoint& B, const GXPoint& C, const GXPoint& D, float* S, float* T) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) return false;
    float BAx = B.x - A.x, BAy = B.y - A.y;
    float DCx = D.x - C.x, DCy = D.y - C.y;
    float ACx = A.x - C.x, ACy = A.y - C.y;
    float denom = DCy * BAx - DCx * BAy;
    *S = DCx * ACy - DCy * ACx;
    *T = BAx * ACy - BAy * ACx;
    // A zero denom means parallel lines; a zero numerator then means they coincide. S and T are
    // left undivided here.
    if (denom == 0.f) return *S == 0.f || *T == 0.f;
    *S /= denom;
    *T /= denom;
    return true;
}

} // namespace gx

namespace {
// The digit 'A' has value 0, which is also the default, so separate flags tell digits from other
// bytes.
struct DecodeTable {
    std::array<unsigned char, 256> value{};
    std::array<bool, 256> inAlphabet{};
};

// Built once and then only read: no shared state is written during decoding.
const DecodeTable& decodeTable() {
    static const DecodeTable table = [] {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        DecodeTable t;
        for (int i = 0; i < 64; ++i) {
            auto c = static_cast<unsigned char>(alphabet[i]);
            t.value[c] = static_cast<unsigned char>(i);
            t.inAlphabet[c] = true;
        }
        return t;
    }();
    return table;
}
} // namespace

unsigned int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    // Sizes in integers: every 4 digits give at most 3 bytes, plus one spare byte.
    std::size_t capacity = static_cast<std::size_t>(inLength) / 4 * 3 + (inLength % 4) * 3 / 4 + 1;
    *out = new (std::nothrow) unsigned char[capacity];
    if (!*out) return 0;
    const DecodeTable& table = decodeTable();
    unsigned long bits = 0;
    int digits = 0;
    std::size_t outLen = 0;
    bool sawPad = false;
    for (unsigned int i = 0; i < inLength; ++i) {
        unsigned char c = in ? in[i] : 0;
        if (c == '=') {
            sawPad = true;
            break;
        }
        if (!table.inAlphabet[c]) continue;
        // The shift below left the low six bits clear, so adding acts as a bitwise or.
        bits += table.value[c];
        ++digits;
        if (digits == 4) {
            (*out)[outLen++] = static_cast<unsigned char>(bits >> 16);
            (*out)[outLen++] = static_cast<unsigned char>((bits >> 8) & 0xFF);
            (*out)[outLen++] = static_cast<unsigned char>(bits & 0xFF);
            bits = 0;
            digits = 0;
        } else {
            bits <<= 6;
        }
    }
    // Padding completes a partial group. "TQ==" leaves 78848 in bits, and shifting by 10 gives 77,
    // the letter M.
    if (sawPad) {
        switch (digits) {
            case 1:
                std::cerr << "base64Decode: encoding incomplete: at least 2 bits missing" << std::endl;
                std::cout << "Base64Utils: error decoding" << std::endl;
                delete[] *out;
                *out = nullptr;
                return 0;
            case 2:
                (*out)[outLen++] = static_cast<unsigned char>(bits >> 10);
                break;
            case 3:
                (*out)[outLen++] = static_cast<unsigned char>(bits >> 16);
                (*out)[outLen++] = static_cast<unsigned char>((bits >> 8) & 0xFF);
                break;
            default:
                break;
        }
    }
    return static_cast<unsigned int>(outLen);
}

std::string base64Encode(const unsigned char* in, unsigned int inLength) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((static_cast<std::size_t>(inLength) + 2) / 3 * 4);
    unsigned int i = 0;
    for (; i + 2 < inLength; i += 3) {
        unsigned int v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes remain after the full triples, and padding brings the last group to four
    // characters: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (inLength - i == 1) {
        unsigned int v = in[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (inLength - i == 2) {
        unsigned int v = (in[i] << 16) | (in[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}
