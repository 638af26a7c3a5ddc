/*
 * Converts a Layout to the bytes of a binary layout file and back. The writer and reader functions
 * define the codes for integers, floats and strings; Encoder and Decoder then walk a layout in one
 * shared order, so a change on one side needs its match at the same place on the other. The head
 * holds magic, version, script flag and string table; timelines, auto-play id and node tree
 * follow. Encoder writes that second part first, since doing so fills the string table, while
 * Decoder reads front to back and reports bad data with its byte offset.
 */
#include "gxbtool/Codec.h"

#include "gxbtool/Format.h"
#include "gxbtool/TypeTable.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>

namespace gxbtool {

DecodeError::DecodeError(size_t offset, const std::string& what)
    : std::runtime_error("byte " + std::to_string(offset) + ": " + what), offset(offset)
{}

// ---- integer and float codes ----

void ByteWriter::gamma(uint64_t v)
{
    // v must not be 0, or the search for its highest set bit would end in a negative shift; both
    // callers map their values to 1 and up. For v = 6 (binary 110) n is 2, and the bits 0,0,1,1,0
    // give the single byte 0x0C.
    int n = 63;
    while (!(v >> n))
        --n;
    // n zero bits, the one bit, then bits n-1..0 of v; least significant
    // bit of each byte first, padded to the byte boundary.
    uint8_t current = 0;
    int bit = 0;
    auto put = [&](bool one) {
        if (one)
            current |= uint8_t(1u << bit);
        if (++bit == 8) {
            _bytes.push_back(current);
            current = 0;
            bit = 0;
        }
    };
    for (int i = 0; i < n; ++i)
        put(false);
    put(true);
    for (int i = n - 1; i >= 0; --i)
        put((v >> i) & 1);
    if (bit != 0)
        _bytes.push_back(current);
}

// Adding 1 makes room for 0, which gamma cannot write; the 64-bit sum keeps 4294967295 from
// wrapping to 0. Values up to 14 take one byte, up to 254 two.
void ByteWriter::unsignedCode(uint32_t value) { gamma(uint64_t(value) + 1); }

void ByteWriter::signedCode(int32_t value)
{
    // Zero and positive numbers take the odd codes, negative ones the even: 0 gives 1, -1 gives 2,
    // 1 gives 3, -3 gives 6. Widening first gives INT32_MIN room for its code, 2^32.
    int64_t s = value;
    gamma(s >= 0 ? uint64_t(2 * s + 1) : uint64_t(-2 * s));
}

// A tag byte comes first: 0 to 3 stand for a whole value by themselves, 4 is followed by a signed
// code, 5 by the four IEEE bytes, lowest first. 2.0 becomes tag 4 and a one-byte code, two bytes
// instead of five.
void ByteWriter::floatValue(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Compared by bits because -0.0 equals 0.0f, and tag 0 reads back as positive zero. Negative
    // zero also fails the value != 0.0f test below and goes out as raw bytes, sign kept.
    if (bits == 0)
        return byte(0);
    if (value == 1.0f)
        return byte(1);
    if (value == -1.0f)
        return byte(2);
    if (value == 0.5f)
        return byte(3);
    // Small whole numbers are shorter as an integer code than as IEEE bytes.
    if (value != 0.0f && std::trunc(value) == value && std::fabs(value) < 1024.0f) {
        byte(4);
        return signedCode(int32_t(value));
    }
    byte(5);
    for (int i = 0; i < 4; ++i)
        byte(uint8_t(bits >> (8 * i)));
}

void ByteWriter::string(const std::string& text)
{
    // The length is two bytes, high byte first, unlike the bytes of a float. A longer text would
    // have its length cut, so Encoder::ref refuses it beforehand.
    byte(uint8_t(text.size() >> 8));
    byte(uint8_t(text.size()));
    _bytes.insert(_bytes.end(), text.begin(), text.end());
}

uint8_t ByteReader::byte()
{
    if (_pos >= _size)
        throw DecodeError(_pos, "the data ends inside a value");
    return _data[_pos++];
}

uint64_t ByteReader::gamma()
{
    // Errors point at the first byte of the code, not at the place where the data ran out.
    size_t start = _pos;
    int bit = 0;
    auto next = [&]() -> bool {
        if (_pos >= _size)
            throw DecodeError(start, "the data ends inside an integer code");
        bool one = (_data[_pos] >> bit) & 1;
        if (++bit == 8) {
            bit = 0;
            ++_pos;
        }
        return one;
    };
    int n = 0;
    while (!next()) {
        if (++n > 63)
            throw DecodeError(start, "integer code longer than 64 bits");
    }
    // The one bit that ended the run of zeros is the top bit of v, so the result is at least 1 and
    // unsignedCode can subtract 1 without wrapping. The byte 0x0C gives two zeros, the one, then 1
    // and 0: 6.
    uint64_t v = 1;
    for (int i = 0; i < n; ++i)
        v = (v << 1) | uint64_t(next());
    // The next value starts on a fresh byte, so the padding left in this one is skipped.
    if (bit != 0)
        ++_pos;
    return v;
}

uint32_t ByteReader::unsignedCode()
{
    size_t start = _pos;
    uint64_t v = gamma() - 1;
    if (v > UINT32_MAX)
        throw DecodeError(start, "unsigned integer beyond 32 bits");
    return uint32_t(v);
}

int32_t ByteReader::signedCode()
{
    size_t start = _pos;
    uint64_t v = gamma();
    // Undoes ByteWriter::signedCode: odd 7 gives 3, even 6 gives -3. Halving keeps the result
    // inside int64_t for any v, so the range test sees the true number.
    int64_t s = (v & 1) ? int64_t((v - 1) / 2) : -int64_t(v / 2);
    if (s < INT32_MIN || s > INT32_MAX)
        throw DecodeError(start, "signed integer beyond 32 bits");
    return int32_t(s);
}

float ByteReader::floatValue()
{
    switch (byte()) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return float(signedCode());
    default:
        break;
    }
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(byte()) << (8 * i);
    float f;
    std::memcpy(&f, &bits, 4);
    // No value of a layout is meant to be NaN, and YAML cannot keep its bits.
    if (std::isnan(f))
        throw DecodeError(_pos - 5, "float is not a number");
    return f;
}

