/*
 * Turns the elements of a scene plist into typed values and offers name lookup and matching for
 * property records. A value takes one path: the element after its key is found, its raw text or
 * the text defined under its id is read and trimmed, a $ condition is resolved, and the result is
 * converted. The same ids table serves the id lookup and the condition test. Id and line number
 * travel along with the value, and numbers that cannot be converted leave as exceptions.
 */
#include "gxext/xmlscene/GXBLoaderRecords.h"

#include "VRN/StringUtils.h"

#include "gx/GXLog.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <regex>
#include <stdexcept>

namespace gx {
namespace extension {
namespace Properties {

const std::string& nameOf(const PropertyVariant& record)
{
    // The explicit return type makes the lambda hand out a reference into the record; without it
    // the name would be copied and the returned reference would dangle. The result lives as long
    // as the record.
    return std::visit([](const auto& r) -> const std::string& { return r.name; }, record);
}

const char* kindName(std::size_t kind)
{
    // A kind is a position in this table, so 9 gives "OneIntProperty". The bound in the return
    // below has to change together with the number of names.
    static const char* const names[] = {
        "StringListProperty", "OneStringProperty", "ThreeIntProperty",        "TwoBoolProperty",     "TwoFloatProperty",
        "TwoStringProperty",  "TwoIntProperty",    "StringFloatListProperty", "StringFloatProperty", "OneIntProperty",
        "OneBoolProperty",    "OneFloatProperty",  "TwoFloatOneIntProperty"};
    return kind < 13 ? names[kind] : "";
}

bool propertyNameMatches(const std::string& pattern, const std::string& name, bool asPattern)
{
    if (!asPattern)
        return pattern == name;
    static const std::regex bar("\\|");
    try {
        // Bars are escaped before compiling, so "a|b" matches the name "a|b" and not "a". The
        // whole name has to match, not just a part of it.
        return std::regex_match(name, std::regex(std::regex_replace(pattern, bar, "\\|")));
    } catch (const std::regex_error&) {
        return false; // a name that is no valid expression matches nothing
    }
}

} // namespace Properties
} // namespace extension
} // namespace gx

