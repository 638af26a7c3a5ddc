/*
 * Turns the YAML text of a layout into a Layout and stops at the first error with its file, line
 * and column. One reader object goes through the document in a fixed order: the script flag, the
 * timelines, then the node tree, because nodes are checked against the flag and the declared
 * timeline ids. Scalars are parsed strictly from their source text, and the value type of a
 * property comes from its explicit type or from the class table and the shape of the value.
 * Reading a node recurses into its children.
 */
#include "gxbtool/Format.h"
#include "gxbtool/TypeTable.h"
#include "gxbtool/YamlSource.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <fstream>
#include <set>
#include <sstream>

namespace gxbtool {

// The position goes into the message as "file:line:column: what" and is also kept in separate
// fields, so a handler need not parse the text. Line and column count from 1.
SourceError::SourceError(const std::string& file, int line, int column, const std::string& what)
    : std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + what), file(file),
      line(line), column(column)
{}

namespace {

// Holds the state of one pass over one document. The ids and the script flag gathered early are
// read by later steps, so an object is good for a single run.
class Reader {
public:
    // The text is kept by reference and must outlive the reader, since text() goes back to it
    // while nodes are read.
    Reader(const std::string& text, const std::string& file) : _text(text), _file(file) {}

    Layout run()
    {
        YAML::Node loaded;
        try {
            loaded = YAML::Load(_text);
        } catch (const YAML::ParserException& e) {
            // Marks from yaml-cpp count from 0, hence the + 1 here and in both fail overloads.
            throw SourceError(_file, e.mark.line + 1, e.mark.column + 1, e.msg);
        }
        // Lookups go through a const reference because operator[] on a non-const YAML node may add
        // the missing key to the map.
        const YAML::Node& doc = loaded;
        if (!doc.IsMap())
            fail(doc, "a layout is a mapping with \"root\" and optional timelines");
        // "styles" is accepted as a place for anchors and is not read itself; its content takes
        // effect where an alias repeats it.
        checkKeys(doc, {"scriptControlled", "timelines", "autoPlay", "root", "styles"});
        Layout layout;
        if (doc["scriptControlled"])
            layout.scriptControlled = boolean(doc["scriptControlled"]);
        // Has to be set before the root is read, because node() allows "controller" only when it
        // is true.
        _script = layout.scriptControlled;
        if (YAML::Node t = doc["timelines"]) {
            for (const YAML::Node& s : list(t))
                layout.sequences.push_back(sequence(s));
        }
        // Checked after all timelines are read, so a timeline may chain to one declared further
        // down. -1 stands for no chained timeline. The cast lets negative numbers reach ids above
        // INT32_MAX: -2 refers to id 4294967294.
        for (const Sequence& s : layout.sequences) {
            if (s.chained != -1 && !_ids.count(uint32_t(s.chained)))
                fail(_chainedAt.at(s.id), "chained timeline id " + std::to_string(s.chained) + " is not declared");
        }
        if (YAML::Node a = doc["autoPlay"]) {
            layout.autoPlay = int32_t(integer(a, INT32_MIN, INT32_MAX));
            if (layout.autoPlay != -1 && !_ids.count(uint32_t(layout.autoPlay)))
                fail(a, "auto-play timeline id " + std::to_string(layout.autoPlay) + " is not declared");
        }
        YAML::Node root = doc["root"];
        if (!root)
            fail(doc, "the layout has no \"root\" node");
        // Comes last, since animated blocks look up their timeline in the ids collected above.
        layout.root = node(root);
        return layout;
    }

private:
    [[noreturn]] void fail(const YAML::Node& at, const std::string& what) const
    {
        YAML::Mark m = at.Mark();
        throw SourceError(_file, m.line + 1, m.column + 1, what);
    }

    // For positions stored as a mark after their node is gone, as in _chainedAt.
    [[noreturn]] void fail(const YAML::Mark& m, const std::string& what) const
    {
        throw SourceError(_file, m.line + 1, m.column + 1, what);
    }

