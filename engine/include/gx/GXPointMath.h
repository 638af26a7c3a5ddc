#pragma once
// Point helpers shared by effects and drawing code, and Base64.

#include "gx/GXGeometry.h"

#include <string>

namespace gx {

float clampf(float value, float min_inclusive, float max_inclusive);
GXPoint gxpClamp(const GXPoint& p, const GXPoint& min_inclusive, const GXPoint& max_inclusive);
float gxpLength(const GXPoint& v);
GXPoint gxpNormalize(const GXPoint& v);
GXPoint gxpLerp(const GXPoint& a, const GXPoint& b, float alpha);
GXPoint gxpRotateByAngle(const GXPoint& v, const GXPoint& pivot, float angle);
float gxpToAngle(const GXPoint& v);
bool gxpLineIntersect(const GXPoint& A, const GXPoint& B, const GXPoint& C, const GXPoint& D, float* S, float* T);

} // namespace gx

// Decodes standard Base64; the caller frees *out with delete[]. On a decoding
// error the result is 0 and *out null. Safe to call from several threads.
unsigned int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);
// Standard Base64 with "=" padding.
std::string base64Encode(const unsigned char* in, unsigned int inLength);
