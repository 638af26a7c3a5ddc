/*
 * Holds the tables that tie codes to names and property types to their fields, with the
 * conversions between text and code. Codes are positions in these tables, so reordering or
 * inserting entries changes the meaning of existing files. A code or event mask without names is
 * written as a decimal number, which the parse functions take back. The field lists drive both
 * directions of the binary codec, so an edit to a list changes what is written and what is
 * expected on reading.
 */
#include "gxbtool/Format.h"

#include <charconv>

namespace gxbtool {

namespace {

// The whole text must be digits: from_chars takes no blank or sign here, and a number beyond 64
// bits fails. After "12x" the result is false although value already holds 12, so callers must not
// use it on failure.
bool parseDecimal(const std::string& text, uint64_t& value)
{
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Shorthands for plain fields: names and optional keep their defaults, so these are written
// without names and cannot be left out.
const Field kF{FieldKind::Float};
const Field kS{FieldKind::Signed};
const Field kU{FieldKind::Unsigned};
const Field kB{FieldKind::Bool};
const Field kY{FieldKind::Byte};
const Field kT{FieldKind::Str};

// The index is the bit number in the event mask, and kEventCount must match the length of this
// list.
const char* const kEventNames[] = {"TouchDown",      "TouchDragInside", "TouchDragOutside",
                                   "TouchDragEnter", "TouchDragExit",   "TouchUpInside",
                                   "TouchUpOutside", "TouchCancel",     "ValueChanged"};
constexpr int kEventCount = 9;

} // namespace

bool isUtf8(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow; 4 marks a byte that cannot start
        // a character, such as a stray continuation byte.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
        if (extra == 4 || text.size() - i <= extra)
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three further bytes. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t code = extra == 0 ? c : c & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Smallest code point that needs each length. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static const uint32_t shortest[] = {0, 0x80, 0x800, 0x10000};
        if (code < shortest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string EnumNames::text(uint64_t code) const
{
    if (code < names.size())
        return names[code];
    return std::to_string(code);
}

bool EnumNames::parse(const std::string& text, uint64_t& code) const
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) {
            code = i;
            return true;
        }
    }
    // A number is not held against the list, so a code without a name, as text() writes it, can be
    // read back.
    return parseDecimal(text, code);
}

const EnumNames& propertyTypeNames()
{
    // Must follow the order of PropertyType. As a local static it is built on the first call, and
    // the reference stays valid afterwards.
    static const EnumNames n{"property type",
                             {"Position", "Size",           "Point",          "PointLock", "ScaleLock",   "Degrees",
                              "Integer",  "Float",          "FloatVar",       "Check",     "SpriteFrame", "Texture",
                              "Byte",     "Color3",         "Color4FVar",     "Flip",      "BlendFunc",   "FntFile",
                              "Text",     "FontTTF",        "IntegerLabeled", "Block",     "Animation",   "GXBFile",
                              "String",   "BlockGXControl", "FloatScale",     "FloatXY"}};
    return n;
}

const EnumNames& targetTypeNames()
{
    static const EnumNames n{"target type", {"None", "DocumentRoot", "Owner"}};
    return n;
}

const EnumNames& positionTypeNames()
{
    static const EnumNames n{"position type",
                             {"RelativeBottomLeft", "RelativeTopLeft", "RelativeTopRight", "RelativeBottomRight",
                              "Percent", "MultiplyResolution"}};
    return n;
}

const EnumNames& sizeTypeNames()
{
    static const EnumNames n{"size type",
                             {"Absolute", "Percent", "RelativeContainer", "HorizontalPercent", "VerticalPercent",
                              "MultiplyResolution", "WidthPercentHeightRatio", "HeightPercentWidthRatio"}};
    return n;
}

const EnumNames& scaleTypeNames()
{
    static const EnumNames n{"scale type", {"Absolute", "MultiplyResolution"}};
    return n;
}

const EnumNames& easingNames()
{
    static const EnumNames n{"easing type",
                             {"Instant", "Linear", "CubicIn", "CubicOut", "CubicInOut", "ElasticIn", "ElasticOut",
                              "ElasticInOut", "BounceIn", "BounceOut", "BounceInOut", "BackIn", "BackOut",
                              "BackInOut"}};
    return n;
}

const std::vector<Field>& valueFields(int type)
{
    // The three optional fields stand last in their lists, so leaving one out does not shift the
    // others: a Position given as two numbers has type code 0, RelativeBottomLeft.
    static const Field posType{FieldKind::Unsigned, &positionTypeNames(), true};
    static const Field sizeType{FieldKind::Unsigned, &sizeTypeNames(), true};
    static const Field scaleType{FieldKind::Unsigned, &scaleTypeNames(), true};
    static const Field target{FieldKind::Unsigned, &targetTypeNames()};
    static const Field events{FieldKind::Events};
    // Rows are indexed by PropertyType. The array has a fixed size, so a forgotten row would still
    // compile, shift the types after it and leave the last one with an empty list.
    static const std::vector<Field> table[kPropertyTypeCount] = {
        {kF, kF, posType},                // Position
        {kF, kF, sizeType},               // Size
        {kF, kF},                         // Point
        {kF, kF},                         // PointLock
        {kF, kF, scaleType},              // ScaleLock
        {kF},                             // Degrees
        {kS},                             // Integer
        {kF},                             // Float
        {kF, kF},                         // FloatVar
        {kB},                             // Check
        {kT, kT},                         // SpriteFrame
        {kT},                             // Texture
        {kY},                             // Byte
        {kY, kY, kY},                     // Color3
        {kF, kF, kF, kF, kF, kF, kF, kF}, // Color4FVar
        {kB, kB},                         // Flip
        {kU, kU},                         // BlendFunc
        {kT},                             // FntFile
        {kT},                             // Text
        {kT},                             // FontTTF
        {kS},                             // IntegerLabeled
        {kT, target},                     // Block
        {kT, kT},                         // Animation
        {kT},                             // GXBFile
        {kT},                             // String
        {kT, target, events},             // BlockGXControl
        {kF, scaleType},                  // FloatScale
        {kF, kF},                         // FloatXY
    };
    static const std::vector<Field> none;
    return type >= 0 && type < kPropertyTypeCount ? table[type] : none;
}

const std::vector<Field>& keyframeFields(int type)
{
    // Keyframes carry less than the property itself: Position and ScaleLock drop their type code
    // and keep two floats.
    static const std::vector<Field> two{kF, kF}, one{kF}, flag{kB}, frame{kT, kT}, byte{kY}, color{kY, kY, kY}, none;
    switch (type) {
    case Position:
    case ScaleLock:
    case FloatXY:
        return two;
    case Degrees:
        return one;
    case Check:
        return flag;
    case SpriteFrame:
        return frame;
    case Byte:
        return byte;
    case Color3:
        return color;
    // An empty list means that keyframes of the type consist of time and easing alone.
    default:
        return none;
    }
}

bool easingHasOption(uint64_t easing) { return easing >= 2 && easing <= 7; }

std::string eventsText(uint64_t events)
{
    // No bits, or a bit from 9 up, cannot be spelled in names, so the whole mask becomes a number:
    // 512 gives "512", while 33 (bits 0 and 5) gives "TouchDown|TouchUpInside".
    if (events == 0 || events >> kEventCount)
        return std::to_string(events);
    std::string text;
    for (int bit = 0; bit < kEventCount; ++bit) {
        if (!(events & (uint64_t(1) << bit)))
            continue;
        if (!text.empty())
            text += '|';
        text += kEventNames[bit];
    }
    return text;
}

bool parseEvents(const std::string& text, uint64_t& events)
{
    if (parseDecimal(text, events))
        return true;
    // The failed decimal attempt may have stored leading digits here, so the mask is cleared
    // before bits are added.
    events = 0;
    size_t start = 0;
    // With <= the empty word after a trailing bar is still looked at and refused, as is an empty
    // text. A name given twice sets the same bit again.
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        std::string word = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        int bit = 0;
        while (bit < kEventCount && word != kEventNames[bit])
            ++bit;
        if (bit == kEventCount)
            return false;
        events |= uint64_t(1) << bit;
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return true;
}

} // namespace gxbtool
