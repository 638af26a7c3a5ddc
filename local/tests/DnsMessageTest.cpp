/*
 * Checks how DNS names and messages are built, printed, written to bytes and read back. The
 * helpers at the top assemble datagrams by hand (header, then name, then record head, then data),
 * so the reader can be tested on bytes the writer would not produce. Other tests go the opposite
 * way, filling a Message, calling toBinary and comparing sizes, offsets or bytes. Malformed input
 * is expected to come back from Message::fromBinary as an empty message plus a log line, while the
 * name builders and the writer throw.
 */
#include "vrnlocal/mdns/DnsMessage.h"
#include "vrnlocal/mdns/MdnsManager.h"

#include <testsupport/LogCapture.h>

#include <gtest/gtest.h>

using namespace mdns;

namespace {

MdnsPublishInfo samplePublication()
{
    MdnsPublishInfo p;
    p.name = "0123456789abc";
    p.port = 40123;
    p.displayName = "Alice";
    p.txt = {{"uuid", "u-1"}, {"version", "3.0.6"}, {"gameStatus", "1"}};
    return p;
}

// Builds the 12-byte DNS header in network byte order, with the id left at zero. Flags 0x8400
// become the bytes 0x84, 0x00. Names written straight after it therefore start at offset 12, which
// the pointer bytes in the tests below rely on.
std::vector<uint8_t> header(uint16_t flags, uint16_t qd, uint16_t an, uint16_t ns = 0, uint16_t ar = 0)
{
    return {0,
            0,
            uint8_t(flags >> 8),
            uint8_t(flags),
            uint8_t(qd >> 8),
            uint8_t(qd),
            uint8_t(an >> 8),
            uint8_t(an),
            uint8_t(ns >> 8),
            uint8_t(ns),
            uint8_t(ar >> 8),
            uint8_t(ar)};
}

// Taking ints lets character literals and values above 127, such as 0xC0, share one list without
// narrowing errors; each is cut to its low 8 bits.
void append(std::vector<uint8_t>& v, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        v.push_back(static_cast<uint8_t>(b));
}

// A Name holds length-prefixed labels without the closing zero, so the terminator has to be added
// here and counted as one extra byte in any rdLength.
void appendName(std::vector<uint8_t>& v, const Name& n)
{
    v.insert(v.end(), n.begin(), n.end());
    v.push_back(0);
}

// Record header after the name: type, class IN, ttl 120, rdLength.
void appendRecordHead(std::vector<uint8_t>& v, uint16_t type, uint16_t rdLength)
{
    // The caller must append exactly rdLength bytes of data next, unless the test wants a
    // mismatch.
    append(v, {type >> 8, type & 0xFF, 0, 1, 0, 0, 0, 120, rdLength >> 8, rdLength & 0xFF});
}

} // namespace

TEST(DnsNames, BuildPrintAndCompare)
{
    const Name service = makeServiceType("kv2vornhale");
    // The explicit length is 24: 1 + 12 for the first label, 1 + 4 for the second and 1 + 5 for
    // the third, with no final zero counted.
    EXPECT_EQ(service, std::string("\x0c_kv2vornhale\x04_tcp\x05local", 24));
    EXPECT_EQ(nameToString(service), "_kv2vornhale._tcp.local.");
    EXPECT_EQ(makeNameFromText("abc.local"), makeName({"abc", "local"}));
    EXPECT_EQ(firstLabel(service), "_kv2vornhale");
    EXPECT_EQ(nameTail(makeName({"a", "local"})), makeName({"local"}));
    // The root name has no first label to remove, so this throws instead of returning another
    // empty name.
    EXPECT_THROW(nameTail(Name()), std::invalid_argument);
    EXPECT_TRUE(namesEqual(makeName({"_KV2Vornhale", "_TCP", "Local"}), service));
    EXPECT_FALSE(namesEqual(makeName({"_kv2vornhalf", "_tcp", "local"}), service));
    // A label's length byte keeps its top two bits for other uses such as compression pointers,
    // which leaves 63 as the longest label.
    EXPECT_THROW(makeName({std::string(64, 'x')}), std::invalid_argument);
    // An empty label would be written as a zero length, which on the wire ends the name.
    EXPECT_THROW(makeName({""}), std::invalid_argument);
}

