/*
 * Implements the string object with its factories, number conversions and comparisons, together
 * with visitors that print object trees and a converter from UTF-16 to UTF-8. The static factories
 * return autoreleased objects, while the copy method returns one that the caller owns. Printing
 * uses double dispatch: acceptVisitor picks the visit overload for the object's type, and
 * containers print their children through a nested printer with a deeper indent.
 */
#include "gx/GXString.h"
#include "gx/GXArray.h"
#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXSet.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace gx {

namespace {
constexpr std::size_t kMaxStringLen = 100 * 1024;

// Cuts at the first zero character, so a string holding "ab", a zero and "cd" is copied as "ab".
std::string upToNul(const std::string& s) { return std::string(s.c_str()); }
} // namespace

GXString::GXString(const GXString& other) : GXObject(), m_sString(upToNul(other.m_sString)) {}

GXString& GXString::operator=(const GXString& other) {
    m_sString = other.m_sString;
    return *this;
}

GXString* GXString::create(const std::string& str) {
    GXString* s = new GXString(str);
    s->autorelease();
    return s;
}

// Output is cut to kMaxStringLen - 1, that is 102399 characters. The buffer is on the heap because
// 100 KB is a lot for a stack frame. If it can't be allocated, out stays empty and false is
// returned. The arguments must not point into out, which is cleared before they are read.
static bool formatInto(std::string& out, const char* format, va_list args) {
    out.clear();
    std::unique_ptr<char[]> buf(new (std::nothrow) char[kMaxStringLen]);
    if (!buf) return false;
    std::vsnprintf(buf.get(), kMaxStringLen, format, args);
    out = buf.get();
    return true;
}

GXString* GXString::createWithFormat(const char* format, ...) {
    GXString* s = create("");
    va_list args;
    va_start(args, format);
    formatInto(s->m_sString, format, args);
    va_end(args);
    return s;
}

bool GXString::initWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = formatInto(m_sString, format, args);
    va_end(args);
    return ok;
}

// Stops at length or at the first zero byte, whichever comes first, so the data needs no
// terminator.
GXString* GXString::createWithData(const unsigned char* data, unsigned long length) {
    if (!data) return nullptr;
    std::size_t n = 0;
    while (n < length && data[n] != 0) ++n;
    return create(std::string(reinterpret_cast<const char*>(data), n));
}

GXString* GXString::createWithContentsOfFile(const char* path) {
    unsigned long size = 0;
    unsigned char* data = GXFileUtils::sharedFileUtils()->getFileData(path, "rb", &size);
    if (!data) return nullptr;
    GXString* s = createWithData(data, size);
    // The string holds its own copy of the bytes, so the file buffer can go.
    delete[] data;
    return s;
}

// Parsing stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
int GXString::intValue() const { return m_sString.empty() ? 0 : std::atoi(m_sString.c_str()); }
unsigned int GXString::uintValue() const {
    return m_sString.empty() ? 0 : static_cast<unsigned int>(std::atoi(m_sString.c_str()));
}
float GXString::floatValue() const { return m_sString.empty() ? 0.f : static_cast<float>(std::atof(m_sString.c_str())); }
double GXString::doubleValue() const { return m_sString.empty() ? 0.0 : std::atof(m_sString.c_str()); }

// Any text other than empty, "0" or "false" is true, including "no" and "False", since the
// comparison is case-sensitive.
bool GXString::boolValue() const {
    if (m_sString.empty()) return false;
    return !(std::strcmp(m_sString.c_str(), "0") == 0 || std::strcmp(m_sString.c_str(), "false") == 0);
}