    // Rejects repeated keys as well as unknown ones. A lookup by key yields a single entry, so
    // without this a second "properties" block would be lost without a message.
    void checkKeys(const YAML::Node& map, std::initializer_list<const char*> allowed) const
    {
        std::set<std::string> seen;
        for (auto it = map.begin(); it != map.end(); ++it) {
            std::string key = text(it->first);
            if (!seen.insert(key).second)
                fail(it->first, "key \"" + key + "\" given twice");
            bool known = false;
            for (const char* a : allowed)
                known = known || key == a;
            if (!known)
                fail(it->first, "unknown key \"" + key + "\"");
        }
    }

    // The text of a scalar as written. YAML reads ~, null, Null and NULL as
    // "no value"; they are taken back from the source here.
    std::string text(const YAML::Node& n) const
    {
        if (n.IsScalar())
            return n.Scalar();
        if (!n.IsNull())
            fail(n, "expected a single value, not a list or mapping");
        // A negative position means the node has no place in the source, so there is no word to
        // recover.
        if (n.Mark().pos < 0)
            return "";
        size_t pos = size_t(n.Mark().pos);
        if (pos >= _text.size())
            return "";
        // The word must end at a separator or at the end of the text. For an empty value the mark
        // may point at whatever follows, and a following key such as "nullable" or "null:" must
        // not be taken as the value.
        for (const char* word : {"null", "Null", "NULL", "~"}) {
            size_t len = std::string(word).size();
            if (_text.compare(pos, len, word) != 0)
                continue;
            char after = pos + len < _text.size() ? _text[pos + len] : '\n';
            if (std::string(" \t\r\n,]}#").find(after) != std::string::npos)
                return word;
        }
        return "";
    }

    std::vector<YAML::Node> list(const YAML::Node& n) const
    {
        if (!n.IsSequence())
            fail(n, "expected a list");
        return std::vector<YAML::Node>(n.begin(), n.end());
    }

    // Accepts exactly these two spellings; YAML variants such as "yes" or "True" are errors.
    bool boolean(const YAML::Node& n) const
    {
        std::string t = text(n);
        if (t == "true")
            return true;
        if (t == "false")
            return false;
        fail(n, "expected true or false, not \"" + t + "\"");
    }

    // The whole text has to be consumed, so "12px" and "0x10" fail although they begin with
    // digits. A leading + is refused too. A number too big for 64 bits is reported as not being a
    // whole number, one outside min and max as out of range.
    int64_t integer(const YAML::Node& n, int64_t min, int64_t max) const
    {
        std::string t = text(n);
        int64_t v = 0;
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || ec != std::errc() || end != t.data() + t.size())
            fail(n, "expected a whole number, not \"" + t + "\"");
        if (v < min || v > max)
            fail(n, t + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")");
        return v;
    }

    float number(const YAML::Node& n) const
    {
        std::string t = text(n);
        float v = 0;
        // from_chars does not take a leading +, so it is skipped here. A lone "+" is left in place
        // and fails to parse.
        const char* begin = t.data() + (t.size() > 1 && t[0] == '+' ? 1 : 0);
        auto [end, ec] = std::from_chars(begin, t.data() + t.size(), v);
        // NaN is refused because it compares false with everything, which would let it slip
        // through the time order check.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size() || std::isnan(v))
            fail(n, "expected a number, not \"" + t + "\"");
        return v;
    }

    // Codes above 32 bits are refused here because callers narrow the result to uint32_t or int.
    uint64_t enumCode(const YAML::Node& n, const EnumNames& names) const
    {
        uint64_t code = 0;
        std::string t = text(n);
        if (!names.parse(t, code) || code > UINT32_MAX)
            fail(n, "unknown " + std::string(names.what) + " \"" + t + "\"");
        return code;
    }