TEST(DnsMessage, AnnouncementRoundTrip)
{
    const auto addresses = {asio::ip::make_address_v4("192.168.1.20"), asio::ip::make_address_v4("10.0.0.2")};
    const Message sent = makeAnnouncement("kv2vornhale", samplePublication(), addresses);
    const auto bytes = sent.toBinary();
    const Message got = Message::fromBinary(*bytes);

    EXPECT_EQ(got.flags, 0x8400);
    // These stop the test on a wrong count, since the code below indexes up to element 3 of both
    // lists.
    ASSERT_EQ(got.answerCount, 4);
    ASSERT_EQ(got.additionalCount, 4);
    // The record data lives in different fields depending on the type, so the text form stands in
    // for a comparison of the data itself.
    auto same = [](const ResourceRecord& a, const ResourceRecord& b) {
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.cacheFlush, b.cacheFlush);
        EXPECT_EQ(a.ttl, b.ttl);
        EXPECT_EQ(a.toString(), b.toString());
    };
    for (int i = 0; i < 4; ++i) {
        same(sent.answers[i], got.answers[i]);
        same(sent.additionals[i], got.additionals[i]);
    }
    // The first three strings follow the order of the txt list; the fourth is made from
    // displayName.
    EXPECT_EQ(got.answers[0].strings,
              (std::vector<std::string>{"uuid=u-1", "version=3.0.6", "gameStatus=1", "_d=Alice"}));
    EXPECT_EQ(got.answers[3].port, 40123);
    EXPECT_EQ(nameToString(got.answers[3].srvTarget), "0123456789abc.local.");
    EXPECT_EQ(got.additionals[2].toString(), "(0123456789abc.local.,A,cache-flush IN,TTL(120):192.168.1.20)");

    // Data names travel in full: the PTR's data is its target with the final zero.
    const Name& target = got.answers[2].ptrTarget;
    std::vector<uint8_t> full(target.begin(), target.end());
    full.push_back(0);
    EXPECT_EQ(got.answers[2].raw, full);
    // Walk the answers on the wire: every name after the first ends in a pointer,
    // and the SRV's name (the TXT's name again) is nothing but a pointer.
    std::size_t pos = 12;
    std::vector<std::size_t> nameStarts;
    for (int i = 0; i < 4; ++i) {
        nameStarts.push_back(pos);
        // Step over plain labels, length byte plus text, until a terminating zero or a byte whose
        // top two bits are both set, which marks a pointer.
        while ((*bytes)[pos] != 0 && ((*bytes)[pos] & 0xC0) != 0xC0)
            pos += 1 + (*bytes)[pos];
        const bool pointer = ((*bytes)[pos] & 0xC0) == 0xC0;
        EXPECT_EQ(pointer, i > 0) << "answer " << i;
        // A pointer takes two bytes and ends the name without a zero; otherwise just the zero is
        // left to pass.
        pos += pointer ? 2 : 1;
        // Type (2), class (2) and ttl (4) fill the first 8 bytes after the name, so the data
        // length sits at 8 and 9 and the data starts at 10.
        const std::size_t rdLength = ((*bytes)[pos + 8] << 8) | (*bytes)[pos + 9];
        pos += 10 + rdLength;
    }
    EXPECT_EQ((*bytes)[nameStarts[3]] & 0xC0, 0xC0);
    EXPECT_EQ((*bytes)[nameStarts[2]] & 0xC0, 0xC0);
    EXPECT_LT(bytes->size(), 400u);
}

TEST(DnsMessage, DataNamesAreWrittenInFull)
{
    Message m({HeaderFlag::QR});
    ResourceRecord ptr(makeName({"a", "local"}), kTypePTR, false, 10);
    ptr.ptrTarget = makeName({"b", "local"});
    m.addAnswers({ptr});
    const auto bytes = m.toBinary();
    // header, "a.local" + 0, type..rdlength, then "b.local" + 0 in full.
    const std::vector<uint8_t> expectedData{1, 'b', 5, 'l', 'o', 'c', 'a', 'l', 0};
    // The total is 40 bytes. Had the target's "local" been compressed against the record's name,
    // its 7 bytes would have shrunk to a 2-byte pointer.
    ASSERT_EQ(bytes->size(), 12u + 9u + 10u + expectedData.size());
    EXPECT_TRUE(std::equal(expectedData.begin(), expectedData.end(), bytes->end() - expectedData.size()));
}

