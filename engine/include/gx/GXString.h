/*
 * Wraps text and plain values as counted objects and lets a visitor tell them apart without casts.
 * An object's acceptVisitor calls the visit overload for its own type; a visitor has to supply
 * visitObject and overrides the overloads it cares about. The pretty printer is such a visitor and
 * gathers its output in a string.
 */
#pragma once
// Text and number value objects, the data visitor and the pretty printer.

#include "gx/GXObject.h"

#include <string>

namespace gx {

class GXSet;
class GXDictionary;
class GXArray;
class GXString;
class GXDouble;
class GXFloat;
class GXInteger;
class GXBool;

class GXDataVisitor {
public:
    virtual ~GXDataVisitor() = default;
    virtual void visitObject(const GXObject* p) = 0;
    virtual void visit(const GXSet* p);
    virtual void visit(const GXDictionary* p);
    virtual void visit(const GXArray* p);
    virtual void visit(const GXString* p);
    virtual void visit(const GXDouble* p);
    virtual void visit(const GXFloat* p);
    virtual void visit(const GXInteger* p);
    virtual void visit(const GXBool* p);
};

class GXPrettyPrinter : public GXDataVisitor {
public:
    explicit GXPrettyPrinter(int indentLevel = 0);
    // Visits add to the same result, so clear the printer before reusing it for unrelated objects.
    virtual void clear();
    virtual std::string getResult();

    void visitObject(const GXObject* p) override;
    void visit(const GXSet* p) override;
    void visit(const GXDictionary* p) override;
    void visit(const GXArray* p) override;
    void visit(const GXString* p) override;
    void visit(const GXDouble* p) override;
    void visit(const GXFloat* p) override;
    void visit(const GXInteger* p) override;
    void visit(const GXBool* p) override;

private:
    // The indent text follows from the level, so both change together here.
    void setIndentLevel(int indentLevel);
    int m_nIndentLevel = 0;
    std::string m_strIndentStr;
    std::string m_result;
};

class GXString : public GXObject {
public:
    GXString() = default;
    // Null becomes empty text, as building a std::string from a null pointer is undefined. Not
    // explicit, so a C string converts silently to a temporary GXString.
    GXString(const char* str) : m_sString(str ? str : "") {}
    GXString(const std::string& str) : m_sString(str) {}
    GXString(const GXString& other);
    GXString& operator=(const GXString& other);

    static GXString* create(const std::string& str);
    static GXString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static GXString* createWithData(const unsigned char* data, unsigned long length);
    static GXString* createWithContentsOfFile(const char* path);
    // The hidden this counts as the first argument, so the format is number 2 here but number 1 in
    // the static createWithFormat.
    bool initWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Points into m_sString and is valid until that text changes or the object dies. C functions
    // stop at an embedded NUL, though length() counts past it.
    const char* getCString() const { return m_sString.c_str(); }
    const std::string& getString() const { return m_sString; }
    // Counts bytes, not characters: an e with an acute accent in UTF-8 counts as 2.
    unsigned int length() const { return static_cast<unsigned int>(m_sString.size()); }
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    bool boolValue() const;
    int compare(const char* other) const;

    GXObject* copyWithZone(GXZone* zone) override;
    bool isEqual(const GXObject* other) override;
    void acceptVisitor(GXDataVisitor& visitor) override;

    std::string m_sString;
};

// Self must be the class that derives from this box, as in GXBool. That makes the cast in
// acceptVisitor valid and selects the matching visit overload; naming another class there would be
// undefined behaviour.
template <class V, class Self>
class GXValueBox : public GXObject {
public:
    explicit GXValueBox(V v) : m_value(v) {}
    static Self* create(V v) {
        Self* p = new Self(v);
        // The pool gives up the creation reference later, so a caller who keeps the object must
        // retain it.
        p->autorelease();
        return p;
    }
    V getValue() const { return m_value; }
    void acceptVisitor(GXDataVisitor& visitor) override { visitor.visit(static_cast<const Self*>(this)); }

private:
    V m_value;
};

// The inherited constructor stays explicit, so a plain value never turns into a box unnoticed.
class GXBool : public GXValueBox<bool, GXBool> { public: using GXValueBox::GXValueBox; };
class GXInteger : public GXValueBox<int, GXInteger> { public: using GXValueBox::GXValueBox; };
class GXFloat : public GXValueBox<float, GXFloat> { public: using GXValueBox::GXValueBox; };
class GXDouble : public GXValueBox<double, GXDouble> { public: using GXValueBox::GXValueBox; };

// Returns a new[] NUL-terminated UTF-8 text, or null on an invalid sequence.
char* gx_utf16_to_utf8(const unsigned short* str, long len, long* itemsRead, long* itemsWritten);

const char* gxVersion();

} // namespace gx