    // The limit counts bytes, not characters, so text outside ASCII reaches it with fewer
    // characters.
    std::string str(const YAML::Node& n) const
    {
        std::string t = text(n);
        if (t.size() > kMaxStringBytes)
            fail(n, "text of " + std::to_string(t.size()) + " bytes; at most 65535 fit in a layout");
        if (!isUtf8(t))
            fail(n, "text is not valid UTF-8");
        return t;
    }

    // Fills the one member of the atom that belongs to the field's kind: f for floats, s for
    // strings and i for the rest, with booleans stored as 0 or 1.
    Atom atom(const YAML::Node& n, const Field& f) const
    {
        Atom a;
        switch (f.kind) {
        case FieldKind::Float:
            a.f = number(n);
            break;
        case FieldKind::Signed:
            a.i = integer(n, INT32_MIN, INT32_MAX);
            break;
        case FieldKind::Unsigned:
            // A field with a name table is written as a name and looked up there; without one it
            // is a plain number.
            a.i = f.names ? int64_t(enumCode(n, *f.names)) : integer(n, 0, UINT32_MAX);
            break;
        case FieldKind::Bool:
            a.i = boolean(n) ? 1 : 0;
            break;
        case FieldKind::Byte:
            a.i = integer(n, 0, 255);
            break;
        case FieldKind::Str:
            a.s = str(n);
            break;
        case FieldKind::Events: {
            uint64_t events = 0;
            std::string t = text(n);
            if (!parseEvents(t, events) || events > UINT32_MAX)
                fail(n, "unknown control events \"" + t + "\"");
            a.i = int64_t(events);
            break;
        }
        }
        return a;
    }

    // Checks times in order (equal times allowed).
    void ordered(const YAML::Node& at, float time, float& last) const
    {
        if (time < last) {
            std::ostringstream s;
            s << "keyframe at " << time << " s comes after one at " << last << " s; keyframes must be in time order";
            fail(at, s.str());
        }
        last = time;
    }

    // Reads one timeline and registers its id. The chained id is only stored here; run() checks it
    // once all ids are known.
    Sequence sequence(const YAML::Node& n)
    {
        if (!n.IsMap())
            fail(n, "a timeline is a mapping (name, id, duration, ...)");
        checkKeys(n, {"name", "id", "duration", "chained", "callbacks", "sounds"});
        Sequence s;
        for (const char* key : {"name", "id", "duration"}) {
            if (!n[key])
                fail(n, std::string("the timeline has no \"") + key + "\"");
        }
        s.name = str(n["name"]);
        s.id = uint32_t(integer(n["id"], 0, UINT32_MAX));
        if (!_ids.insert(s.id).second)
            fail(n["id"], "timeline id " + std::to_string(s.id) + " is used twice");
        s.duration = number(n["duration"]);
        // Each timeline gets a position, even without "chained", so the lookup with at() in run()
        // finds one. If the key is present, its own position replaces this one.
        _chainedAt[s.id] = n.Mark();
        if (YAML::Node c = n["chained"]) {
            s.chained = int32_t(integer(c, INT32_MIN, INT32_MAX));
            _chainedAt[s.id] = c.Mark();
        }
        float last = -INFINITY;
        if (YAML::Node cbs = n["callbacks"]) {
            for (const YAML::Node& k : list(cbs)) {
                std::vector<YAML::Node> f = items(k, 3, "a callback keyframe is [time, callback name, target type]");
                // Braced initializers are evaluated from left to right, so the leftmost bad item
                // is the one reported.
                CallbackKey key{number(f[0]), str(f[1]), uint32_t(enumCode(f[2], targetTypeNames()))};
                ordered(k, key.time, last);
                s.callbacks.push_back(key);
            }
        }
        // Sounds are ordered separately from callbacks: a sound at 0.5 s may follow a callback at
        // 2 s.
        last = -INFINITY;
        if (YAML::Node snd = n["sounds"]) {
            for (const YAML::Node& k : list(snd)) {
                std::vector<YAML::Node> f = items(k, 5, "a sound keyframe is [time, file, pitch, pan, gain]");
                SoundKey key{number(f[0]), str(f[1]), number(f[2]), number(f[3]), number(f[4])};
                ordered(k, key.time, last);
                s.sounds.push_back(key);
            }
        }
        return s;
    }