std::string ByteReader::string()
{
    // Two statements, because the order of two byte() calls within one expression is not fixed and
    // the high byte has to come first.
    size_t length = size_t(byte()) << 8;
    length |= byte();
    if (length > left())
        throw DecodeError(_pos, "string longer than the data left");
    std::string text(reinterpret_cast<const char*>(_data + _pos), length);
    _pos += length;
    return text;
}

// ---- whole file ----

namespace {

// Serves one run: _out and the string table grow during the walk and nothing resets them, so
// encodeLayout makes a new object for each layout.
class Encoder {
public:
    Bytes run(const Layout& layout)
    {
        _script = layout.scriptControlled;
        // The string table has to stand before the body in the file, yet is complete only after
        // the last ref(), so the body is collected in _out and appended to the head at the end.
        _out.unsignedCode(uint32_t(layout.sequences.size()));
        for (const Sequence& s : layout.sequences)
            sequence(s);
        _out.signedCode(layout.autoPlay);
        node(layout.root);

        ByteWriter head;
        for (uint8_t b : kMagic)
            head.byte(b);
        head.unsignedCode(kVersion);
        head.byte(_script ? 1 : 0);
        head.unsignedCode(uint32_t(_strings.size()));
        for (const std::string* s : _strings)
            head.string(*s);
        Bytes bytes = head.bytes();
        bytes.insert(bytes.end(), _out.bytes().begin(), _out.bytes().end());
        return bytes;
    }

private:
    // Writes a text as its index in the string table, adding it on first use. Indexes follow the
    // order of first use, so the order of the walk decides the bytes of the table too.
    void ref(const std::string& text)
    {
        if (text.size() > kMaxStringBytes)
            throw std::length_error("string of " + std::to_string(text.size()) + " bytes, more than 65535");
        auto [it, added] = _index.emplace(text, uint32_t(_strings.size()));
        // The pointer to the key stays valid because a std::map does not move its elements when it
        // grows.
        if (added)
            _strings.push_back(&it->first);
        _out.unsignedCode(it->second);
    }

    void sequence(const Sequence& s)
    {
        _out.floatValue(s.duration);
        ref(s.name);
        _out.unsignedCode(s.id);
        _out.signedCode(s.chained);
        _out.unsignedCode(uint32_t(s.callbacks.size()));
        for (const CallbackKey& k : s.callbacks) {
            _out.floatValue(k.time);
            ref(k.name);
            _out.unsignedCode(k.target);
        }
        _out.unsignedCode(uint32_t(s.sounds.size()));
        for (const SoundKey& k : s.sounds) {
            _out.floatValue(k.time);
            ref(k.file);
            _out.floatValue(k.pitch);
            _out.floatValue(k.pan);
            _out.floatValue(k.gain);
        }
    }

