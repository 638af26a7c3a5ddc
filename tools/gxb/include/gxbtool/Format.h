// Codes and value layouts of the binary layout file (".gxbi"): property
// types, the enumerations stored in values, and for each property type the
// list of fields its value (and its keyframe value) is made of. Encoder,
// decoder and the YAML source all walk these lists, so a type's bytes are
// described in one place only. Pure tables: no state, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gxbtool {

constexpr uint8_t kMagic[4] = {0x69, 0x62, 0x67, 0x78};
constexpr uint32_t kVersion = 5;
constexpr size_t kMaxStringBytes = 65535;

// Every text of a layout is UTF-8 (YAML can carry nothing else): no overlong
// form, surrogate or code point beyond U+10FFFF.
bool isUtf8(const std::string& text);

// Names of the codes of one enumeration, index = code.
struct EnumNames {
    const char* what; // for messages: "position type", ...
    std::vector<std::string> names;
    // Text of a code: its name, or the decimal code when it has none.
    std::string text(uint64_t code) const;
    // Code of a name or of a decimal number; false when it is neither.
    bool parse(const std::string& text, uint64_t& code) const;
};

const EnumNames& propertyTypeNames();
const EnumNames& targetTypeNames();
const EnumNames& positionTypeNames();
const EnumNames& sizeTypeNames();
const EnumNames& scaleTypeNames();
const EnumNames& easingNames();

constexpr int kPropertyTypeCount = 28;
enum PropertyType : int {
    Position = 0,
    Size,
    Point,
    PointLock,
    ScaleLock,
    Degrees,
    Integer,
    Float,
    FloatVar,
    Check,
    SpriteFrame,
    Texture,
    Byte,
    Color3,
    Color4FVar,
    Flip,
    BlendFunc,
    FntFile,
    Text,
    FontTTF,
    IntegerLabeled,
    Block,
    Animation,
    GXBFile,
    String,
    BlockGXControl,
    FloatScale,
    FloatXY
};

enum class FieldKind { Float, Signed, Unsigned, Bool, Byte, Str, Events };

struct Field {
    FieldKind kind;
    const EnumNames* names = nullptr; // Unsigned fields written as names
    bool optional = false;            // trailing field that may be left out (code 0)
};

// Fields of a property value of the type, in file order.
const std::vector<Field>& valueFields(int type);
// Fields of a keyframe value of an animated property of the type.
const std::vector<Field>& keyframeFields(int type);
// Easing types 2 to 7 carry an option float.
bool easingHasOption(uint64_t easing);

// Control event bits of "gxControl" callbacks, written as names joined by "|".
std::string eventsText(uint64_t events);
bool parseEvents(const std::string& text, uint64_t& events);

} // namespace gxbtool