    std::vector<YAML::Node> items(const YAML::Node& n, size_t count, const char* shape) const
    {
        if (!n.IsSequence() || n.size() != count)
            fail(n, shape);
        return list(n);
    }

    // Properties lists may hold lists (anchored styles); they are spliced in.
    void flatten(const YAML::Node& n, std::vector<YAML::Node>& out) const
    {
        for (const YAML::Node& item : list(n)) {
            if (item.IsSequence())
                flatten(item, out);
            else
                out.push_back(item);
        }
    }

    // Returns one atom per field of the type, in field order. Items are assigned by position, so
    // optional fields can be left out only at the end, and their atoms keep the default. With 2
    // required fields out of 3, a list of 2 items leaves atoms[2] untouched.
    std::vector<Atom> value(const YAML::Node& n, int type) const
    {
        const std::vector<Field>& fields = valueFields(type);
        size_t required = 0;
        for (const Field& f : fields)
            required += f.optional ? 0 : 1;
        std::vector<Atom> atoms(fields.size());
        std::string shape = propertyTypeNames().text(type) + " value";
        if (!n.IsSequence()) {
            // A bare value is enough when a single field is required, even if optional ones exist.
            // It goes into the first field.
            if (required != 1)
                fail(n, shape + " is a list of " + std::to_string(fields.size()) + " items");
            atoms[0] = atom(n, fields[0]);
            return atoms;
        }
        // A one-item list is not accepted for a single-field type: write 5, not [5].
        if (fields.size() < 2 || n.size() < required || n.size() > fields.size()) {
            if (fields.size() == 1)
                fail(n, shape + " is a single value, not a list");
            fail(n, shape + " is a list of " + std::to_string(required) +
                        (required == fields.size() ? "" : " to " + std::to_string(fields.size())) + " items");
        }
        for (size_t i = 0; i < n.size(); ++i)
            atoms[i] = atom(n[i], fields[i]);
        return atoms;
    }

    // Reads "name: value" or the long form. With anyClass the name is looked up in all classes
    // instead of in className.
    Property property(const YAML::Node& n, const std::string& className, bool anyClass) const
    {
        if (!n.IsMap() || n.size() == 0)
            fail(n, "a property is \"name: value\" or {name, value, type, platform}");
        Property p;
        // The number of keys alone decides the form. A lone {name: x} is therefore a property
        // called "name", while {tag: 1, zOrder: 2} counts as long form and fails on the unknown
        // key "tag".
        bool shortForm = n.size() == 1;
        if (!shortForm)
            checkKeys(n, {"name", "value", "type", "platform"});
        const YAML::Node nameNode = shortForm ? n.begin()->first : n["name"];
        const YAML::Node valueNode = shortForm ? n.begin()->second : n["value"];
        const YAML::Node typeNode = shortForm ? YAML::Node() : n["type"];
        // The test for the short form is needed because a default-constructed YAML node counts as
        // defined.
        bool typed = !shortForm && typeNode.IsDefined();
        if (!nameNode.IsDefined() || !valueNode.IsDefined())
            fail(n, "a property in long form needs \"name\" and \"value\"");
        if (!shortForm && n["platform"])
            p.platform = uint8_t(integer(n["platform"], 0, 255));
        p.name = str(nameNode);
        std::string owner = anyClass ? "any class" : "class " + className;
        std::vector<int> types = anyClass ? propertyTypesOfAnyClass(p.name) : propertyTypes(className, p.name);
        if (typed) {
            p.type = int(enumCode(typeNode, propertyTypeNames()));
            if (p.type >= kPropertyTypeCount)
                fail(typeNode, "unknown property type \"" + text(typeNode) + "\"");
            std::string problem = propertyTypeProblem(types, p.type, p.name, owner);
            // Point at the name if it is undeclared, otherwise at the type that does not suit it.
            if (!problem.empty())
                fail(types.empty() ? nameNode : typeNode, problem);
        } else {
            if (types.empty())
                fail(nameNode, "unknown property \"" + p.name + "\" of " + owner +
                                   " (a custom property names its type: Float, Integer, Check or String)");
            // The shape of the value chooses among the declared types; value() then checks each
            // item against the chosen one.
            p.type = pickType(types, !valueNode.IsSequence(), valueNode.IsSequence() ? valueNode.size() : 1);
            if (p.type < 0)
                fail(valueNode, "the value of \"" + p.name + "\" does not fit its type " + typeNames(types));
        }
        p.value = value(valueNode, p.type);
        return p;
    }

