/*
 * Turns property records and node trees back into plist text through a tinyxml2 printer.
 * documentText opens the document and hands the root to writeTree, which recurses through the
 * children and passes each property to writeProperty and then writeValue for the typed part. The
 * functions share the one printer and depend on its nesting, so each has to close the elements it
 * opens. valueText and lineOf stand apart from this path and give a record's value and line for
 * direct comparison.
 */
#pragma once
// Test-side plist writer for scene elements, independent of the loader: a
// record's value as text, its line, and a node dictionary with its
// properties (strategy properties under the "strategyProp:" prefix) and
// children, so extraction results can be written back and read again.
#include "gxext/xmlscene/GXBLoader.h"

#include <tinyxml2.h>

#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace gxbplist {

using namespace gx::extension::Properties;

// Renders a record's value the way the loader reads it back.
inline std::string valueText(const PropertyVariant& record)
{
    // The stream keeps its default formatting: a bool comes out as 1 or 0, and a float with at
    // most six significant digits, so 0.1234567 becomes "0.123457".
    std::ostringstream out;
    std::visit(
        [&](const auto& r) {
            using K = std::decay_t<decltype(r)>;
            // K is the record type without const and reference, as is_same_v would match none of
            // the types otherwise. The two list types have no branch here and give an empty
            // string.
            if constexpr (std::is_same_v<K, OneIntProperty> || std::is_same_v<K, OneBoolProperty> ||
                          std::is_same_v<K, OneFloatProperty>)
                out << r.value.value;
            else if constexpr (std::is_same_v<K, OneStringProperty>)
                out << r.value.text;
            else if constexpr (std::is_same_v<K, TwoFloatOneIntProperty>)
                out << r.x.value << "," << r.y.value << "," << r.type.value;
            else if constexpr (std::is_same_v<K, ThreeIntProperty>)
                out << r.red.value << "," << r.green.value << "," << r.blue.value;
            else if constexpr (std::is_same_v<K, StringFloatProperty>)
                out << r.unit.text << "," << r.value.value;
            else if constexpr (std::is_same_v<K, TwoStringProperty>)
                out << r.first.text << "," << r.second.text;
            else if constexpr (std::is_same_v<K, TwoFloatProperty> || std::is_same_v<K, TwoIntProperty> ||
                               std::is_same_v<K, TwoBoolProperty>)
                out << r.first.value << "," << r.second.value;
        },
        record);
    return out.str();
}

// A record made of several values reports the line of its first one, except that
// StringFloatProperty uses its number rather than its unit. List records have no single line and
// give 0.
inline int lineOf(const PropertyVariant& record)
{
    return std::visit(
        [](const auto& r) -> int {
            using K = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<K, OneIntProperty> || std::is_same_v<K, OneBoolProperty> ||
                          std::is_same_v<K, OneFloatProperty> || std::is_same_v<K, OneStringProperty>)
                return r.value.line;
            else if constexpr (std::is_same_v<K, TwoFloatOneIntProperty>)
                return r.x.line;
            else if constexpr (std::is_same_v<K, ThreeIntProperty>)
                return r.red.line;
            else if constexpr (std::is_same_v<K, StringFloatProperty>)
                return r.value.line;
            else if constexpr (std::is_same_v<K, StringListProperty> || std::is_same_v<K, StringFloatListProperty>)
                return 0;
            else
                return r.first.line;
        },
        record);
}

// The plist form of a record's value (test-side writer, independent of the loader).
inline void writeValue(tinyxml2::XMLPrinter& p, const PropertyVariant& record)
{
    auto real = [&](float v) { p.OpenElement("real"), p.PushText(v), p.CloseElement(); };
    auto integer = [&](int v) { p.OpenElement("integer"), p.PushText(v), p.CloseElement(); };
    // An element closed with no text becomes a self-closed tag, and the loader's readRawValue
    // takes the tag name as the boolean's text.
    auto boolean = [&](bool v) { p.OpenElement(v ? "true" : "false"), p.CloseElement(true); };
    // PushText seals the opening tag even for an empty string, so an open and close pair is
    // written. A self-closed tag would be read back as the text "string".
    auto string = [&](const std::string& v) { p.OpenElement("string"), p.PushText(v.c_str()), p.CloseElement(); };
    auto key = [&](const char* k) { p.OpenElement("key"), p.PushText(k), p.CloseElement(); };
    std::visit(
        [&](const auto& r) {
            using K = std::decay_t<decltype(r)>;
            // This type spreads over two keys, type and value, instead of an array, hence the
            // early return before the shared value key.
            if constexpr (std::is_same_v<K, StringFloatProperty>) {
                key("type"), string(r.unit.text), key("value"), real(r.value.value);
                return;
            }
            key("value");
            if constexpr (std::is_same_v<K, OneIntProperty>)
                integer(r.value.value);
            else if constexpr (std::is_same_v<K, OneBoolProperty>)
                boolean(r.value.value);
            else if constexpr (std::is_same_v<K, OneFloatProperty>)
                real(r.value.value);
            else if constexpr (std::is_same_v<K, OneStringProperty>)
                string(r.value.text);
            else {
                // Components go out in a fixed order, for instance x, y, type or red, green, blue.
                // The list types match no branch below, so their array stays empty.
                p.OpenElement("array");
                if constexpr (std::is_same_v<K, TwoFloatOneIntProperty>)
                    real(r.x.value), real(r.y.value), integer(r.type.value);
                else if constexpr (std::is_same_v<K, ThreeIntProperty>)
                    integer(r.red.value), integer(r.green.value), integer(r.blue.value);
                else if constexpr (std::is_same_v<K, TwoFloatProperty>)
                    real(r.first.value), real(r.second.value);
                else if constexpr (std::is_same_v<K, TwoIntProperty>)
                    integer(r.first.value), integer(r.second.value);
                else if constexpr (std::is_same_v<K, TwoBoolProperty>)
                    boolean(r.first.value), boolean(r.second.value);
                else if constexpr (std::is_same_v<K, TwoStringProperty>)
                    string(r.first.text), string(r.second.text);
                p.CloseElement();
            }
        },
        record);
}