    // Writes the atoms with no count in front, as the reader knows the number from the type.
    // Optional trailing fields must be present here as well, or the size test throws.
    void value(const std::vector<Field>& fields, const std::vector<Atom>& atoms)
    {
        if (atoms.size() != fields.size())
            throw std::logic_error("value does not match its type");
        for (size_t i = 0; i < fields.size(); ++i) {
            const Atom& a = atoms[i];
            // An atom carries its content in f for floats, in s for strings and in i for the other
            // kinds.
            switch (fields[i].kind) {
            case FieldKind::Float:
                _out.floatValue(a.f);
                break;
            case FieldKind::Signed:
                _out.signedCode(int32_t(a.i));
                break;
            case FieldKind::Unsigned:
            case FieldKind::Events:
                _out.unsignedCode(uint32_t(a.i));
                break;
            case FieldKind::Bool:
            case FieldKind::Byte:
                _out.byte(uint8_t(a.i));
                break;
            case FieldKind::Str:
                ref(a.s);
                break;
            }
        }
    }

    // The type stands before the name here, but after it in an animated property.
    void property(const Property& p)
    {
        _out.unsignedCode(uint32_t(p.type));
        ref(p.name);
        _out.byte(p.platform);
        value(valueFields(p.type), p.value);
    }

    void animated(const AnimatedSequence& a)
    {
        _out.unsignedCode(a.sequenceId);
        _out.unsignedCode(uint32_t(a.properties.size()));
        for (const AnimatedProperty& p : a.properties) {
            ref(p.name);
            _out.unsignedCode(uint32_t(p.type));
            _out.unsignedCode(uint32_t(p.keyframes.size()));
            for (const Keyframe& k : p.keyframes) {
                _out.floatValue(k.time);
                _out.unsignedCode(k.easing);
                // No flag in the data marks the option, so Decoder has to apply the same test to
                // know whether a float follows.
                if (easingHasOption(k.easing))
                    _out.floatValue(k.easingOption);
                value(keyframeFields(p.type), k.value);
            }
        }
    }

    // Writes a node before its children, depth first. The controller is present when the script
    // flag in the head is set, the member name when memberTarget is not 0.
    void node(const Node& n)
    {
        ref(n.className);
        if (_script)
            ref(n.controller);
        _out.unsignedCode(n.memberTarget);
        if (n.memberTarget != 0)
            ref(n.memberName);
        _out.unsignedCode(uint32_t(n.animated.size()));
        for (const AnimatedSequence& a : n.animated)
            animated(a);
        _out.unsignedCode(uint32_t(n.properties.size()));
        _out.unsignedCode(uint32_t(n.extra.size()));
        for (const Property& p : n.properties)
            property(p);
        for (const Property& p : n.extra)
            property(p);
        _out.unsignedCode(uint32_t(n.children.size()));
        for (const Node& c : n.children)
            node(c);
    }

    bool _script = false;
    ByteWriter _out;
    // _index owns the texts and gives each its number; _strings lists the same texts by number for
    // writing the table.
    std::map<std::string, uint32_t> _index;
    std::vector<const std::string*> _strings;
};

// Checks while it reads, so a finished layout has known classes, declared timeline ids and
// keyframes in time order. Like Encoder, it serves one run.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size) : _in(data, size) {}

