/*
 * Turns a layout into YAML text and lists the names it binds to as plain lines. A Writer walks the
 * node tree depth first and appends to one stream, passing the indentation down as strings. Values
 * go through the field table of their type, atom by atom, and text is quoted only when it needs to
 * be. A property's type is written only where pickType or pickAnimatedType would not arrive at it.
 * The name listing is a separate walk that shares no state with the Writer.
 */
#include "gxbtool/Format.h"
#include "gxbtool/TypeTable.h"
#include "gxbtool/YamlSource.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace gxbtool {

namespace {

// Accepts only characters from a short list, so a space, comma, colon or non-ASCII byte is enough
// for quotes. Words like true or 1e3 pass: readLayoutYaml keeps a scalar's text and converts it by
// the field it is for.
bool plainSafe(const std::string& s)
{
    if (s.empty() || s == "null" || s == "Null" || s == "NULL" || s == "~")
        return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::string("_./+()$^=-").find(c) != std::string::npos;
        if (!ok)
            return false;
    }
    // "-x" reads as a list item in block context; numbers like -1 are fine.
    if (s[0] == '-' && (s.size() == 1 || !(std::isdigit(static_cast<unsigned char>(s[1])) || s[1] == '.')))
        return false;
    return true;
}

// A scalar as YAML text: plain when nothing in it means syntax, otherwise
// double-quoted with escapes.
std::string scalar(const std::string& s)
{
    if (!isUtf8(s))
        throw std::runtime_error("text \"" + s + "\" is not valid UTF-8; YAML cannot carry it");
    if (plainSafe(s))
        return s;
    std::string out = "\"";
    for (char ch : s) {
        // Unsigned, or UTF-8 bytes would be negative where char is signed and fall under 0x20 with
        // the control characters.
        unsigned char c = ch;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string number(float f)
{
    char buf[32];
    // to_chars gives the shortest text that reads back as the same float, 0.1 for 0.1f; that fits
    // in 32 characters, so the error code is ignored.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    (void)ec;
    return std::string(buf, end);
}

std::string atomText(const Atom& a, const Field& f)
{
    switch (f.kind) {
    case FieldKind::Float:
        return number(a.f);
    case FieldKind::Signed:
    case FieldKind::Byte:
        return std::to_string(a.i);
    case FieldKind::Unsigned:
        return f.names ? scalar(f.names->text(uint64_t(a.i))) : std::to_string(a.i);
    case FieldKind::Bool:
        return a.i ? "true" : "false";
    case FieldKind::Str:
        return scalar(a.s);
    case FieldKind::Events:
        return scalar(eventsText(uint64_t(a.i)));
    }
    return "";
}

// The items a value is written with: trailing optional codes of 0 left out.
std::vector<std::string> valueItems(int type, const std::vector<Atom>& atoms)
{
    const std::vector<Field>& fields = valueFields(type);
    size_t count = fields.size();
    // Stops at the first field from the end that is required or not 0, and keeps at least one
    // item: optional codes 0, 0 both go, but 0, 2 both stay, as the 2 needs its place. The atoms
    // must be at least as many as the fields.
    while (count > 1 && fields[count - 1].optional && atoms[count - 1].i == 0)
        --count;
    std::vector<std::string> items;
    for (size_t i = 0; i < count; ++i)
        items.push_back(atomText(atoms[i], fields[i]));
    return items;
}

// Joins items that are YAML text already; scalar has quoted any comma or bracket inside them, so
// none can split.
std::string flow(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? ", " : "") + items[i];
    return out + "]";
}

// One Writer serves one run: the stream is never cleared, so a second run would append to the
// first.
class Writer {
public:
    std::string run(const Layout& layout)
    {
        _script = layout.scriptControlled;
        if (_script)
            _out << "scriptControlled: true\n";
        if (!layout.sequences.empty()) {
            _out << "timelines:\n";
            for (const Sequence& s : layout.sequences)
                sequence(s);
        }
        // -1 means none; 0 is a usable timeline id.
        if (layout.autoPlay != -1)
            _out << "autoPlay: " << layout.autoPlay << "\n";
        _out << "root:\n";
        node(layout.root, "  ", "  ");
        return _out.str();
    }

private:
    void sequence(const Sequence& s)
    {
        _out << "  - name: " << scalar(s.name) << "\n    id: " << s.id << "\n    duration: " << number(s.duration)
             << "\n";
        if (s.chained != -1)
            _out << "    chained: " << s.chained << "\n";
        // Left out when empty, as a key with nothing under it reads as null, not as an empty list.
        if (!s.callbacks.empty()) {
            _out << "    callbacks:\n";
            for (const CallbackKey& k : s.callbacks)
                _out << "      - " << flow({number(k.time), scalar(k.name), scalar(targetTypeNames().text(k.target))})
                     << "\n";
        }
        if (!s.sounds.empty()) {
            _out << "    sounds:\n";
            for (const SoundKey& k : s.sounds)
                _out << "      - "
                     << flow({number(k.time), scalar(k.file), number(k.pitch), number(k.pan), number(k.gain)}) << "\n";
        }
    }

    void property(const Property& p, const std::vector<int>& candidates, const std::string& indent)
    {
        std::vector<std::string> items = valueItems(p.type, p.value);
        // A value shortened to one item loses its brackets even if its type has more fields.
        bool isScalar = valueFields(p.type).size() == 1 || items.size() == 1;
        std::string value = isScalar ? items[0] : flow(items);
        // pickType is given the shape as the text will show it, after trailing zeros are dropped,
        // because that is what has to lead back to the type.
        bool typeImplied = pickType(candidates, isScalar, items.size()) == p.type;
        if (typeImplied && p.platform == 0) {
            _out << indent << "- " << scalar(p.name) << ": " << value << "\n";
            return;
        }
        _out << indent << "- {name: " << scalar(p.name);
        if (!typeImplied)
            _out << ", type: " << propertyTypeNames().text(p.type);
        if (p.platform != 0)
            _out << ", platform: " << int(p.platform);
        _out << ", value: " << value << "}\n";
    }

    void animatedProperty(const AnimatedProperty& p, const std::string& className, const std::string& indent)
    {
        std::vector<int> candidates = propertyTypes(className, p.name);
        // -1 stands for no keyframes, when there are no values to count.
        long count = p.keyframes.empty() ? -1 : long(keyframeFields(p.type).size());
        bool implied = pickAnimatedType(candidates, count) == p.type;
        _out << indent << "- name: " << scalar(p.name) << "\n";
        if (!implied)
            _out << indent << "  type: " << propertyTypeNames().text(p.type) << "\n";
        if (p.keyframes.empty())
            return;
        _out << indent << "  keyframes:\n";
        const std::vector<Field>& fields = keyframeFields(p.type);
        for (const Keyframe& k : p.keyframes) {
            // Order matters: time, easing, the easing's option if it has one, then the values. A
            // Position key under CubicIn has five items, under an easing without an option four.
            std::vector<std::string> items{number(k.time), scalar(easingNames().text(k.easing))};
            if (easingHasOption(k.easing))
                items.push_back(number(k.easingOption));
            // No optional codes are dropped here, unlike in valueItems.
            for (size_t i = 0; i < fields.size(); ++i)
                items.push_back(atomText(k.value[i], fields[i]));
            _out << indent << "    - " << flow(items) << "\n";
        }
    }

    // `first` opens the node's first line ("- " for list items), `indent`
    // the lines after it.
    void node(const Node& n, const std::string& first, const std::string& indent)
    {
        _out << first << "class: " << scalar(n.className) << "\n";
        // Written for each node of a script-controlled layout, even when empty; in other layouts
        // the reader refuses the key.
        if (_script)
            _out << indent << "controller: " << scalar(n.controller) << "\n";
        if (n.memberTarget != 0)
            _out << indent << "member: " << flow({scalar(targetTypeNames().text(n.memberTarget)), scalar(n.memberName)})
                 << "\n";
        if (!n.animated.empty()) {
            _out << indent << "animated:\n";
            for (const AnimatedSequence& a : n.animated) {
                _out << indent << "  - timeline: " << a.sequenceId << "\n";
                if (a.properties.empty())
                    continue;
                _out << indent << "    properties:\n";
                for (const AnimatedProperty& p : a.properties)
                    animatedProperty(p, n.className, indent + "      ");
            }
        }
        if (!n.properties.empty()) {
            _out << indent << "properties:\n";
            for (const Property& p : n.properties)
                property(p, propertyTypes(n.className, p.name), indent + "  ");
        }
        if (!n.extra.empty()) {
            _out << indent << "extra:\n";
            // An embedded GXBFile takes properties of whatever layout it holds, so its own class
            // cannot narrow the types.
            for (const Property& p : n.extra) {
                property(
                    p, n.className == "GXBFile" ? propertyTypesOfAnyClass(p.name) : propertyTypes(n.className, p.name),
                    indent + "  ");
            }
        }
        if (!n.children.empty()) {
            _out << indent << "children:\n";
            // Dash prefix and indent are equally wide: from an indent of 2, the child's class and
            // its other keys both start after 6 characters.
            for (const Node& c : n.children)
                node(c, indent + "  - ", indent + "    ");
        }
    }

    bool _script = false;
    std::ostringstream _out;
};

// Lists a node's member, then its callbacks, then its children; names go out unquoted and repeats
// are kept.
void collectNames(const Node& n, std::ostringstream& out)
{
    if (n.memberTarget != 0)
        out << "member " << targetTypeNames().text(n.memberTarget) << ":" << n.memberName << "\n";
    for (const std::vector<Property>* list : {&n.properties, &n.extra}) {
        for (const Property& p : *list) {
            std::string name = withoutQualifier(p.name);
            // For both block types value[0] is the handler's name and value[1] its target; target
            // 0 means none and is skipped.
            if ((p.type == Block || p.type == BlockGXControl) && p.value[1].i != 0)
                out << "callback " << targetTypeNames().text(uint64_t(p.value[1].i)) << ":" << p.value[0].s << "\n";
            // Generic buttons name their handlers on the owner in text.
            if (p.type == String && (name == "selectorOnClick" || name == "selectorOnDown"))
                out << "callback Owner:" << p.value[0].s << "\n";
        }
    }
    for (const Node& c : n.children)
        collectNames(c, out);
}

} // namespace

std::string writeLayoutYaml(const Layout& layout) { return Writer().run(layout); }

// Tree names come first, then timeline callbacks, then timeline names.
std::string bindingNames(const Layout& layout)
{
    std::ostringstream out;
    collectNames(layout.root, out);
    for (const Sequence& s : layout.sequences) {
        for (const CallbackKey& k : s.callbacks)
            out << "callback " << targetTypeNames().text(k.target) << ":" << k.name << "\n";
    }
    for (const Sequence& s : layout.sequences)
        out << "timeline " << s.name << "\n";
    return out.str();
}

} // namespace gxbtool