namespace GXBLoading {

namespace {

bool textEqualsKey(const char* text, const std::string& name)
{
    return text && (name == text || VRN::StringUtils::trim(text) == name);
}

const std::vector<std::string>& trueTexts()
{
    static const std::vector<std::string> texts = {"true", "True", "TRUE", "Vrai", "VRAI", "1"};
    return texts;
}

// Empty text returns before the conversion, because toInt and toFloat throw on it. The caller then
// gets the default value with id and line still filled in.
template <class T>
TypedValue<T> convert(const PropertyValue& raw, T (*conversion)(const std::string&))
{
    TypedValue<T> out;
    out.id = raw.id;
    out.line = raw.line;
    if (raw.text.empty())
        return out;
    out.value = conversion(raw.text);
    out.source = raw.source;
    return out;
}

// An empty key means that element is itself the key, so its next sibling is the value.
XMLElement* valueAfter(XMLElement* element, const std::string& key)
{
    XMLElement* k = key.empty() ? element : findKey(element, key, false);
    return k ? k->NextSiblingElement() : nullptr;
}

} // namespace

bool isEmptyElementTag(const XMLElement* element)
{
    return element && element->ClosingType() == tinyxml2::XMLElement::CLOSED;
}

bool isKey(const XMLElement* element, const std::string& name)
{
    return element && std::string(element->Name()) == "key" && textEqualsKey(element->GetText(), name);
}

// Tests the element itself, then its children. With deeper set, grandchildren are searched too but
// nothing below them, since the recursive call passes false; one child's children come before the
// next child.
XMLElement* findKey(XMLElement* element, const std::string& name, bool deeper)
{
    if (!element)
        return nullptr;
    if (isKey(element, name))
        return element;
    for (XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (isKey(child, name))
            return child;
        if (deeper)
            if (XMLElement* found = findKey(child, name, false))
                return found;
    }
    return nullptr;
}

// The element must not be null. A defined id takes precedence over the element's own text, and a
// self-closed tag without text yields its name, which is how a plist boolean becomes "true" or
// "false".
PropertyValue readRawValue(const XMLElement* value, const Ids& ids)
{
    PropertyValue out;
    const char* id = value->Attribute("id");
    out.id = id ? id : "";
    out.line = value->GetLineNum();
    auto defined = out.id.empty() ? ids.end() : ids.find(out.id);
    if (defined != ids.end())
        out.text = defined->second.text;
    else if (value->GetText())
        out.text = value->GetText();
    else if (isEmptyElementTag(value))
        out.text = value->Name();
    return out;
}

// Picks one branch of "$condition?yes:no" by whether the condition is a known id. For "$a?1:2", q
// is 2 and c is 4: the condition is "a", giving "1" when ids has "a" and "2" otherwise. Text with
// a wrong count of marks stays as it is after a warning.
void resolveConditionalValue(PropertyValue& value, const Ids& ids)
{
    const std::string& text = value.text;
    if (text.empty() || text[0] != '$')
        return;
    const auto questions = std::count(text.begin(), text.end(), '?');
    const auto colons = std::count(text.begin(), text.end(), ':');
    if (questions != 1 || colons != 1) {
        gx::log(gx::LogSeverity::warning, "",
                "We detected that you wanted a condition for value on line " + std::to_string(value.line) +
                    " but your format is invalid : you have " + std::to_string(questions) + " ? and " +
                    std::to_string(colons) + " , . Please have only one of each.\n");
        return;
    }
    // The full expression is kept here, before value.text, which text refers to, is overwritten.
    value.source = text;
    const std::size_t q = text.find('?'), c = text.find(':');
    const std::string condition = text.substr(1, q - 1);
    std::string chosen;
    if (ids.count(condition))
        chosen = c < q ? text.substr(q + 1) : text.substr(q + 1, c - q - 1);
    else
        chosen = text.substr(c + 1);
    value.text = chosen;
}

PropertyValue readPropertyValue(const XMLElement* value, const Ids& ids)
{
    if (!value)
        return PropertyValue();
    PropertyValue out = readRawValue(value, ids);
    // Trimming comes before the condition step, which recognises a condition by a $ in the very
    // first position.
    out.text = VRN::StringUtils::trim(out.text);
    resolveConditionalValue(out, ids);
    return out;
}

PropertyValue readValueAfterKey(XMLElement* element, const std::string& key, const Ids& ids)
{
    return readPropertyValue(valueAfter(element, key), ids);
}

int toInt(const std::string& text)
{
    // strtol sets errno on failure but does not clear it on success, so an older error would
    // otherwise be taken for this one.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        throw std::invalid_argument("invalid stoi argument");
    // Where long is wider than int, 3000000000 parses without ERANGE, so the int limits are tested
    // separately. Trailing text is ignored: "12px" gives 12.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(v);
}

float toFloat(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end == text.c_str())
        throw std::invalid_argument("invalid stof argument");
    if (errno == ERANGE)
        throw std::out_of_range("stof argument out of range");
    return v;
}

// Matching is exact and does not throw; whatever is not listed, such as "yes" or "0", is false.
bool toBool(const std::string& text)
{
    const auto& texts = trueTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TypedValue<int> parseIntValue(const XMLElement* value, const Ids& ids)
{
    return convert<int>(readPropertyValue(value, ids), toInt);
}

TypedValue<int> parseIntValueAfterKey(XMLElement* element, const std::string& key, const Ids& ids)
{
    return convert<int>(readValueAfterKey(element, key, ids), toInt);
}

TypedValue<float> parseFloatValue(const XMLElement* value, const Ids& ids)
{
    return convert<float>(readPropertyValue(value, ids), toFloat);
}

TypedValue<float> parseFloatValueAfterKey(XMLElement* element, const std::string& key, const Ids& ids)
{
    return convert<float>(readValueAfterKey(element, key, ids), toFloat);
}

TypedValue<bool> parseBoolValue(const XMLElement* value, const Ids& ids)
{
    return convert<bool>(readPropertyValue(value, ids), toBool);
}

TypedValue<bool> parseBoolValueAfterKey(XMLElement* element, const std::string& key, const Ids& ids)
{
    return convert<bool>(readValueAfterKey(element, key, ids), toBool);
}

// An absent or empty value leaves the optional at its default, which lets callers tell it from a
// written 0.
TypedValue<std::optional<int>> parseOptionalIntValue(XMLElement* element, const std::string& key, const Ids& ids)
{
    PropertyValue raw = readValueAfterKey(element, key, ids);
    TypedValue<std::optional<int>> out;
    out.id = raw.id;
    out.line = raw.line;
    if (raw.text.empty())
        return out;
    out.value = toInt(raw.text);
    out.source = raw.source;
    return out;
}

} // namespace GXBLoading
