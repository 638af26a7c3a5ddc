#pragma once
// Property records of XML scene descriptions and the readers of their values.
//
// Contract:
// - A record holds a property name and one to three components; each
//   component remembers its id, its document line and, for a conditional
//   value, the text as written (source).
// - Readers take the id definitions in force; texts are trimmed of spaces
//   and tabs, ids substituted and conditional values ("$id?a:b") resolved.
// - Number conversion is strtol/strtof-like; a text that does not convert
//   throws std::invalid_argument ("invalid stoi argument" / "invalid stof
//   argument"), one out of range std::out_of_range. Booleans never fail.
// - Nothing here logs except the malformed-condition warning.

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tinyxml2 {
class XMLElement;
}

namespace GXBLoading {

struct PropertyValue {
    std::string text;
    std::string id;
    int line = 0;
    std::optional<std::string> source;
};

template <class T>
struct TypedValue {
    T value{};
    std::string id;
    int line = 0;
    std::optional<std::string> source;
};

using Ids = std::map<std::string, PropertyValue>;

} // namespace GXBLoading

namespace gx {
namespace extension {
namespace Properties {

using GXBLoading::PropertyValue;
using GXBLoading::TypedValue;

struct StringListProperty {
    std::string name;
    std::vector<PropertyValue> values;
};
struct OneStringProperty {
    std::string name;
    PropertyValue value;
};
struct ThreeIntProperty {
    std::string name;
    TypedValue<int> red, green, blue;
};
struct TwoBoolProperty {
    std::string name;
    TypedValue<bool> first, second;
};
struct TwoFloatProperty {
    std::string name;
    TypedValue<float> first, second;
};
struct TwoStringProperty {
    std::string name;
    PropertyValue first, second;
};
struct TwoIntProperty {
    std::string name;
    TypedValue<int> first, second;
};
struct StringFloatListProperty {
    std::string name;
    PropertyValue type;
    std::vector<TypedValue<float>> values;
};
struct StringFloatProperty {
    std::string name;
    PropertyValue unit;
    TypedValue<float> value;
};
struct OneIntProperty {
    std::string name;
    TypedValue<int> value;
};
struct OneBoolProperty {
    std::string name;
    TypedValue<bool> value;
};
struct OneFloatProperty {
    std::string name;
    TypedValue<float> value;
};
struct TwoFloatOneIntProperty {
    std::string name;
    TypedValue<float> x, y;
    TypedValue<int> type;
};

// The alternative index is the kind number (0 to 12).
using PropertyVariant =
    std::variant<StringListProperty, OneStringProperty, ThreeIntProperty, TwoBoolProperty, TwoFloatProperty,
                 TwoStringProperty, TwoIntProperty, StringFloatListProperty, StringFloatProperty, OneIntProperty,
                 OneBoolProperty, OneFloatProperty, TwoFloatOneIntProperty>;
using PropertyList = std::vector<PropertyVariant>;

const std::string& nameOf(const PropertyVariant& record);
const char* kindName(std::size_t kind);

template <class K>
const K* getPropertyOfKind(const PropertyVariant& record)
{
    return std::get_if<K>(&record);
}

// First record of kind K whose name passes: for OneStringProperty and
// OneIntProperty the name is a whole-name pattern (with "|" literal), else equal.
bool propertyNameMatches(const std::string& pattern, const std::string& name, bool asPattern);
template <class K>
std::optional<K> findPropertyOfKind(const std::string& name, const PropertyList& list)
{
    constexpr bool asPattern = std::is_same_v<K, OneStringProperty> || std::is_same_v<K, OneIntProperty>;
    for (const PropertyVariant& record : list)
        if (const K* k = std::get_if<K>(&record))
            if (propertyNameMatches(name, k->name, asPattern))
                return *k;
    return std::nullopt;
}

} // namespace Properties
} // namespace extension
} // namespace gx

namespace GXBLoading {

using tinyxml2::XMLElement;

bool isKey(const XMLElement* element, const std::string& name);
XMLElement* findKey(XMLElement* element, const std::string& name, bool deeper);
PropertyValue readRawValue(const XMLElement* value, const Ids& ids);
// True when the element was written as an empty-element tag.
bool isEmptyElementTag(const XMLElement* element);

void resolveConditionalValue(PropertyValue& value, const Ids& ids);

PropertyValue readPropertyValue(const XMLElement* value, const Ids& ids);
// An empty key name takes element itself as the key element.
PropertyValue readValueAfterKey(XMLElement* element, const std::string& key, const Ids& ids);

TypedValue<int> parseIntValue(const XMLElement* value, const Ids& ids);
TypedValue<int> parseIntValueAfterKey(XMLElement* element, const std::string& key, const Ids& ids);
TypedValue<float> parseFloatValue(const XMLElement* value, const Ids& ids);
TypedValue<float> parseFloatValueAfterKey(XMLElement* element, const std::string& key, const Ids& ids);
TypedValue<bool> parseBoolValue(const XMLElement* value, const Ids& ids);
TypedValue<bool> parseBoolValueAfterKey(XMLElement* element, const std::string& key, const Ids& ids);
TypedValue<std::optional<int>> parseOptionalIntValue(XMLElement* element, const std::string& key, const Ids& ids);

// The conversions on a text (exposed for the special-value cases).
int toInt(const std::string& text);
float toFloat(const std::string& text);
bool toBool(const std::string& text);

} // namespace GXBLoading
