#pragma once
// Localised texts by key, with sub-pools and the English fallback.

#include "gx/GXObject.h"

#include <map>
#include <string>

namespace gx {

class GXArray;
class GXString;

class GXStringPool : public GXObject {
public:
    GXStringPool() = default;
    ~GXStringPool() override;

    static GXStringPool* sharedInstance();
    static void flushSharedInstance();
    static GXStringPool* englishPool();

    // False only when the file's content is wrong; a missing file loads as empty.
    bool loadFromFile(const std::string& filename);
    void setStringForKey(const std::string& key, const std::string& text);
    const std::string* findStringForKey(const std::string& key);
    std::string stdStringForKey(const std::string& key);
    std::string stdStringForKey(const std::string& key, const std::string& defaultValue);
    GXString* stringForKey(const std::string& key);

    std::string fallbackStdStringForKey(const std::string& key);
    std::string fallbackStdStringForKey(const std::string& key, const std::string& defaultValue);
    GXString* fallbackStringForKey(const std::string& key);

    const std::string& getFilename() const { return m_filename; }
    void addSubPool(GXStringPool* pool);
    void addEnglishSubPool(GXStringPool* pool);

private:
    std::string m_filename;
    std::map<std::string, std::string> m_strings;
    GXArray* m_pEnglishSubPools = nullptr;
    GXArray* m_pSubPools = nullptr;
};

// The shared pool's text, or "$" + key when it has none.
std::string localizedTextOrKey(const std::string& key);

} // namespace gx