    std::vector<Property> properties(const YAML::Node& n, const std::string& className, bool anyClass) const
    {
        std::vector<YAML::Node> flat;
        flatten(n, flat);
        std::vector<Property> out;
        for (const YAML::Node& item : flat)
            out.push_back(property(item, className, anyClass));
        return out;
    }

    // Reads time, easing, the option if the easing has one, then one item for each keyframe field;
    // optional fields must be given here as well. For a type with 2 fields that makes 4 items, or
    // 5 with an option.
    Keyframe keyframe(const YAML::Node& n, int type, const std::string& name) const
    {
        if (!n.IsSequence() || n.size() < 2)
            fail(n, "a keyframe is [time, easing, easing option if any, value...]");
        Keyframe k;
        k.time = number(n[0]);
        k.easing = uint32_t(enumCode(n[1], easingNames()));
        size_t at = 2;
        if (easingHasOption(k.easing)) {
            // This also keeps the subtraction below from wrapping around: once the option is read,
            // at is 3 and the size is at least 3.
            if (n.size() < 3)
                fail(n, "easing " + text(n[1]) + " needs its option after it");
            k.easingOption = number(n[at++]);
        }
        const std::vector<Field>& fields = keyframeFields(type);
        if (n.size() - at != fields.size())
            fail(n, "a keyframe of \"" + name + "\" (" + propertyTypeNames().text(type) + ") carries " +
                        std::to_string(fields.size()) + " value items");
        for (const Field& f : fields)
            k.value.push_back(atom(n[at++], f));
        return k;
    }

    // Reads one property with its keyframes. Missing or empty "keyframes" is allowed and leaves
    // the list empty.
    AnimatedProperty animatedProperty(const YAML::Node& n, const std::string& className) const
    {
        if (!n.IsMap())
            fail(n, "an animated property is a mapping (name, type, keyframes)");
        checkKeys(n, {"name", "type", "keyframes"});
        if (!n["name"])
            fail(n, "the animated property has no \"name\"");
        AnimatedProperty p;
        p.name = str(n["name"]);
        std::vector<int> types = propertyTypes(className, p.name);
        YAML::Node typeNode = n["type"];
        std::vector<YAML::Node> keys;
        if (YAML::Node k = n["keyframes"])
            keys = list(k);
        if (typeNode) {
            p.type = int(enumCode(typeNode, propertyTypeNames()));
            // Stricter than property(): custom types get no exception, so the class must declare
            // this name with this type.
            if (std::find(types.begin(), types.end(), p.type) == types.end())
                fail(typeNode, "class " + className + " has no " + text(typeNode) + " property \"" + p.name + "\"");
        } else {
            if (types.empty())
                fail(n["name"], "unknown property \"" + p.name + "\" of class " + className);
            // The first keyframe stands in for all when the type is inferred; keyframe() checks
            // the others against the result. [0, easing, x, y] gives 2. An easing that lacks its
            // option in a two-item keyframe gives -1, the same as an unknown count.
            long count = -1;
            if (!keys.empty() && keys[0].IsSequence() && keys[0].size() >= 2) {
                uint64_t easing = enumCode(keys[0][1], easingNames());
                count = long(keys[0].size()) - (easingHasOption(easing) ? 3 : 2);
            }
            p.type = pickAnimatedType(types, count);
            if (p.type < 0)
                fail(n, "give the type of animated property \"" + p.name + "\" (" + typeNames(types) + ")");
        }
        float last = -INFINITY;
        for (const YAML::Node& k : keys) {
            p.keyframes.push_back(keyframe(k, p.type, p.name));
            ordered(k, p.keyframes.back().time, last);
        }
        return p;
    }

