/*
 * Looks up words and button ids in small constant tables; an unknown entry gives nullopt or false.
 */
#include "gxext/layout/ExtensionConstants.h"

namespace gx {
namespace extension {

std::optional<int> scrollBarFlagValue(const std::string& name)
{
    for (const auto& entry : kScrollBarFlagNames)
        if (name == entry.name)
            return entry.value;
    return std::nullopt;
}

bool isLayoutQualifierWord(const std::string& word)
{
    for (const char* w : kLayoutQualifierWords)
        if (word == w)
            return true;
    return false;
}

// Three outcomes: empty text gives nullopt, a word from the true list gives true, and any other
// text gives false, with no sign that it was unknown.
std::optional<bool> readBooleanWord(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    for (const char* w : kBooleanTrueWords)
        if (text == w)
            return true;
    return false;
}

std::optional<int> sdlButtonForGamepadButton(int buttonId)
{
    for (const auto& entry : kGamepadButtonToSdl)
        if (entry.buttonId == buttonId)
            return entry.sdlButton;
    return std::nullopt;
}

} // namespace extension
} // namespace gx