// Writes a node with at most one level of children: a child is just a class and a property list,
// so the recursive call gets an empty child list. writeTree handles deeper nesting.
inline void writeNode(tinyxml2::XMLPrinter& p, const std::string& cls, const PropertyList& list,
                      const std::vector<std::pair<std::string, PropertyList>>& children)
{
    p.OpenElement("dict");
    p.OpenElement("key"), p.PushText("baseClass"), p.CloseElement();
    p.OpenElement("string"), p.PushText(cls.c_str()), p.CloseElement();
    p.OpenElement("key"), p.PushText("properties"), p.CloseElement();
    p.OpenElement("array");
    for (const PropertyVariant& record : list) {
        p.OpenElement("dict");
        p.OpenElement("key"), p.PushText("name"), p.CloseElement();
        p.OpenElement("string"), p.PushText(nameOf(record).c_str()), p.CloseElement();
        writeValue(p, record);
        p.CloseElement();
    }
    p.CloseElement();
    // The children key is left out altogether for a node without children.
    if (!children.empty()) {
        p.OpenElement("key"), p.PushText("children"), p.CloseElement();
        p.OpenElement("array");
        for (const auto& child : children)
            writeNode(p, child.first, child.second, {});
        p.CloseElement();
    }
    p.CloseElement();
}

// A whole document: the root node and its children, each with its class and lists.
struct Node {
    // Written under the baseClass key.
    std::string cls;
    PropertyList properties;
    // Kept apart from properties and stored without the prefix, which writeTree adds; a name that
    // already carried it would get it twice.
    PropertyList strategyProperties;
    std::vector<Node> children;
};

// The name is passed separately from the record so that writeTree can put a prefix in front of it
// without changing the record.
inline void writeProperty(tinyxml2::XMLPrinter& p, const std::string& name, const PropertyVariant& record)
{
    p.OpenElement("dict");
    p.OpenElement("key"), p.PushText("name"), p.CloseElement();
    p.OpenElement("string"), p.PushText(name.c_str()), p.CloseElement();
    writeValue(p, record);
    p.CloseElement();
}

inline void writeTree(tinyxml2::XMLPrinter& p, const Node& node)
{
    p.OpenElement("dict");
    p.OpenElement("key"), p.PushText("baseClass"), p.CloseElement();
    p.OpenElement("string"), p.PushText(node.cls.c_str()), p.CloseElement();
    p.OpenElement("key"), p.PushText("properties"), p.CloseElement();
    p.OpenElement("array");
    for (const PropertyVariant& record : node.properties)
        writeProperty(p, nameOf(record), record);
    // Both lists end up in the same properties array, the plain ones first, each in its own order.
    // A record named "a" here is written as "strategyProp:a".
    for (const PropertyVariant& record : node.strategyProperties)
        writeProperty(p, "strategyProp:" + nameOf(record), record);
    p.CloseElement();
    if (!node.children.empty()) {
        p.OpenElement("key"), p.PushText("children"), p.CloseElement();
        p.OpenElement("array");
        // Recursion follows the nesting of the nodes, and child order is kept.
        for (const Node& child : node.children)
            writeTree(p, child);
        p.CloseElement();
    }
    p.CloseElement();
}

inline std::string documentText(const Node& root)
{
    tinyxml2::XMLPrinter printer;
    // The arguments ask for no byte order mark but for an XML declaration, which has to precede
    // the first element.
    printer.PushHeader(false, true);
    printer.OpenElement("plist");
    // Attributes can be pushed only while the opening tag is still unsealed, so this must come
    // before the dict.
    printer.PushAttribute("version", "1.0");
    printer.OpenElement("dict");
    printer.OpenElement("key"), printer.PushText("nodeGraph"), printer.CloseElement();
    writeTree(printer, root);
    printer.CloseElement();
    printer.CloseElement();
    // CStr points into the printer's own buffer; the std::string return value copies it before the
    // printer is destroyed.
    return printer.CStr();
}

} // namespace gxbplist