int GXString::compare(const char* other) const {
    // Null compares like an empty string, and the result is reduced to -1, 0 or 1 because strcmp
    // promises only the sign.
    int r = std::strcmp(m_sString.c_str(), other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

GXObject* GXString::copyWithZone(GXZone*) { return new GXString(upToNul(m_sString)); }

bool GXString::isEqual(const GXObject* other) {
    // The cast gives null for a null pointer or another type, and both then compare as unequal.
    auto* s = dynamic_cast<const GXString*>(other);
    return s && s->m_sString == m_sString;
}

void GXString::acceptVisitor(GXDataVisitor& visitor) { visitor.visit(this); }

// --- visitor ---

void GXDataVisitor::visit(const GXSet* p) { visitObject(p); }
// A type whose overload a visitor does not override ends up in visitObject, so a visitor needs to
// handle only the types it cares about.
void GXDataVisitor::visit(const GXDictionary* p) { visitObject(p); }
void GXDataVisitor::visit(const GXArray* p) { visitObject(p); }
void GXDataVisitor::visit(const GXString* p) { visitObject(p); }
void GXDataVisitor::visit(const GXDouble* p) { visitObject(p); }
void GXDataVisitor::visit(const GXFloat* p) { visitObject(p); }
void GXDataVisitor::visit(const GXInteger* p) { visitObject(p); }
void GXDataVisitor::visit(const GXBool* p) { visitObject(p); }

GXPrettyPrinter::GXPrettyPrinter(int indentLevel) { setIndentLevel(indentLevel); }

// Keeps the number and the tab string in step; a negative level gives no tabs.
void GXPrettyPrinter::setIndentLevel(int indentLevel) {
    m_nIndentLevel = indentLevel;
    m_strIndentStr.assign(indentLevel > 0 ? indentLevel : 0, '\t');
}

void GXPrettyPrinter::clear() { m_result.clear(); }
std::string GXPrettyPrinter::getResult() { return m_result; }

// Fallback for types without a printer of their own: it prints the address.
void GXPrettyPrinter::visitObject(const GXObject* p) {
    char buf[50];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(p));
    m_result += buf;
}

void GXPrettyPrinter::visit(const GXBool* p) { m_result += p->getValue() ? "true" : "false"; }
void GXPrettyPrinter::visit(const GXInteger* p) { m_result += format("%d", p->getValue()); }
void GXPrettyPrinter::visit(const GXFloat* p) { m_result += format("%f", p->getValue()); }
void GXPrettyPrinter::visit(const GXDouble* p) { m_result += format("%lf", p->getValue()); }
void GXPrettyPrinter::visit(const GXString* p) { m_result += p->getCString(); }

// Two strings "a" and "b" at level 0 print as the opening tag, then "00: a" and "01: b" each
// behind one tab, then the closing tag. The level is raised only for the children and restored
// before the closing tag.
void GXPrettyPrinter::visit(const GXArray* p) {
    m_result += "\n" + m_strIndentStr + "<array>\n";
    setIndentLevel(m_nIndentLevel + 1);
    for (unsigned int i = 0; i < p->count(); ++i) {
        if (i > 0) m_result += "\n";
        m_result += format("%s%02u: ", m_strIndentStr.c_str(), i);
        // The child gets a fresh printer at the raised level, so a nested container indents itself
        // and its text is appended as a whole.
        GXPrettyPrinter v(m_nIndentLevel);
        p->objectAtIndex(i)->acceptVisitor(v);
        m_result += v.getResult();
    }
    setIndentLevel(m_nIndentLevel - 1);
    m_result += "\n" + m_strIndentStr + "</array>";
}

void GXPrettyPrinter::visit(const GXDictionary* p) {
    m_result += "\n" + m_strIndentStr + "<dict>\n";
    setIndentLevel(m_nIndentLevel + 1);
    bool first = true;
    for (GXDictElement* e : p->elements()) {
        if (!first) m_result += "\n";
        first = false;
        m_result += m_strIndentStr + e->getStrKey() + ": ";
        GXPrettyPrinter v(m_nIndentLevel);
        e->getObject()->acceptVisitor(v);
        m_result += v.getResult();
    }
    setIndentLevel(m_nIndentLevel - 1);
    m_result += "\n" + m_strIndentStr + "</dict>";
}

void GXPrettyPrinter::visit(const GXSet* p) {
    m_result += "\n" + m_strIndentStr + "<set>\n";
    setIndentLevel(m_nIndentLevel + 1);
    bool first = true;
    for (GXObject* o : *p) {
        if (!first) m_result += "\n";
        first = false;
        m_result += m_strIndentStr;
        // GXSet accepts null as a member, so it must be caught before the call through the
        // pointer.
        if (!o) {
            m_result += "(null)";
            continue;
        }
        GXPrettyPrinter v(m_nIndentLevel);
        o->acceptVisitor(v);
        m_result += v.getResult();
    }
    setIndentLevel(m_nIndentLevel - 1);
    m_result += "\n" + m_strIndentStr + "</set>\n";
}

// --- UTF-16 to UTF-8 ---

char* gx_utf16_to_utf8(const unsigned short* str, long len, long* itemsRead, long* itemsWritten) {
    if (!str) return nullptr;
    std::vector<unsigned int> cps;
    unsigned int high = 0;
    long i = 0;
    std::size_t outLen = 0;
    for (; (len < 0 || i < len) && str[i] != 0; ++i) {
        unsigned int u = str[i];
        unsigned int cp;
        if (high) {
            if (u < 0xDC00 || u > 0xDFFF) {
                // On bad input itemsRead gets the index of the unit where decoding stopped, and
                // itemsWritten is not touched.
                if (itemsRead) *itemsRead = i;
                return nullptr;
            }
            // Each half carries ten bits above 0x10000: 0xD83D and 0xDE00 give 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            cp = 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00);
            high = 0;
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            high = u;
            continue;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            if (itemsRead) *itemsRead = i;
            return nullptr;
        } else {
            cp = u;
        }
        cps.push_back(cp);
        outLen += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    }
    long read = i;
    if (high) {
        // Input that ends in the middle of a pair succeeds only if the caller asked for itemsRead,
        // which then lets it resume at the dropped unit.
        if (!itemsRead) return nullptr;
        --read;  // the unpaired high surrogate is dropped
    }
    char* out = new char[outLen + 1];
    std::size_t o = 0;
    for (unsigned int cp : cps) {
        if (cp < 0x80) {
            out[o++] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            out[o++] = static_cast<char>(0xC0 | (cp >> 6));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // The lead byte marks the length and each following byte carries six bits: 0x20AC
            // becomes E2 82 AC.
            out[o++] = static_cast<char>(0xE0 | (cp >> 12));
            out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out[o++] = static_cast<char>(0xF0 | (cp >> 18));
            out[o++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out[o] = 0;
    if (itemsWritten) *itemsWritten = static_cast<long>(o);
    if (itemsRead) *itemsRead = read;
    return out;
}

const char* gxVersion() { return "2.1.5"; }

} // namespace gx
