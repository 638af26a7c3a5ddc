/*
 * Keeps entries in a linked list, which fixes their order, and a hash map from key bytes to list
 * position, which finds them. Text and integer keys are both expressed as byte strings, so one map
 * can serve both kinds. The list and the map describe the same entries and have to change
 * together.
 */
#pragma once
// Hash table of counted objects keyed by text or by integer, in insertion order.

#include "gx/GXObject.h"

#include <list>
#include <string>
#include <unordered_map>

namespace gx {

class GXArray;
class GXString;

constexpr std::size_t GX_MAX_KEY_LEN = 256;

class GXDictElement {
public:
    // The pointer belongs to the element and dies with it; a text key holding a zero byte reads as
    // cut short there.
    const char* getStrKey() const { return m_strKey.c_str(); }
    int getIntKey() const { return m_iKey; }
    GXObject* getObject() const { return m_pObject; }

private:
    friend class GXDictionary;
    GXDictElement(const std::string& bytes, bool isInt, int intKey, GXObject* object)
        : m_bytes(bytes), m_bIntKey(isInt), m_iKey(intKey), m_pObject(object) {
        if (!isInt) m_strKey = bytes;
    }
    std::string m_bytes;   // the hashed key bytes
    std::string m_strKey;  // empty for integer keys
    // Tells the key kinds apart where m_strKey can't: an empty text key and the integer key 7 both
    // leave it empty.
    bool m_bIntKey;
    int m_iKey;
    // The constructor only stores the pointer, so the reference count must be balanced by the code
    // that creates and destroys elements.
    GXObject* m_pObject;
};

class GXDictionary : public GXObject {
public:
    enum GXDictType { kGXDictUnknown = 0, kGXDictStr, kGXDictInt };

    GXDictionary() = default;
    ~GXDictionary() override;

    static GXDictionary* create();
    static GXDictionary* createWithDictionary(GXDictionary* other);
    static GXDictionary* createWithContentsOfFile(const char* path);
    static GXDictionary* createWithContentsOfFileThreadSafe(const char* path);
    bool writeToFile(const char* path);

    unsigned int count() const { return static_cast<unsigned int>(m_elements.size()); }
    GXArray* allKeys();
    GXArray* allKeysForObject(GXObject* object);
    const std::string& keyForObject(GXObject* object);

    GXObject* objectForKey(const std::string& key) const;
    GXObject* objectForKey(int key) const;
    const GXString* valueForKey(const std::string& key);
    const GXString* valueForKey(int key);

    void setObject(GXObject* object, const std::string& key);
    void setObject(GXObject* object, int key);
    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int key);
    void removeObjectsForKeys(GXArray* keys);
    void removeObjectForElememt(GXDictElement* element);
    void removeAllObjects();
    GXObject* randomObject();

    GXDictType getType() const { return m_eDictType; }
    // Removing an entry while walking this list invalidates the iterator standing on it, so step
    // past it first.
    const std::list<GXDictElement*>& elements() const { return m_elements; }

    GXObject* copyWithZone(GXZone* zone) override;
    void acceptVisitor(GXDataVisitor& visitor) override;

private:
    static std::string textKeyBytes(const std::string& key);
    static std::string intKeyBytes(int key);
    GXDictElement* find(const std::string& bytes) const;
    void store(GXObject* object, const std::string& bytes, bool isInt, int intKey);
    void unlink(GXDictElement* element);

    std::list<GXDictElement*> m_elements;
    // List iterators survive insertion and removal of other entries, so stored positions stay
    // good; erasing a list node without its map entry would leave a dangling one.
    std::unordered_map<std::string, std::list<GXDictElement*>::iterator> m_index;
    GXDictType m_eDictType = kGXDictUnknown;
    std::string m_keyScratch;
};

} // namespace gx