    Layout run()
    {
        for (uint8_t b : kMagic) {
            if (_in.byte() != b)
                throw DecodeError(_in.offset() - 1, "not a layout file (wrong magic)");
        }
        // The offset is taken before the read so that the error names the start of the bad value;
        // the other checks here do the same.
        size_t versionAt = _in.offset();
        uint32_t version = _in.unsignedCode();
        if (version != kVersion)
            throw DecodeError(versionAt, "incompatible version " + std::to_string(version) + " (expected 5)");
        Layout layout;
        layout.scriptControlled = _in.byte() != 0;
        _script = layout.scriptControlled;
        uint32_t count = counted(2);
        for (uint32_t i = 0; i < count; ++i) {
            size_t at = _in.offset();
            _strings.push_back(_in.string());
            if (!isUtf8(_strings.back()))
                throw DecodeError(at, "string " + std::to_string(i) + " is not valid UTF-8");
        }
        count = counted(4);
        // A timeline may chain to one declared after it, so the offsets of these ids are kept and
        // the ids tested once all timelines are read.
        std::vector<size_t> chainedAt;
        for (uint32_t i = 0; i < count; ++i)
            layout.sequences.push_back(sequence(chainedAt));
        for (size_t i = 0; i < layout.sequences.size(); ++i)
            declared(chainedAt[i], layout.sequences[i].chained, "chained");
        size_t autoPlayAt = _in.offset();
        layout.autoPlay = _in.signedCode();
        declared(autoPlayAt, layout.autoPlay, "auto-play");
        layout.root = node(0);
        if (!_in.atEnd())
            throw DecodeError(_in.offset(), "bytes after the root node");
        return layout;
    }

private:
    // A count read before allocating: each element needs at least
    // minBytes, so a count beyond the data left is corrupt.
    uint32_t counted(size_t minBytes)
    {
        size_t at = _in.offset();
        uint32_t count = _in.unsignedCode();
        // The product is taken in 64 bits; in 32 bits a count of 0x80000000 times 2 would wrap to
        // 0 and pass.
        if (uint64_t(count) * minBytes > _in.left())
            throw DecodeError(at, "count " + std::to_string(count) + " exceeds the data left");
        return count;
    }

    std::string ref()
    {
        size_t at = _in.offset();
        uint32_t index = _in.unsignedCode();
        if (index >= _strings.size())
            throw DecodeError(at, "string ref " + std::to_string(index) + " beyond the string table");
        return _strings[index];
    }

    // Keyframes of a channel come in time order (equal times allowed).
    void ordered(size_t at, float time, float& last) const
    {
        // last starts at -INFINITY, so a first key at any time passes. A NaN would slip through
        // this comparison, but floatValue has already refused it.
        if (time < last)
            throw DecodeError(at, "keyframe out of time order");
        last = time;
    }

    // A timeline id that something refers to: -1 for none, else declared.
    void declared(size_t at, int64_t id, const char* what) const
    {
        // Negative ids other than -1 are refused before the cast, which would turn -2 into
        // 4294967294, an id a timeline can really have.
        if (id != -1 && (id < 0 || !_ids.count(uint32_t(id))))
            throw DecodeError(at, std::string(what) + " timeline id " + std::to_string(id) + " is not declared");
    }

    Sequence sequence(std::vector<size_t>& chainedAt)
    {
        Sequence s;
        s.duration = _in.floatValue();
        s.name = ref();
        size_t idAt = _in.offset();
        s.id = _in.unsignedCode();
        // declared() looks ids up in this set, so the timelines must be read before the auto-play
        // id and the nodes.
        if (!_ids.insert(s.id).second)
            throw DecodeError(idAt, "timeline id " + std::to_string(s.id) + " is used twice");
        chainedAt.push_back(_in.offset());
        s.chained = _in.signedCode();
        uint32_t count = counted(3);
        float last = -INFINITY;
        for (uint32_t i = 0; i < count; ++i) {
            CallbackKey k;
            size_t at = _in.offset();
            k.time = _in.floatValue();
            ordered(at, k.time, last);
            k.name = ref();
            k.target = _in.unsignedCode();
            s.callbacks.push_back(k);
        }
        count = counted(5);
        // Sounds are a channel of their own, so their time order starts afresh.
        last = -INFINITY;
        for (uint32_t i = 0; i < count; ++i) {
            SoundKey k;
            size_t at = _in.offset();
            k.time = _in.floatValue();
            ordered(at, k.time, last);
            k.file = ref();
            k.pitch = _in.floatValue();
            k.pan = _in.floatValue();
            k.gain = _in.floatValue();
            s.sounds.push_back(k);
        }
        return s;
    }

    std::vector<Atom> value(const std::vector<Field>& fields)
    {
        // One atom per field, optional ones included, which is the size Encoder::value asks for.
        std::vector<Atom> atoms(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            Atom& a = atoms[i];
            switch (fields[i].kind) {
            case FieldKind::Float:
                a.f = _in.floatValue();
                break;
            case FieldKind::Signed:
                a.i = _in.signedCode();
                break;
            case FieldKind::Unsigned:
            case FieldKind::Events:
                a.i = _in.unsignedCode();
                break;
            case FieldKind::Bool:
                a.i = _in.byte();
                if (a.i > 1)
                    throw DecodeError(_in.offset() - 1, "boolean " + std::to_string(a.i) + " is neither 0 nor 1");
                break;
            case FieldKind::Byte:
                a.i = _in.byte();
                break;
            case FieldKind::Str:
                a.s = ref();
                break;
            }
        }
        return atoms;
    }

