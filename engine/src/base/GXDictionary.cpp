#include "gx/GXDictionary.h"
#include "gx/GXArray.h"
#include "gx/GXFileUtils.h"
#include "gx/GXString.h"

#include <cstdlib>
#include <cstring>

namespace gx {

GXDictionary::~GXDictionary() { removeAllObjects(); }

GXDictionary* GXDictionary::create() {
    GXDictionary* d = new GXDictionary();
    d->autorelease();
    return d;
}

GXDictionary* GXDictionary::createWithDictionary(GXDictionary* other) {
    GXObject* c = other->copy();
    if (c) c->autorelease();
    return static_cast<GXDictionary*>(c);
}

GXDictionary* GXDictionary::createWithContentsOfFileThreadSafe(const char* path) {
    return GXFileUtils::sharedFileUtils()->createGXDictionaryWithContentsOfFile(path ? path : "");
}

GXDictionary* GXDictionary::createWithContentsOfFile(const char* path) {
    GXDictionary* d = createWithContentsOfFileThreadSafe(path);
    if (d) d->autorelease();
    return d;
}

bool GXDictionary::writeToFile(const char* path) {
    return GXFileUtils::sharedFileUtils()->writeToFile(this, path ? path : "");
}

std::string GXDictionary::textKeyBytes(const std::string& key) {
    return key.size() > GX_MAX_KEY_LEN ? key.substr(key.size() - GX_MAX_KEY_LEN) : key;
}

std::string GXDictionary::intKeyBytes(int key) {
    char bytes[sizeof(int)];
    std::memcpy(bytes, &key, sizeof(int));
    return std::string(bytes, sizeof(int));
}

GXDictElement* GXDictionary::find(const std::string& bytes) const {
    auto it = m_index.find(bytes);
    return it == m_index.end() ? nullptr : *it->second;
}

void GXDictionary::unlink(GXDictElement* element) {
    auto it = m_index.find(element->m_bytes);
    if (it == m_index.end() || *it->second != element) return;
    m_elements.erase(it->second);
    m_index.erase(it);
}

void GXDictionary::store(GXObject* object, const std::string& bytes, bool isInt, int intKey) {
    GXDictElement* existing = find(bytes);
    if (existing && existing->m_pObject == object) return;
    object->retain();
    if (existing) {
        // Keep the old object alive until the new one is stored.
        GXObject* old = existing->m_pObject;
        old->retain();
        removeObjectForElememt(existing);
        auto* e = new GXDictElement(bytes, isInt, intKey, object);
        m_elements.push_back(e);
        m_index[bytes] = std::prev(m_elements.end());
        old->release();
        return;
    }
    auto* e = new GXDictElement(bytes, isInt, intKey, object);
    m_elements.push_back(e);
    m_index[bytes] = std::prev(m_elements.end());
}

void GXDictionary::setObject(GXObject* object, const std::string& key) {
    if (!object) return;
    if (m_eDictType == kGXDictUnknown) m_eDictType = kGXDictStr;
    store(object, textKeyBytes(key), false, 0);
}

void GXDictionary::setObject(GXObject* object, int key) {
    if (!object) return;
    if (m_eDictType == kGXDictUnknown) m_eDictType = kGXDictInt;
    store(object, intKeyBytes(key), true, key);
}

GXObject* GXDictionary::objectForKey(const std::string& key) const {
    if (m_eDictType == kGXDictUnknown) return nullptr;
    GXDictElement* e = find(key);  // a key over 256 characters never matches a stored one
    return e ? e->m_pObject : nullptr;
}

GXObject* GXDictionary::objectForKey(int key) const {
    if (m_eDictType == kGXDictUnknown) return nullptr;
    GXDictElement* e = find(intKeyBytes(key));
    return e ? e->m_pObject : nullptr;
}

const GXString* GXDictionary::valueForKey(const std::string& key) {
    if (auto* s = dynamic_cast<GXString*>(objectForKey(key))) return s;
    return GXString::create("");
}

const GXString* GXDictionary::valueForKey(int key) {
    if (auto* s = dynamic_cast<GXString*>(objectForKey(key))) return s;
    return GXString::create("");
}

void GXDictionary::removeObjectForKey(const std::string& key) {
    if (m_eDictType == kGXDictUnknown) return;
    removeObjectForElememt(find(key));
}

void GXDictionary::removeObjectForKey(int key) {
    if (m_eDictType == kGXDictUnknown) return;
    removeObjectForElememt(find(intKeyBytes(key)));
}

void GXDictionary::removeObjectsForKeys(GXArray* keys) {
    if (!keys) return;
    for (GXObject* o : *keys)
        if (auto* s = dynamic_cast<GXString*>(o)) removeObjectForKey(s->getString());
}

void GXDictionary::removeObjectForElememt(GXDictElement* element) {
    if (!element) return;
    unlink(element);
    element->m_pObject->release();
    delete element;
}

void GXDictionary::removeAllObjects() {
    while (!m_elements.empty()) removeObjectForElememt(m_elements.front());
}

GXArray* GXDictionary::allKeys() {
    if (m_elements.empty()) return nullptr;
    GXArray* keys = GXArray::createWithCapacity(count());
    for (GXDictElement* e : m_elements) {
        GXObject* key;
        if (m_eDictType == kGXDictInt) key = new GXInteger(e->m_bIntKey ? e->m_iKey : 0);
        else key = new GXString(e->m_strKey);
        keys->addObject(key);
        key->release();
    }
    return keys;
}

GXArray* GXDictionary::allKeysForObject(GXObject* object) {
    if (m_elements.empty()) return nullptr;
    GXArray* keys = GXArray::create();
    for (GXDictElement* e : m_elements) {
        if (e->m_pObject != object) continue;
        GXObject* key;
        if (m_eDictType == kGXDictInt) key = new GXInteger(e->m_bIntKey ? e->m_iKey : 0);
        else key = new GXString(e->m_strKey);
        keys->addObject(key);
        key->release();
    }
    return keys;
}

const std::string& GXDictionary::keyForObject(GXObject* object) {
    m_keyScratch.clear();
    if (!object) return m_keyScratch;
    for (GXDictElement* e : m_elements) {
        if (e->m_pObject != object) continue;
        // Integer-keyed entries report their number as text.
        m_keyScratch = e->m_bIntKey ? std::to_string(e->m_iKey) : e->m_strKey;
    }
    return m_keyScratch;
}

GXObject* GXDictionary::randomObject() {
    if (m_eDictType == kGXDictUnknown || m_elements.empty()) return nullptr;
    GXObject* key = allKeys()->randomObject();
    if (m_eDictType == kGXDictInt) return objectForKey(static_cast<GXInteger*>(key)->getValue());
    return objectForKey(static_cast<GXString*>(key)->getString());
}

GXObject* GXDictionary::copyWithZone(GXZone*) {
    GXDictionary* copy = new GXDictionary();
    for (GXDictElement* e : m_elements) {
        GXObject* c = e->m_pObject->copyWithZone(nullptr);
        if (!c) continue;  // uncopyable values are left out of the copy
        if (e->m_bIntKey) copy->setObject(c, e->m_iKey);
        else copy->setObject(c, e->m_strKey);
        c->release();
    }
    return copy;
}

void GXDictionary::acceptVisitor(GXDataVisitor& visitor) { visitor.visit(this); }

// --- GXSet ---

} // namespace gx
