#pragma once
// DNS message model of multicast DNS: header, questions, resource records,
// the reader of received datagrams and the writer with name compression.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace mdns {

// A domain name in wire form without the final zero byte: for each label one
// length byte (1 to 63) and the label's bytes. The root is the empty string.
using Name = std::string;

constexpr std::size_t kMaxLabelLength = 63;
constexpr std::size_t kMaxNameLength = 255;   // wire form, final zero included
constexpr std::size_t kMaxTxtStringLength = 255;

// Builders refuse labels outside 1..63 bytes and names over 255 bytes.
Name makeName(const std::vector<std::string>& labels);
Name makeNameFromText(const std::string& dottedText);
std::string firstLabel(const Name& name);
Name nameTail(const Name& name);   // throws std::invalid_argument on the root
std::string nameToString(const Name& name);
// DNS names compare without regard to ASCII case.
bool namesEqual(const Name& a, const Name& b);

enum RecordType : uint16_t {
    kTypeA = 1,
    kTypePTR = 12,
    kTypeTXT = 16,
    kTypeAAAA = 28,
    kTypeSRV = 33,
    kTypeNSEC = 47,
    kTypeANY = 255,
};

std::string typeToString(uint16_t type);

enum class HeaderFlag { QR, AA, TC, RD, RA };

struct Question {
    Name name;
    uint16_t type = kTypeANY;
    uint16_t qclass = 1;
    bool unicastResponse = false;

    Question() = default;
    Question(Name n, uint16_t t, bool unicast = false)
        : name(std::move(n)), type(t), unicastResponse(unicast) {}
    std::string toString() const;
};

struct ResourceRecord {
    Name name;
    uint16_t type = kTypeANY;
    uint16_t rclass = 1;
    bool cacheFlush = false;
    uint32_t ttl = 0;
    uint16_t rdLength = 0;

    std::array<uint8_t, 4> address{};          // A
    Name ptrTarget;                            // PTR
    std::array<uint16_t, 8> address6{};        // AAAA
    uint16_t priority = 0, weight = 0, port = 0;  // SRV
    Name srvTarget;                            // SRV
    std::vector<std::string> strings;          // TXT
    Name nsecNextName;                         // NSEC
    uint8_t nsecWindow = 0;
    uint8_t nsecBitmapLength = 8;
    std::set<uint16_t> nsecTypes;
    std::vector<uint8_t> raw;

    ResourceRecord() = default;
    ResourceRecord(Name n, uint16_t t, bool flush, uint32_t timeToLive)
        : name(std::move(n)), type(t), cacheFlush(flush), ttl(timeToLive) {}

    // NSEC data; a type of 64 or more is refused.
    void setNsec(const Name& nextName, const std::vector<uint16_t>& types);
    std::string toString() const;
};

using BinaryMessage = std::vector<uint8_t>;

class BinaryIStream {
public:
    class MyException : public std::runtime_error {
    public:
        MyException() : std::runtime_error("Binary Input Stream empty") {}
    };

    BinaryIStream(const uint8_t* data, std::size_t size) : fData(data), fSize(size) {}
    uint8_t readByte();
    uint16_t readU16();
    uint32_t readU32();
    std::vector<uint8_t> readBytes(std::size_t n);
    std::size_t position() const { return fPos; }
    void setPosition(std::size_t pos);
    std::size_t remaining() const { return fSize - fPos; }
    std::size_t size() const { return fSize; }
    // Reads a possibly compressed name; pointer loops are refused.
    Name readName();

private:
    const uint8_t* fData;
    std::size_t fSize;
    std::size_t fPos = 0;
};

class BinaryOStream {
public:
    void writeByte(uint8_t v) { fBytes.push_back(v); }
    void writeU16(uint16_t v);
    void writeU32(uint32_t v);
    void writeBytes(const uint8_t* p, std::size_t n) { fBytes.insert(fBytes.end(), p, p + n); }
    void writeBytes(const std::string& s) { writeBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
    void writeBytes(const std::vector<uint8_t>& v) { writeBytes(v.data(), v.size()); }
    // Full name with its final zero byte, no compression.
    void writeNameFull(const Name& name);
    // Name compressed against every name and suffix written before.
    void writeNameCompressed(const Name& name);
    std::vector<uint8_t>& bytes() { return fBytes; }

private:
    std::vector<uint8_t> fBytes;
    std::map<Name, uint16_t> fDictionary;
};

struct Message {
    uint16_t id = 0;
    uint16_t flags = 0;
    uint16_t questionCount = 0;
    uint16_t answerCount = 0;
    uint16_t authorityCount = 0;
    uint16_t additionalCount = 0;
    std::vector<Question> questions;
    std::vector<ResourceRecord> answers;
    std::vector<ResourceRecord> authorities;
    std::vector<ResourceRecord> additionals;

    Message() = default;
    explicit Message(const std::vector<HeaderFlag>& headerFlags);

    bool isResponse() const { return (flags & 0x8000) != 0; }

    void addQuestions(const std::vector<Question>& q);
    void addAnswers(const std::vector<ResourceRecord>& r);
    void addAdditionals(const std::vector<ResourceRecord>& r);

    // Never throws: a malformed datagram gives the empty message.
    static Message fromBinary(const std::vector<uint8_t>& bytes);
    static Message fromBinary(const uint8_t* data, std::size_t size);
    // Throws std::out_of_range when a count exceeds its list and
    // std::length_error for a TXT string over 255 bytes.
    std::shared_ptr<const BinaryMessage> toBinary() const;
    std::string toString() const;
};

} // namespace mdns
