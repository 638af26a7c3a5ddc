#pragma once
// Texts as the chat history's rows show them. The text
// layout wraps at spaces only, so a word wider than its line stays whole
// (and is cut at the box's edge, or shrinks the whole text): here such a
// word is cut at letters into pieces that each fit the line.
//
// Contract:
// - breakLongWords(text, font, fontSize, width): the text with a line feed
//   inside every word wider than `width` at `fontSize` (before the first
//   letter that no longer fits, at least one letter a piece); words that fit,
//   spaces and line feeds stay as they are; a width of 0 or less changes
//   nothing. Only what a label shows gets the breaks, never the text kept.
// - Main thread (the measures go through the text rasteriser).
#include <string>

namespace kvapp {

std::string breakLongWords(const std::string& text, const std::string& font, int fontSize, float width);

} // namespace kvapp
