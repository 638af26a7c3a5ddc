/*
 * Loads key and text pairs from XML string files and answers lookups, with English text as the
 * fallback. loadFromFile() runs a SAX parser whose delegator, GXStringPoolParser, writes each
 * finished string into the pool and loads every subPool element as two further pools, one by the
 * given name and one from en.lproj/. A lookup tries the pool's own strings, then its sub-pools,
 * then its English sub-pools; stdStringForKey() and stringForKey() go on to the separate
 * englishPool(). The loading chain and the shared pool are process-wide and no lock guards them,
 * so loads must not overlap on several threads.
 */
#include "gx/GXStringPool.h"
#include "gx/GXArray.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"
#include "gx/GXSAXParser.h"
#include "gx/GXString.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gx {

namespace {
const char* kChannel = "StringPool";
// Owns one reference, taken in sharedInstance() and given up in flushSharedInstance().
GXStringPool* s_sharedPool = nullptr;

// Files being loaded right now, outermost first: a sub-pool naming one of
// them would load for ever.
std::vector<std::string>& loadingChain() {
    // A function-local static is built on first use, so it is ready even for a pool loaded during
    // static initialisation.
    static std::vector<std::string> chain;
    return chain;
}

// Turns the two characters backslash and n into one line feed: the four characters a, backslash,
// n, b come out as three. Other backslashes stay, also one at the very end. Two backslashes before
// an n give one backslash and a line feed, so there is no way to escape the sequence.
std::string convertLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// SAX delegator that fills one pool. A non-empty m_key means that a string element is open, which
// is why an empty key is rejected. After the first fail() the element and text callbacks do
// nothing, but strings stored before it stay in the pool.
class GXStringPoolParser : public GXSAXDelegator {
public:
    explicit GXStringPoolParser(GXStringPool* pool) : m_pool(pool) {}
    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }

    void startElement(void*, const char* name, const char** atts) override {
        if (!m_ok) return;
        std::string n(name);
        if (!m_insideRoot) {
            if (n != "strings") return fail("xml root element is not strings");
            if (atts[0]) return fail("There should be no attributes in element <strings>");
            m_insideRoot = true;
            return;
        }
        if (n == "string") {
            if (!atts[0]) return fail("No attributes found for string");
            // Just the first attribute is looked at, so key has to come first. The array
            // alternates names and values and ends with a null.
            if (std::strcmp(atts[0], "key") != 0) return fail("attribute is not key");
            if (!atts[1] || !*atts[1]) return fail("invalid value for key");
            m_key = atts[1];
            m_text.clear();
        } else if (n == "subPool") {
            if (!atts[0]) return fail("could not read first attribute of stringPool");
            if (std::strcmp(atts[0], "name") != 0) return fail("attribute is not name");
            if (!atts[1] || !*atts[1]) return fail("name is empty");
            loadSubPool(atts[1]);
        } else {
            fail("unknown tag: " + n);
        }
    }
    void endElement(void*, const char* name) override {
        if (!m_ok) return;
        std::string n(name);
        if (n == "string") {
            // The text is complete only at the end tag, so the pair is stored here and not at the
            // start tag.
            if (!m_key.empty()) m_pool->setStringForKey(m_key, m_text);
            m_key.clear();
            m_text.clear();
        } else if (n == "strings") {
            m_insideRoot = false;
        }
    }
    void textHandler(void*, const char* text, int length) override {
        if (!m_ok || m_key.empty()) return;
        // Appends because a SAX parser may deliver the text of one element in several pieces.
        m_text.append(text, static_cast<std::size_t>(length));
    }
    void errorHandler(void*, const std::string& message) override { fail(message); }

private:
    void fail(const std::string& message) {
        m_ok = false;
        m_error = message;
    }

    // Loads the named file twice over, as the localized sub-pool and as its English counterpart,
    // and fails the whole parse if either cannot be loaded. The localized pool is attached first
    // and remains attached when the English one fails.
    void loadSubPool(const std::string& name) {
        auto* sub = new GXStringPool();
        bool loaded = sub->loadFromFile(name);
        if (!loaded) {
            sub->release();
            return fail("could not read subpool");
        }
        m_pool->addSubPool(sub);
        // Gives up the reference from new; from here the parent pool's array keeps the sub-pool
        // alive.
        sub->release();
        auto* english = new GXStringPool();
        loaded = english->loadFromFile("en.lproj/" + name);
        if (loaded) m_pool->addEnglishSubPool(english);
        english->release();
        if (!loaded) fail("could not read subpool");
    }

    GXStringPool* m_pool;
    bool m_insideRoot = false;
    std::string m_key;
    std::string m_text;
    bool m_ok = true;
    std::string m_error;
};
} // namespace

GXStringPool::~GXStringPool() {
    if (m_pEnglishSubPools) m_pEnglishSubPools->release();
    if (m_pSubPools) m_pSubPools->release();
}

GXStringPool* GXStringPool::sharedInstance() {
    if (!s_sharedPool) {
        // Set before loading, so a sharedInstance() call made during the load gets this pool and
        // does not start a second one. The load result is not kept: after a failure the pool
        // stays, with whatever was read, until it is flushed.
        s_sharedPool = new GXStringPool();
        s_sharedPool->loadFromFile("localizedStrings.xml");
    }
    return s_sharedPool;
}