TEST(DnsMessage, MalformedDatagramsReadAsTheEmptyMessage)
{
    testsupport::LogCapture log;
    const Name n = makeName({"x", "local"});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* logText;
    };
    std::vector<Case> cases;
    {
        auto v = header(0x8400, 0, 1);
        appendName(v, n);
        appendRecordHead(v, kTypeTXT, 0);
        cases.push_back({"empty TXT data", v, "Binary Input Stream empty"});
    }
    {
        auto v = header(0x8400, 0, 1);
        appendName(v, n);
        appendRecordHead(v, kTypeA, 3);
        append(v, {10, 0, 0});
        cases.push_back({"short A data", v, "Binary Input Stream empty"});
    }
    {
        auto v = header(0x8400, 0, 1);
        appendName(v, n);
        // The data is the next name with its zero, then a window number, a bitmap length and the 9
        // bitmap bytes: 8 + 1 + 2 + 9 = 20. The lengths agree, so the bitmap's size is what gets
        // refused.
        appendRecordHead(v, kTypeNSEC, uint16_t(n.size() + 1 + 2 + 9));
        appendName(v, n);
        append(v, {0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        cases.push_back({"NSEC bitmap of 9 bytes", v, "NSEC bitmap longer than 8 bytes"});
    }
    {
        auto v = header(0x8400, 0, 1);
        appendName(v, n);
        appendRecordHead(v, kTypeTXT, 4);
        // The string claims 10 bytes but 3 remain in the record.
        append(v, {10, 'a', 'b', 'c'});
        cases.push_back({"TXT string running past its data", v, "Binary Input Stream empty"});
    }
    {
        auto v = header(0, 1, 0);
        append(v, {0xC0, 12, 0, 12, 0, 1}); // pointer to itself
        cases.push_back({"self-pointing name", v, "DNS compression pointer"});
    }
    {
        auto v = header(0, 1, 0);
        append(v, {1, 'a', 0xC0, 12, 0, 12, 0, 1}); // label, then back to its own start
        cases.push_back({"pointer loop through a label", v, "DNS compression pointer"});
    }
    {
        auto v = header(0, 2, 0);
        // A question with a pointer for its name takes 2 + 2 + 2 = 6 bytes, so the second one
        // starts at 12 + 6 = 18.
        append(v, {0xC0, 18, 0, 12, 0, 1}); // forward pointer to the next question
        append(v, {0xC0, 12, 0, 12, 0, 1}); // which points back: a cycle
        cases.push_back({"two pointers forming a cycle", v, "DNS compression pointer"});
    }
    {
        auto v = header(0x8400, 0, 60000);
        cases.push_back({"counts far beyond the datagram", v, "Binary Input Stream empty"});
    }
    {
        auto v = header(0, 1, 0);
        // Five labels of 1 + 63 bytes make 320, past the limit although each label is legal by
        // itself.
        for (int i = 0; i < 5; ++i) {
            v.push_back(63);
            v.insert(v.end(), 63, 'a');
        }
        append(v, {0, 0, 12, 0, 1});
        cases.push_back({"name over 255 bytes", v, "DNS name longer"});
    }
    for (const auto& c : cases) {
        const Message m = Message::fromBinary(c.bytes);
        // Flags are checked too, because several cases carry 0x8400 in a well-formed header: a
        // failure later in the datagram must discard what was already read.
        EXPECT_EQ(m.flags, 0) << c.what;
        EXPECT_EQ(m.questionCount + m.answerCount + m.authorityCount + m.additionalCount, 0) << c.what;
        EXPECT_TRUE(m.questions.empty() && m.answers.empty()) << c.what;
        EXPECT_GE(log.count(c.logText, "Mdns"), 1) << c.what;
    }
    for (const auto& l : log.lines()) {
        if (l.channel == "Mdns") {
            EXPECT_EQ(l.severity, boost::log::trivial::error);
        }
    }
}

TEST(DnsMessage, NsecBitmapOfEightBytesIsRead)
{
    const Name n = makeName({"x", "local"});
    auto v = header(0x8400, 0, 1);
    appendName(v, n);
    appendRecordHead(v, kTypeNSEC, uint16_t(n.size() + 1 + 2 + 8));
    appendName(v, n);
    // Window 0, 8 bytes, then the bitmap, counted from the top bit of each byte: type = byte index
    // * 8 + bit. 0x40 in byte 0 gives 1, 0x80 in byte 4 gives 32 and 0x01 in byte 7 gives 63, the
    // highest type that 8 bytes can hold.
    append(v, {0, 8, 0x40, 0, 0, 0, 0x80, 0, 0, 1}); // A (1), SRV (33) and 63
    const Message m = Message::fromBinary(v);
    ASSERT_EQ(m.answerCount, 1);
    EXPECT_EQ(m.answers[0].nsecTypes, (std::set<uint16_t>{1, 32, 63}));
}

TEST(DnsMessage, UnreadDataAndExactDatagrams)
{
    testing::internal::CaptureStdout();
    const Message empty = Message::fromBinary(header(0, 0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(empty.questions.empty());

    // Leftover bytes after the counted records are reported on stdout, yet the message is kept,
    // unlike the malformed cases above. Fetching the captured text ends the capture, so it is
    // started again for this second read.
    auto v = header(0x8000, 0, 0);
    append(v, {1, 2, 3});
    testing::internal::CaptureStdout();
    const Message withTail = Message::fromBinary(v);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Unread data\n");
    EXPECT_EQ(withTail.flags, 0x8000);
}

TEST(DnsMessage, ReservedLengthByteIsSkipped)
{
    auto v = header(0, 1, 0);
    // 0x40 has top bits 01, neither a plain label length nor a pointer. The reader passes over
    // that one byte and takes the 3 after it as the next label's length.
    append(v, {0x40, 3, 'a', 'b', 'c', 0, 0, 12, 0, 1});
    const Message m = Message::fromBinary(v);
    ASSERT_EQ(m.questionCount, 1);
    EXPECT_EQ(m.questions[0].name, makeName({"abc"}));
}

TEST(DnsMessage, PointerTargetsReadInFull)
{
    const Name service = makeServiceType("kv2vornhale");
    auto v = header(0x8400, 1, 1);
    appendName(v, service); // question name at offset 12
    append(v, {0, 12, 0, 1});
    append(v, {0xC0, 12}); // answer name: pointer to the question
    // The data length counts the bytes as sent, 1 + 5 + 2 = 8, not the longer name they expand to.
    appendRecordHead(v, kTypePTR, 8);
    append(v, {5, 'h', 'e', 'l', 'l', 'o', 0xC0, 12});
    const Message m = Message::fromBinary(v);
    ASSERT_EQ(m.answerCount, 1);
    EXPECT_EQ(nameToString(m.answers[0].ptrTarget), "hello._kv2vornhale._tcp.local.");
    EXPECT_EQ(m.answers[0].name, service);
}

TEST(DnsMessage, TextForm)
{
    Message m({HeaderFlag::QR, HeaderFlag::AA, HeaderFlag::RD});
    m.addQuestions({Question(makeServiceType("kv2vornhale"), kTypePTR, true)});
    // Type 5 and class 3 get no name in the text and fall back to their numbers; the data is shown
    // just as its length, which is set by hand here.
    ResourceRecord odd(makeName({"a"}), 5, false, 7);
    odd.rclass = 3;
    odd.rdLength = 2;
    m.addAnswers({odd});
    EXPECT_EQ(m.toString(), "(id:0,flags:8400) QR AA \n"
                            "Question(_kv2vornhale._tcp.local.,PTR,Unicast Response IN)\n"
                            "Answer(a.,TYPE5,Class(3),TTL(7):RData[2])\n"
                            "]");
    ResourceRecord nsec(makeName({"h", "local"}), kTypeNSEC, true, 120);
    nsec.setNsec(makeName({"h", "local"}), {kTypeA});
    // The text after the next name gives window 0 and a bitmap length of 1, since type 1 fits in
    // the first byte.
    EXPECT_EQ(nsec.toString(), "(h.local.,NSEC,cache-flush IN,TTL(120):h.local. #0 1[A,])");
    // Type 64 would need a ninth bitmap byte, so the setter refuses what the reader would also
    // reject.
    EXPECT_THROW(nsec.setNsec(Name(), {64}), std::out_of_range);
}

TEST(DnsMessage, WritingRefusesWhatCannotBeFramed)
{
    Message m({HeaderFlag::QR});
    ResourceRecord txt(makeName({"a"}), kTypeTXT, true, 10);
    // A TXT string is preceded by a single length byte, so 255 is the longest that can be written.
    txt.strings = {std::string(255, 'x')};
    m.addAnswers({txt});
    EXPECT_NO_THROW(m.toBinary());
    m.answers[0].strings = {std::string(256, 'x')};
    EXPECT_THROW(m.toBinary(), std::length_error);
    // The count is a separate field from the list, and here it claims one answer more than exists.
    // The 256-byte string is still in place, so getting out_of_range rather than length_error
    // shows that the mismatch is noticed before that string is written.
    m.answerCount = 2;
    EXPECT_THROW(m.toBinary(), std::out_of_range);
}

TEST(DnsMessage, NamesWithoutCommonSuffixPointAtTheRoot)
{
    Message m(std::vector<HeaderFlag>{});
    m.addQuestions({Question(Name(), kTypeANY), Question(makeName({"a"}), kTypeANY)});
    const auto bytes = m.toBinary();
    // Root at offset 12; "a" then a pointer back to that zero byte.
    const std::vector<uint8_t> expected{0, 0, 255, 0, 1, 1, 'a', 0xC0, 12, 0, 255, 0, 1};
    // Skips the 12-byte header. The root question fills offsets 12 to 16, and "a" follows at 17.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes->begin() + 12));
    const Message back = Message::fromBinary(*bytes);
    EXPECT_EQ(back.questions[1].name, makeName({"a"}));
}