    // The class name is passed down because it decides which properties exist and which types they
    // have.
    AnimatedSequence animated(const YAML::Node& n, const std::string& className) const
    {
        if (!n.IsMap())
            fail(n, "an animated block is a mapping (timeline, properties)");
        checkKeys(n, {"timeline", "properties"});
        if (!n["timeline"])
            fail(n, "the animated block has no \"timeline\" id");
        AnimatedSequence a;
        a.sequenceId = uint32_t(integer(n["timeline"], 0, UINT32_MAX));
        if (!_ids.count(a.sequenceId))
            fail(n["timeline"], "timeline id " + std::to_string(a.sequenceId) + " is not declared");
        if (YAML::Node ps = n["properties"]) {
            for (const YAML::Node& p : list(ps))
                a.properties.push_back(animatedProperty(p, className));
        }
        return a;
    }

    // Reads a node and its subtree. The class is read and checked first, since the properties,
    // extra properties and animated blocks are all looked up by it.
    Node node(const YAML::Node& n)
    {
        if (!n.IsMap())
            fail(n, "a node is a mapping with at least \"class\"");
        checkKeys(n, {"class", "controller", "member", "animated", "properties", "extra", "children"});
        if (!n["class"])
            fail(n, "the node has no \"class\"");
        Node out;
        out.className = str(n["class"]);
        if (!isKnownClass(out.className))
            fail(n["class"], "unknown node class \"" + out.className + "\"");
        if (YAML::Node c = n["controller"]) {
            if (!_script)
                fail(c, "\"controller\" is only written in script-controlled layouts");
            out.controller = str(c);
        }
        if (YAML::Node m = n["member"]) {
            std::vector<YAML::Node> f = items(m, 2, "a member is [target type, member name]");
            out.memberTarget = uint32_t(enumCode(f[0], targetTypeNames()));
            // Code 0 is the None target, which would leave the member name without an owner.
            if (out.memberTarget == 0)
                fail(f[0], "a member needs a target type other than None");
            out.memberName = str(f[1]);
        }
        if (YAML::Node a = n["animated"]) {
            for (const YAML::Node& s : list(a))
                out.animated.push_back(animated(s, out.className));
        }
        if (YAML::Node p = n["properties"])
            out.properties = properties(p, out.className, false);
        // Extra properties of a placeholder go to the embedded layout's root.
        if (YAML::Node e = n["extra"])
            out.extra = properties(e, out.className, out.className == "GXBFile");
        if (YAML::Node c = n["children"]) {
            for (const YAML::Node& child : list(c))
                out.children.push_back(node(child));
        }
        return out;
    }

    const std::string& _text;
    std::string _file;
    bool _script = false;
    // Ids of all declared timelines, filled by sequence(). Used to refuse duplicates and to check
    // chained, auto-play and animated references.
    std::set<uint32_t> _ids;
    // Where to report a bad chained id, by timeline id.
    std::map<uint32_t, YAML::Mark> _chainedAt;
};

} // namespace

Layout readLayoutYaml(const std::string& text, const std::string& fileName) { return Reader(text, fileName).run(); }

// A file that cannot be opened gives a plain runtime_error, as there is no position to name. An
// empty file reads as empty text and is then refused because it holds no mapping.
Layout readLayoutYamlFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are in the file, without newline translation.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot open the file");
    std::ostringstream s;
    s << in.rdbuf();
    return readLayoutYaml(s.str(), path);
}

} // namespace gxbtool
