/*
 * Breaks words wider than a line by putting newlines inside them. Each word is measured whole
 * first, and only one that is too wide is built up again letter by letter. Whitespace is copied as
 * it stands, and no break is added between words.
 */
#include "kvingame/pieces/TextLines.h"

#include "gx/GXImage.h"

#include <cmath>

namespace kvapp {

namespace {

gx::GXSize measured(const std::string& text, const std::string& font, int fontSize, float width)
{
    gx::GXSize size;
    int fitted = 0;
    gx::GXImage::calculateStringSize(text.c_str(), font.c_str(), fontSize, size, fitted, fontSize,
                                     static_cast<int>(width), 0, width > 0);
    return size;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the letter that starts at `at`: its lead byte and its continuation bytes.
std::size_t afterLetter(const std::string& text, std::size_t at)
{
    // A UTF-8 continuation byte has the form 10xxxxxx: from 0 in the bytes C3 A9 this returns 2.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

} // namespace

std::string breakLongWords(const std::string& text, const std::string& font, int fontSize, float width)
{
    // A width below 1 floors to 0 or less, and the text comes back unchanged.
    const float line = std::floor(width);
    if (line <= 0)
        return text;
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isSpace(text[at])) {
            out += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        const std::string word = text.substr(at, end - at);
        at = end;
        if (measured(word, font, fontSize, 0).width <= line) {
            out += word;
            continue;
        }
        std::string piece;
        for (std::size_t letter = 0; letter < word.size();) {
            const std::size_t next = afterLetter(word, letter);
            const std::string more = piece + word.substr(letter, next - letter);
            // The empty test keeps a blank line from going before a letter that is too wide by
            // itself. With letters 10 wide and a line of 25, abcde becomes ab, cd and e.
            if (!piece.empty() && measured(more, font, fontSize, 0).width > line) {
                out += piece + '\n';
                piece = word.substr(letter, next - letter);
            } else {
                piece = more;
            }
            letter = next;
        }
        out += piece;
    }
    return out;
}

} // namespace kvapp
