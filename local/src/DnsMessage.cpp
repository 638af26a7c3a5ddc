/*
 * Turns mDNS messages into datagrams and back, and formats them as text for logs. Reading starts
 * in Message::fromBinary, which drives one BinaryIStream through header, questions and records;
 * each throw from the lower readers ends up in its catch, so a bad datagram costs a log line and
 * yields an empty message. Writing starts in Message::toBinary, which pushes the whole message
 * through one BinaryOStream, whose dictionary of earlier names is valid only for that stream.
 * Names travel between the two as length-prefixed labels without the final zero, which the stream
 * classes add and strip. Builders and writer report bad input by throwing to their caller.
 */
#include "vrnlocal/mdns/DnsMessage.h"

#include "LocalLog.h"

#include <iostream>
#include <sstream>

namespace mdns {

namespace {

// Deriving from std::runtime_error lets the single catch in Message::fromBinary handle it together
// with the stream's end-of-data exception, while the log keeps the specific reason.
class MalformedName : public std::runtime_error {
public:
    explicit MalformedName(const char* what) : std::runtime_error(what) {}
};

// Folds A to Z only and ignores the locale, so the bytes of UTF-8 labels stay as they are.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Both name builders go through here, which is what keeps a built Name well formed: the length
// byte is never 0 and never reaches the 0xC0 range that marks a compression pointer. On a throw
// for total length the name has already been extended, so the caller must drop it.
void appendLabel(Name& name, const std::string& label)
{
    if (label.empty() || label.size() > kMaxLabelLength)
        throw std::invalid_argument("DNS label must be 1 to 63 bytes: \"" + label + "\"");
    name.push_back(static_cast<char>(label.size()));
    name += label;
    // The extra 1 counts the final zero byte, which is not stored in a Name: 254 stored bytes are
    // the most allowed.
    if (name.size() + 1 > kMaxNameLength)
        throw std::invalid_argument("DNS name longer than 255 bytes");
}

// Writes only the data part, into a stream of its own. Names are written in full here because that
// stream counts offsets from its own start, so a compression pointer made in it would point to the
// wrong place in the message.
void writeRecordData(BinaryOStream& out, const ResourceRecord& rr)
{
    switch (rr.type) {
    case kTypeA:
        out.writeBytes(rr.address.data(), rr.address.size());
        break;
    case kTypePTR:
        out.writeNameFull(rr.ptrTarget);
        break;
    case kTypeTXT:
        for (const auto& s : rr.strings) {
            // A longer string cannot be framed by its length byte; cutting it would publish garbage.
            if (s.size() > kMaxTxtStringLength)
                throw std::length_error("TXT string longer than 255 bytes");
            out.writeByte(static_cast<uint8_t>(s.size()));
            out.writeBytes(s);
        }
        break;
    case kTypeAAAA:
        for (uint16_t g : rr.address6)
            out.writeU16(g);
        break;
    case kTypeSRV:
        out.writeU16(rr.priority);
        out.writeU16(rr.weight);
        out.writeU16(rr.port);
        out.writeNameFull(rr.srvTarget);
        break;
    case kTypeNSEC: {
        out.writeNameFull(rr.nsecNextName);
        out.writeByte(rr.nsecWindow);
        out.writeByte(rr.nsecBitmapLength);
        // One bit per type, highest bit first: type 33 (SRV) goes to byte 33 / 8 = 4 with mask
        // 0x80 >> 1 = 0x40. Types beyond the bitmap length are left out rather than written
        // outside the vector.
        std::vector<uint8_t> bitmap(rr.nsecBitmapLength, 0);
        for (uint16_t t : rr.nsecTypes) {
            if (t / 8 < bitmap.size())
                bitmap[t / 8] |= static_cast<uint8_t>(0x80 >> (t % 8));
        }
        out.writeBytes(bitmap);
        break;
    }
    default:
        // Types without a layout of their own carry their data as raw bytes, so a record of
        // unknown type goes out with the bytes it was given.
        out.writeBytes(rr.raw);
        break;
    }
}

void writeRecord(BinaryOStream& out, const ResourceRecord& rr)
{
    out.writeNameCompressed(rr.name);
    out.writeU16(rr.type);
    // In mDNS the top bit of the class field is the cache-flush flag, leaving 15 bits for the
    // class: class IN with the flag set is written as 0x8001.
    out.writeU16(static_cast<uint16_t>((rr.rclass & 0x7FFF) | (rr.cacheFlush ? 0x8000 : 0)));
    out.writeU32(rr.ttl);
    // The data length precedes the data on the wire, so the data is built aside first and
    // measured. The length comes from these bytes; rdLength, which the reader fills, is not
    // consulted.
    BinaryOStream data;
    writeRecordData(data, rr);
    if (data.bytes().size() > 0xFFFF)
        throw std::length_error("DNS record data longer than 65535 bytes");
    out.writeU16(static_cast<uint16_t>(data.bytes().size()));
    out.writeBytes(data.bytes());
}

// Leaves the stream exactly at the end of the record, whatever its type, so that the next record
// starts at the right byte. Throws on data that is too short or inconsistent, which makes
// fromBinary drop the whole message.
ResourceRecord readRecord(BinaryIStream& in)
{
    ResourceRecord rr;
    rr.name = in.readName();
    rr.type = in.readU16();
    uint16_t cls = in.readU16();
    rr.cacheFlush = (cls & 0x8000) != 0;
    rr.rclass = cls & 0x7FFF;
    rr.ttl = in.readU32();
    rr.rdLength = in.readU16();
    const std::size_t start = in.position();
    // Taking all the data first checks that the declared length fits in the datagram. Types
    // holding names then rewind to start and parse from the stream, since a compression pointer
    // can only be followed within the whole message.
    rr.raw = in.readBytes(rr.rdLength);
    const std::size_t end = start + rr.rdLength;

    // Names inside the data may point anywhere earlier in the message, but
    // must end inside the record's own data.
    auto finishInPlace = [&in, end]() {
        if (in.position() > end)
            throw BinaryIStream::MyException();
        in.setPosition(end);
    };

    switch (rr.type) {
    case kTypeA:
        // Extra bytes after the address are tolerated; only a shortage is an error.
        if (rr.raw.size() < 4)
            throw BinaryIStream::MyException();
        for (int i = 0; i < 4; ++i)
            rr.address[i] = rr.raw[i];
        break;
    case kTypeAAAA:
        if (rr.raw.size() < 16)
            throw BinaryIStream::MyException();
        for (int i = 0; i < 8; ++i)
            rr.address6[i] = static_cast<uint16_t>((rr.raw[2 * i] << 8) | rr.raw[2 * i + 1]);
        break;
    case kTypeTXT: {
        if (rr.raw.empty())
            throw BinaryIStream::MyException();
        std::size_t i = 0;
        while (i < rr.raw.size()) {
            // Each string is a length byte and that many bytes: 3 'a' '=' 'b' gives "a=b". A zero
            // length ends the list, and a length reaching past the record's data is refused before
            // the string is built.
            uint8_t len = rr.raw[i++];
            if (len == 0)
                break;
            if (i + len > rr.raw.size())
                throw BinaryIStream::MyException();
            rr.strings.emplace_back(reinterpret_cast<const char*>(rr.raw.data() + i), len);
            i += len;
        }
        break;
    }
    case kTypePTR:
        in.setPosition(start);
        rr.ptrTarget = in.readName();
        finishInPlace();
        break;
    case kTypeSRV:
        in.setPosition(start);
        rr.priority = in.readU16();
        rr.weight = in.readU16();
        rr.port = in.readU16();
        rr.srvTarget = in.readName();
        finishInPlace();
        break;
    case kTypeNSEC: {
        in.setPosition(start);
        rr.nsecNextName = in.readName();
        rr.nsecWindow = in.readByte();
        rr.nsecBitmapLength = in.readByte();
        // Eight bytes cover types 0 to 63, the same range that setNsec accepts.
        if (rr.nsecBitmapLength > 8)
            throw std::out_of_range("NSEC bitmap longer than 8 bytes");
        std::vector<uint8_t> bitmap = in.readBytes(rr.nsecBitmapLength);
        // Reverses the writer's bit order: 0x40 in byte 4 is bit 1, so type 4 * 8 + 1 = 33.
        for (std::size_t b = 0; b < bitmap.size(); ++b)
            for (int bit = 0; bit < 8; ++bit)
                if (bitmap[b] & (0x80 >> bit))
                    rr.nsecTypes.insert(static_cast<uint16_t>(b * 8 + bit));
        finishInPlace();
        break;
    }
    default:
        break;
    }
    return rr;
}

std::string classText(uint16_t cls)
{
    if (cls == 1)
        return "IN";
    return "Class(" + std::to_string(cls) + ")";
}

} // namespace

Name makeName(const std::vector<std::string>& labels)
{
    Name name;
    for (const auto& l : labels)
        appendLabel(name, l);
    return name;
}

// Each part between dots becomes a label: "a.local" and "a.local." both give the labels "a" and
// "local". An empty text or an empty part in the middle, as in "a..b", throws through appendLabel.
// A label that itself contains a dot needs makeName.
Name makeNameFromText(const std::string& dottedText)
{
    Name name;
    std::size_t start = 0;
    // With <= the text's end is visited too, which is where the empty part after a trailing dot is
    // met and skipped; start then becomes size + 1 and the loop ends.
    while (start <= dottedText.size()) {
        std::size_t dot = dottedText.find('.', start);
        if (dot == std::string::npos)
            dot = dottedText.size();
        std::string label = dottedText.substr(start, dot - start);
        // A trailing dot names the root; it adds no label.
        if (!(label.empty() && dot == dottedText.size() && start > 0))
            appendLabel(name, label);
        start = dot + 1;
    }
    return name;
}

std::string firstLabel(const Name& name)
{
    if (name.empty())
        return {};
    // The cast to an unsigned byte comes first because char may be signed, and a negative value
    // would turn into a huge length.
    std::size_t len = static_cast<uint8_t>(name[0]);
    return name.substr(1, len);
}

Name nameTail(const Name& name)
{
    if (name.empty())
        throw std::invalid_argument("tail of the root name");
    std::size_t len = static_cast<uint8_t>(name[0]);
    // The name was a single label, so what remains is the root.
    if (len + 1 >= name.size())
        return {};
    return name.substr(len + 1);
}

// For display: every label is followed by a dot, so "a" and "local" print as "a.local." and the
// root prints as an empty string. Dots inside a label are not escaped, so the text cannot always
// be turned back into the same name.
std::string nameToString(const Name& name)
{
    std::string out;
    std::size_t i = 0;
    while (i < name.size()) {
        std::size_t len = static_cast<uint8_t>(name[i]);
        if (len >= 1 && len <= kMaxLabelLength)
            out += name.substr(i + 1, len);
        out += '.';
        i += 1 + len;
    }
    return out;
}

bool namesEqual(const Name& a, const Name& b)
{
    if (a.size() != b.size())
        return false;
    // Length bytes pass through the folding as well, without harm: they are at most 63, below 'A'
    // (65). Comparing them also keeps names with different label boundaries apart.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::string typeToString(uint16_t type)
{
    switch (type) {
    case kTypeA: return "A";
    case kTypePTR: return "PTR";
    case kTypeTXT: return "TXT";
    case kTypeAAAA: return "AAAA";
    case kTypeSRV: return "SRV";
    case kTypeNSEC: return "NSEC";
    case kTypeANY: return "Type(*)";
    default: return "TYPE" + std::to_string(type);
    }
}

// Replaces the earlier type set. A type out of range throws midway, with the next name and part of
// the set already changed.
void ResourceRecord::setNsec(const Name& nextName, const std::vector<uint16_t>& types)
{
    nsecNextName = nextName;
    nsecTypes.clear();
    uint16_t highest = 0;
    for (uint16_t t : types) {
        if (t >= 64)
            throw std::out_of_range("NSEC type out of the first 64 types");
        nsecTypes.insert(t);
        highest = std::max(highest, t);
    }
    // The bitmap is just long enough for the highest type: with A (1) and SRV (33) it is 33 / 8 +
    // 1 = 5 bytes. An empty list still gives one byte.
    nsecBitmapLength = static_cast<uint8_t>(highest / 8 + 1);
}

std::string Question::toString() const
{
    std::string s = "(" + nameToString(name) + "," + typeToString(type) + ",";
    if (unicastResponse)
        s += "Unicast Response ";
    s += classText(qclass) + ")";
    return s;
}

std::string ResourceRecord::toString() const
{
    std::ostringstream s;
    s << "(" << nameToString(name) << "," << typeToString(type) << ",";
    if (cacheFlush)
        s << "cache-flush ";
    s << classText(rclass) << ",TTL(" << ttl << "):";
    switch (type) {
    case kTypeA:
        // Without the casts the stream would print uint8_t values as characters.
        s << int(address[0]) << "." << int(address[1]) << "." << int(address[2]) << "." << int(address[3]);
        break;
    case kTypePTR:
        s << nameToString(ptrTarget);
        break;
    case kTypeTXT:
        for (std::size_t i = 0; i < strings.size(); ++i)
            s << (i ? "," : "") << strings[i];
        break;
    case kTypeAAAA:
        s << std::hex;
        for (std::size_t i = 0; i < address6.size(); ++i)
            s << (i ? ":" : "") << address6[i];
        // The hexadecimal mode sticks to the stream, so it is reset for whatever is printed next.
        s << std::dec;
        break;
    case kTypeSRV:
        s << "SRV(" << priority << "," << weight << "," << port << "," << nameToString(srvTarget) << ")";
        break;
    case kTypeNSEC:
        s << nameToString(nsecNextName) << " #" << int(nsecWindow) << " " << int(nsecBitmapLength) << "[";
        for (uint16_t t : nsecTypes)
            if (t < nsecBitmapLength * 8)
                s << typeToString(t) << ",";
        s << "]";
        break;
    default:
        s << "RData[" << rdLength << "]";
        break;
    }
    s << ")";
    return s.str();
}

uint8_t BinaryIStream::readByte()
{
    if (fPos + 1 > fSize)
        throw MyException();
    return fData[fPos++];
}

uint16_t BinaryIStream::readU16()
{
    if (fPos + 2 > fSize)
        throw MyException();
    // Network byte order, high byte first: 0x14 0xE9 reads as 0x14E9 = 5353.
    uint16_t v = static_cast<uint16_t>((fData[fPos] << 8) | fData[fPos + 1]);
    fPos += 2;
    return v;
}

uint32_t BinaryIStream::readU32()
{
    if (fPos + 4 > fSize)
        throw MyException();
    uint32_t v = (uint32_t(fData[fPos]) << 24) | (uint32_t(fData[fPos + 1]) << 16) |
                 (uint32_t(fData[fPos + 2]) << 8) | uint32_t(fData[fPos + 3]);
    fPos += 4;
    return v;
}

std::vector<uint8_t> BinaryIStream::readBytes(std::size_t n)
{
    // Comparing with what is left, instead of adding n to the position, cannot overflow for a
    // large n. The subtraction relies on fPos never exceeding fSize, which every reader and
    // setPosition maintain.
    if (n > fSize - fPos)
        throw MyException();
    std::vector<uint8_t> out(fData + fPos, fData + fPos + n);
    fPos += n;
    return out;
}

void BinaryIStream::setPosition(std::size_t pos)
{
    // The position just past the last byte is allowed: a record that ends the datagram finishes
    // there.
    if (pos > fSize)
        throw MyException();
    fPos = pos;
}

// Collects labels until the zero byte, following pointers on the way, and returns the name
// uncompressed. Afterwards the stream stands behind the name as it appears at the starting place:
// behind the zero byte, or behind the first pointer if there was one.
Name BinaryIStream::readName()
{
    Name out;
    // Each pointer must lead strictly before every place this name has been
    // read from, so a chain of pointers always ends.
    std::size_t lowest = fPos;
    std::size_t resume = 0;
    bool jumped = false;
    for (;;) {
        uint8_t len = readByte();
        if (len == 0)
            break;
        if (len <= kMaxLabelLength) {
            if (len > fSize - fPos)
                throw MyException();
            out.push_back(static_cast<char>(len));
            out.append(reinterpret_cast<const char*>(fData + fPos), len);
            fPos += len;
            // Checked after each label, so the result stays bounded even when pointers join pieces
            // from several places.
            if (out.size() + 1 > kMaxNameLength)
                throw MalformedName("DNS name longer than 255 bytes");
        } else if (len >= 0xC0) {
            uint8_t low = readByte();
            // The low 6 bits of the first byte and all of the second form an offset from the start
            // of the message: 0xC0 0x0F leads to byte 15.
            std::size_t offset = (std::size_t(len & 0x3F) << 8) | low;
            if (offset >= lowest)
                throw MalformedName("DNS compression pointer does not lead backwards");
            // Only the first pointer belongs to the name's own place in the message; later ones
            // are met elsewhere and must not move the point to resume from.
            if (!jumped) {
                resume = fPos;
                jumped = true;
            }
            lowest = offset;
            fPos = offset;
        }
        // 64..191: reserved label types; the byte is skipped.
    }
    if (jumped)
        fPos = resume;
    return out;
}

void BinaryOStream::writeU16(uint16_t v)
{
    fBytes.push_back(static_cast<uint8_t>(v >> 8));
    fBytes.push_back(static_cast<uint8_t>(v));
}

void BinaryOStream::writeU32(uint32_t v)
{
    writeU16(static_cast<uint16_t>(v >> 16));
    writeU16(static_cast<uint16_t>(v));
}

void BinaryOStream::writeNameFull(const Name& name)
{
    writeBytes(name);
    writeByte(0);
}

// Looks up the longest suffix first and writes labels until a known one is found. If "a.local" is
// written at offset 12, the dictionary gets "a.local" at 12, "local" at 14 and the root at 20;
// "b.local" then becomes the label "b" and the pointer 0xC00E. Suffixes match byte for byte, so a
// different letter case is written anew.
void BinaryOStream::writeNameCompressed(const Name& name)
{
    std::size_t pos = 0;
    for (;;) {
        Name suffix = name.substr(pos);
        auto it = fDictionary.find(suffix);
        if (it != fDictionary.end()) {
            // The two top bits mark a pointer and the other 14 hold the offset. The pointer also
            // ends the name, so no zero byte follows.
            writeU16(static_cast<uint16_t>(0xC000 | it->second));
            return;
        }
        // Pointers hold 14 bits; suffixes written further out are not entered.
        if (fBytes.size() <= 0x3FFF)
            fDictionary.emplace(suffix, static_cast<uint16_t>(fBytes.size()));
        if (suffix.empty()) {
            writeByte(0);
            return;
        }
        std::size_t len = static_cast<uint8_t>(name[pos]);
        writeBytes(reinterpret_cast<const uint8_t*>(name.data() + pos), len + 1);
        pos += len + 1;
    }
}

Message::Message(const std::vector<HeaderFlag>& headerFlags)
{
    for (HeaderFlag f : headerFlags) {
        // The response and authoritative-answer bits: both together give 0x8400.
        if (f == HeaderFlag::QR)
            flags |= 0x8000;
        else if (f == HeaderFlag::AA)
            flags |= 0x0400;
    }
}

// The add methods keep each count in step with its list. Code that changes a list directly has to
// set the count as well, because toBinary goes by the counts.
void Message::addQuestions(const std::vector<Question>& q)
{
    questions.insert(questions.end(), q.begin(), q.end());
    questionCount = static_cast<uint16_t>(questionCount + q.size());
}

void Message::addAnswers(const std::vector<ResourceRecord>& r)
{
    answers.insert(answers.end(), r.begin(), r.end());
    answerCount = static_cast<uint16_t>(answerCount + r.size());
}

void Message::addAdditionals(const std::vector<ResourceRecord>& r)
{
    additionals.insert(additionals.end(), r.begin(), r.end());
    additionalCount = static_cast<uint16_t>(additionalCount + r.size());
}

Message Message::fromBinary(const std::vector<uint8_t>& bytes)
{
    return fromBinary(bytes.data(), bytes.size());
}

Message Message::fromBinary(const uint8_t* data, std::size_t size)
{
    // Parsed into a local, so a failure in a late record also discards the questions and records
    // already read. The empty message has no response flag and no entries.
    Message m;
    try {
        BinaryIStream in(data, size);
        m.id = in.readU16();
        m.flags = in.readU16();
        m.questionCount = in.readU16();
        m.answerCount = in.readU16();
        m.authorityCount = in.readU16();
        m.additionalCount = in.readU16();
        // A record takes at least 11 bytes and a question 5: counts that
        // cannot fit are refused before anything is sized by them.
        const std::size_t least = std::size_t(m.questionCount) * 5 +
            (std::size_t(m.answerCount) + m.authorityCount + m.additionalCount) * 11;
        // Two answers need at least 22 bytes, so a header announcing them with 20 bytes left is
        // refused here, before the lists are resized.
        if (least > in.remaining())
            throw BinaryIStream::MyException();
        m.questions.resize(m.questionCount);
        m.answers.resize(m.answerCount);
        m.authorities.resize(m.authorityCount);
        m.additionals.resize(m.additionalCount);
        for (auto& q : m.questions) {
            q.name = in.readName();
            q.type = in.readU16();
            uint16_t cls = in.readU16();
            q.unicastResponse = (cls & 0x8000) != 0;
            q.qclass = cls & 0x7FFF;
        }
        // Sections follow each other on the wire in this order with no separators, so only the
        // counts tell where one ends.
        for (auto* section : {&m.answers, &m.authorities, &m.additionals})
            for (auto& rr : *section)
                rr = readRecord(in);
        // Bytes after the last counted record do not invalidate the message.
        if (in.remaining() > 0)
            std::cout << " Unread data" << std::endl;
    } catch (const std::exception& e) {
        LOCAL_MDNS_LOG(error) << e.what();
        return Message();
    }
    return m;
}

std::shared_ptr<const BinaryMessage> Message::toBinary() const
{
    // Checked before anything is written, since the loops below index the lists by these counts. A
    // count smaller than its list passes, and the surplus entries are not written.
    if (questionCount > questions.size() || answerCount > answers.size() ||
        authorityCount > authorities.size() || additionalCount > additionals.size())
        throw std::out_of_range("DNS message count larger than its section");
    // One stream for the entire message, header first, so that its offsets equal the positions in
    // the datagram that compression pointers refer to.
    BinaryOStream out;
    out.writeU16(id);
    out.writeU16(flags);
    out.writeU16(questionCount);
    out.writeU16(answerCount);
    out.writeU16(authorityCount);
    out.writeU16(additionalCount);
    for (std::size_t i = 0; i < questionCount; ++i) {
        const Question& q = questions[i];
        out.writeNameCompressed(q.name);
        out.writeU16(q.type);
        out.writeU16(static_cast<uint16_t>((q.qclass & 0x7FFF) | (q.unicastResponse ? 0x8000 : 0)));
    }
    for (std::size_t i = 0; i < answerCount; ++i)
        writeRecord(out, answers[i]);
    for (std::size_t i = 0; i < authorityCount; ++i)
        writeRecord(out, authorities[i]);
    for (std::size_t i = 0; i < additionalCount; ++i)
        writeRecord(out, additionals[i]);
    // The stream is finished, so its buffer is moved out rather than copied.
    return std::make_shared<const BinaryMessage>(std::move(out.bytes()));
}

std::string Message::toString() const
{
    std::ostringstream s;
    s << "(id:" << std::hex << id << ",flags:" << flags << std::dec << ") ";
    if (flags & 0x8000)
        s << "QR ";
    if (flags & 0x0400)
        s << "AA ";
    s << "\n";
    // Bounded by the count and the list, so a message whose counts do not match can still be
    // printed, where toBinary would throw.
    for (std::size_t i = 0; i < questionCount && i < questions.size(); ++i)
        s << "Question" << questions[i].toString() << "\n";
    for (std::size_t i = 0; i < answerCount && i < answers.size(); ++i)
        s << "Answer" << answers[i].toString() << "\n";
    for (std::size_t i = 0; i < authorityCount && i < authorities.size(); ++i)
        s << "Authority" << authorities[i].toString() << "\n";
    for (std::size_t i = 0; i < additionalCount && i < additionals.size(); ++i)
        s << "Additional" << additionals[i].toString() << "\n";
    s << "]";
    return s.str();
}

} // namespace mdns
