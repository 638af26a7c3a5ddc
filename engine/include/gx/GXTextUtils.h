#pragma once
// UTF-8 and UTF-16 helpers used for text layout.

#include <vector>

namespace gx {

long gx_utf8_strlen(const char* p, int max);
// New[] array of the characters' UTF-16 units plus a terminating 0.
unsigned short* gx_utf8_to_utf16(const char* str, int length = -1, int* rUtf16Size = nullptr);
std::vector<unsigned short> gx_utf16_vec_from_utf16_str(const unsigned short* str);
int gx_wcslen(const unsigned short* str);
unsigned int gx_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c);
void gx_utf8_trim_ws(std::vector<unsigned short>* str);
bool isspace_unicode(unsigned short ch);
// A copy of a zero-terminated UTF-16 text (just the terminator for null).
unsigned short* copyUTF16StringN(const unsigned short* str);

} // namespace gx
