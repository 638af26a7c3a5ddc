#pragma once
// Process-wide names and small tables shared by the GUI controls, the focus
// and gamepad support and the layout loaders: scroll-bar flag names, layout
// qualifier words, the XML scene loader's vocabulary and the gamepad tables.
//
// Contract:
// - Tables are constant and ordered as listed; lookups answer nothing (an
//   empty optional) for names they do not know, never a guessed value.
// - readBooleanWord: an empty text gives no value; otherwise true exactly when
//   the text equals one of kBooleanTrueWords (case and spaces count).
#include <array>
#include <optional>
#include <string>
#include <utility>

namespace gx {
namespace extension {

struct NamedValue {
    const char* name;
    int value;
};

// The scroll view's "scrollBarsFlags" vocabulary.
inline constexpr std::array<NamedValue, 7> kScrollBarFlagNames{{
    {"fNoScrollBars", 0},
    {"fHorizontalScrollBar", 1},
    {"fVerticalScrollBar", 2},
    {"fTopHorizontalScrollBar", 5},
    {"fLeftVerticalScrollBar", 10},
    {"fAlwaysVisibleHorizontalScrollBar", 17},
    {"fAlwaysVisibleVerticalScrollBar", 34},
}};
std::optional<int> scrollBarFlagValue(const std::string& name);

// Words that limit a layout property to some devices.
inline constexpr std::array<const char*, 12> kLayoutQualifierWords{
    "big", "regular", "small", "desktop", "ipad", "iphone", "android", "windows", "macos", "linux", "switch", "tv"};
bool isLayoutQualifierWord(const std::string& word);

// The XML scene loader's boolean reader.
inline constexpr std::array<const char*, 6> kBooleanTrueWords{"true", "True", "TRUE", "Vrai", "VRAI", "1"};
std::optional<bool> readBooleanWord(const std::string& text);

// Other names of the XML scene description.
inline constexpr const char* kXmlStrategyProp = "strategyProp";
inline constexpr const char* kXmlName = "name";
inline constexpr const char* kXmlType = "type";
inline constexpr const char* kXmlValue = "value";
inline constexpr const char* kXmlKey = "key";
inline constexpr const char* kXmlDict = "dict";
inline constexpr const char* kXmlId = "id";
inline constexpr const char* kXmlEmpty = "";

// Gamepad button ids of the engine (88..103) and SDL2 game-controller buttons.
struct GamepadButtonMapping {
    int buttonId;
    int sdlButton;
};
inline constexpr std::array<GamepadButtonMapping, 14> kGamepadButtonToSdl{{
    {88, 0},  // A
    {89, 1},  // B
    {90, 2},  // X
    {91, 3},  // Y
    {92, 11}, // d-pad up
    {93, 14}, // d-pad right
    {94, 12}, // d-pad down
    {95, 13}, // d-pad left
    {96, 9},  // left shoulder
    {97, 10}, // right shoulder
    {100, 7}, // left stick
    {101, 8}, // right stick
    {102, 6}, // start
    {103, 4}, // back
}};
std::optional<int> sdlButtonForGamepadButton(int buttonId);

// A game controller's button input elements: (element index, button id),
// registered in this order under element kind kGamepadButtonElementKind.
inline constexpr int kGamepadButtonElementKind = 10;
struct GamepadButtonElement {
    int elementIndex;
    int buttonId;
};
inline constexpr std::array<GamepadButtonElement, 15> kGamepadButtonElements{{
    {0, 88},
    {1, 89},
    {2, 90},
    {3, 91},
    {4, 96},
    {12, 98},
    {14, 100},
    {5, 97},
    {13, 99},
    {15, 101},
    {6, 102},
    {8, 92},
    {9, 93},
    {10, 94},
    {11, 95},
}};

} // namespace extension
} // namespace gx