void GXStringPool::flushSharedInstance() {
    if (s_sharedPool) s_sharedPool->release();
    s_sharedPool = nullptr;
}

// Built once on first use and kept for the life of the process; flushSharedInstance() does not
// touch it.
GXStringPool* GXStringPool::englishPool() {
    static GXStringPool* pool = [] {
        auto* p = new GXStringPool();
        p->loadFromFile("en.lproj/localizedStrings.xml");
        return p;
    }();
    return pool;
}

void GXStringPool::addSubPool(GXStringPool* pool) {
    if (!m_pSubPools) m_pSubPools = new GXArray();
    m_pSubPools->addObject(pool);
}

void GXStringPool::addEnglishSubPool(GXStringPool* pool) {
    if (!m_pEnglishSubPools) m_pEnglishSubPools = new GXArray();
    m_pEnglishSubPools->addObject(pool);
}

// Returns false for a file that is already on the loading chain and for one the delegator
// rejected. Sub-pools re-enter this method from inside parse(), so the chain holds the ancestors
// of the current file. If a.xml names b.xml and b.xml names a.xml, the second a.xml is refused and
// the failure passes up through both files.
bool GXStringPool::loadFromFile(const std::string& filename) {
    m_filename = filename;
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(filename.c_str());
    std::vector<std::string>& chain = loadingChain();
    if (std::find(chain.begin(), chain.end(), full) != chain.end()) {
        log(LogSeverity::error, kChannel,
            "GXStringPool::loadFromFile - refused " + filename + ": it is already being loaded (sub-pool loop)");
        return false;
    }
    chain.push_back(full);
    GXStringPoolParser delegator(this);
    GXSAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&delegator);
    parser.parse(full.c_str());
    // Must match the push above, or a later load of the same file would be refused as a loop.
    // After it, a sibling may load the same file again.
    chain.pop_back();
    return delegator.ok();
}

void GXStringPool::setStringForKey(const std::string& key, const std::string& text) {
    // A key that occurs twice keeps the later text.
    m_strings[key] = convertLineBreaks(text);
}

// Depth-first search in which the first hit wins, so a pool's own strings hide those of its
// sub-pools. The result points into m_strings of the pool that had the key: copy the text before
// that pool is changed or released. A hit in an English sub-pool is logged, as it marks a missing
// translation.
const std::string* GXStringPool::findStringForKey(const std::string& key) {
    auto it = m_strings.find(key);
    if (it != m_strings.end()) return &it->second;
    if (m_pSubPools)
        for (GXObject* o : *m_pSubPools)
            if (const std::string* s = static_cast<GXStringPool*>(o)->findStringForKey(key)) return s;
    if (m_pEnglishSubPools)
        for (GXObject* o : *m_pEnglishSubPools)
            if (const std::string* s = static_cast<GXStringPool*>(o)->findStringForKey(key)) {
                log(LogSeverity::error, kChannel, "English fallback find for key: key|" + key + "\n");
                return s;
            }
    return nullptr;
}

std::string GXStringPool::stdStringForKey(const std::string& key) {
    if (const std::string* s = findStringForKey(key)) return *s;
    return englishPool()->fallbackStdStringForKey(key);
}

std::string GXStringPool::stdStringForKey(const std::string& key, const std::string& defaultValue) {
    if (const std::string* s = findStringForKey(key)) return *s;
    return englishPool()->fallbackStdStringForKey(key, defaultValue);
}

// Unlike stdStringForKey(), which gives empty text for an unknown key, this gives null, so callers
// have to check.
GXString* GXStringPool::stringForKey(const std::string& key) {
    if (const std::string* s = findStringForKey(key)) return GXString::create(*s);
    return englishPool()->fallbackStringForKey(key);
}

std::string GXStringPool::fallbackStdStringForKey(const std::string& key) {
    return fallbackStdStringForKey(key, std::string());
}

// Called on englishPool() as the last stage of a lookup. Both outcomes are logged, and a miss ends
// here with the default.
std::string GXStringPool::fallbackStdStringForKey(const std::string& key, const std::string& defaultValue) {
    if (const std::string* s = findStringForKey(key)) {
        log(LogSeverity::error, kChannel, "English fallback find for key: key|" + key + "\n");
        return *s;
    }
    log(LogSeverity::error, kChannel, "English fallback NOT find for key: key|" + key + "\n");
    return defaultValue;
}

GXString* GXStringPool::fallbackStringForKey(const std::string& key) {
    if (const std::string* s = findStringForKey(key)) {
        log(LogSeverity::error, kChannel, "English fallback find for key: key|" + key + "\n");
        return GXString::create(*s);
    }
    log(LogSeverity::error, kChannel, "English fallback NOT find for key: key|" + key + "\n");
    return nullptr;
}

// Makes a missing text visible on screen: an unknown key title gives $title. The search stops at
// the shared pool and its sub-pools, without going on to englishPool().
std::string localizedTextOrKey(const std::string& key) {
    if (const std::string* s = GXStringPool::sharedInstance()->findStringForKey(key)) return *s;
    return "$" + key;
}

} // namespace gx