    int type()
    {
        size_t at = _in.offset();
        uint32_t code = _in.unsignedCode();
        if (code >= uint32_t(kPropertyTypeCount))
            throw DecodeError(at, "unknown property type " + std::to_string(code));
        return int(code);
    }

    // A property the class's loaders take (any class's for the extras of an
    // embedded layout), or a custom one.
    Property property(const std::string& className, bool anyClass)
    {
        size_t at = _in.offset();
        Property p;
        p.type = type();
        p.name = ref();
        std::vector<int> types = anyClass ? propertyTypesOfAnyClass(p.name) : propertyTypes(className, p.name);
        std::string problem = propertyTypeProblem(types, p.type, p.name, anyClass ? "any class" : "class " + className);
        if (!problem.empty())
            throw DecodeError(at, problem);
        p.platform = _in.byte();
        p.value = value(valueFields(p.type));
        return p;
    }

    AnimatedSequence animated(const std::string& className)
    {
        AnimatedSequence a;
        size_t idAt = _in.offset();
        a.sequenceId = _in.unsignedCode();
        declared(idAt, a.sequenceId, "animated");
        uint32_t count = counted(3);
        for (uint32_t i = 0; i < count; ++i) {
            AnimatedProperty p;
            size_t at = _in.offset();
            p.name = ref();
            p.type = type();
            std::vector<int> types = propertyTypes(className, p.name);
            // Stricter than property(): being a custom type does not help here, the type must be
            // listed for the class under this name.
            if (std::find(types.begin(), types.end(), p.type) == types.end())
                throw DecodeError(at, "class " + className + " has no " + propertyTypeNames().text(p.type) +
                                          " property \"" + p.name + "\"");
            // A keyframe takes at least a time and an easing, one byte each; its value is empty
            // for types without keyframe fields.
            uint32_t keys = counted(2);
            float last = -INFINITY;
            for (uint32_t k = 0; k < keys; ++k) {
                Keyframe f;
                size_t timeAt = _in.offset();
                f.time = _in.floatValue();
                ordered(timeAt, f.time, last);
                f.easing = _in.unsignedCode();
                if (easingHasOption(f.easing))
                    f.easingOption = _in.floatValue();
                f.value = value(keyframeFields(p.type));
                p.keyframes.push_back(std::move(f));
            }
            a.properties.push_back(std::move(p));
        }
        return a;
    }

    Node node(int depth)
    {
        // Each level needs at least six bytes, so this only stops absurd data.
        if (depth > 10000)
            throw DecodeError(_in.offset(), "node tree nested too deeply");
        Node n;
        size_t classAt = _in.offset();
        n.className = ref();
        if (!isKnownClass(n.className))
            throw DecodeError(classAt, "unknown node class \"" + n.className + "\"");
        if (_script)
            n.controller = ref();
        n.memberTarget = _in.unsignedCode();
        if (n.memberTarget != 0)
            n.memberName = ref();
        uint32_t count = counted(2);
        for (uint32_t i = 0; i < count; ++i)
            n.animated.push_back(animated(n.className));
        uint32_t regular = counted(4);
        uint32_t extra = counted(4);
        // Each count passed on its own, but both lists share the same bytes: with 40 left, 6 and 6
        // pass singly at 24 each, yet together need 48.
        if (uint64_t(regular + uint64_t(extra)) * 4 > _in.left())
            throw DecodeError(_in.offset(), "property counts exceed the data left");
        for (uint32_t i = 0; i < regular; ++i)
            n.properties.push_back(property(n.className, false));
        // Extra properties of a placeholder go to the embedded layout's root.
        for (uint32_t i = 0; i < extra; ++i)
            n.extra.push_back(property(n.className, n.className == "GXBFile"));
        // Six bytes are the class ref, the member target and the four counts of a node, at least
        // one byte each.
        count = counted(6);
        for (uint32_t i = 0; i < count; ++i)
            n.children.push_back(node(depth + 1));
        return n;
    }

    ByteReader _in;
    bool _script = false;
    std::vector<std::string> _strings;
    std::set<uint32_t> _ids;
};

} // namespace

Bytes encodeLayout(const Layout& layout) { return Encoder().run(layout); }

// A failure leaves as an exception, so the caller gets a whole layout or none.
Layout decodeLayout(const uint8_t* data, size_t size) { return Decoder(data, size).run(); }

} // namespace gxbtool
