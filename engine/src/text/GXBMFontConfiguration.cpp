/*
 * Parses a text bitmap font description into glyph rectangles, kerning amounts, padding, line
 * height and the path of the glyph image. The start of a line picks its parser, and most parsers
 * fetch their key=value pairs through valueOf. fontDefForChar and kerningAmount then answer from
 * the maps filled this way. FNTConfigLoadFile keeps parsed files in a shared dictionary until
 * FNTConfigRemoveCache empties it.
 */
#include "gx/GXBMFontConfiguration.h"

#include "gx/GXDictionary.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLog.h"

#include <cstdio>
#include <cstring>

namespace gx {

namespace {

GXDictionary* s_configurations = nullptr;

// The value text of key ("x=" ...) up to the next space, or null. The key
// must start the line or follow a space, so "x=" never matches "xoffset=".
bool valueOf(const std::string& line, const char* key, std::string* out) {
    std::size_t pos = 0;
    std::size_t klen = std::strlen(key);
    while ((pos = line.find(key, pos)) != std::string::npos) {
        if (pos == 0 || line[pos - 1] == ' ' || line[pos - 1] == '\t') {
            // The copied text still begins with the key, for instance x=31, which is why the
            // callers' sscanf formats repeat it. The last pair on a line may have no space after
            // it and then runs to the line's end.
            std::size_t end = line.find(' ', pos);
            *out = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            return true;
        }
        pos += klen;
    }
    return false;
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

} // namespace

GXBMFontConfiguration::~GXBMFontConfiguration() = default;

GXBMFontConfiguration* GXBMFontConfiguration::create(const char* fntFile) {
    auto* config = new GXBMFontConfiguration();
    if (config->initWithFNTfile(fntFile)) {
        config->autorelease();
        return config;
    }
    config->release();
    return nullptr;
}

// Clears both maps so that a second call does not mix two fonts. parseConfigFile fills them as it
// goes and returns the set of character ids; null means the file could not be read, and the maps
// then stay empty.
bool GXBMFontConfiguration::initWithFNTfile(const char* fntFile) {
    m_glyphs.clear();
    m_kernings.clear();
    m_pCharacterSet = parseConfigFile(fntFile);
    return m_pCharacterSet != nullptr;
}

std::string GXBMFontConfiguration::getExtraDescription() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "size = %08lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this)));
    return std::string(buf) + " | Glphys:" + std::to_string(m_glyphs.size()) +
           " Kernings:" + std::to_string(m_kernings.size()) + " | Image = " + m_sAtlasName + ">";
}

// The pointer leads into m_glyphs, so it must not be used after initWithFNTfile runs again and
// clears the map.
const _BMFontDef* GXBMFontConfiguration::fontDefForChar(unsigned int charID) const {
    auto it = m_glyphs.find(charID);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int GXBMFontConfiguration::kerningAmount(unsigned short first, unsigned short second) const {
    // first fills the upper 16 bits and second the lower: 65 and 86 give 0x00410056.
    // parseKerningEntry must build its key the same way, or no pair is found. An unlisted pair
    // means no adjustment.
    auto it = m_kernings.find((static_cast<std::uint32_t>(first) << 16) | second);
    return it == m_kernings.end() ? 0 : it->second;
}

std::unique_ptr<std::set<unsigned int>> GXBMFontConfiguration::parseConfigFile(const char* controlFile) {
    if (!controlFile) return nullptr;
    GXFileUtils* fu = GXFileUtils::sharedFileUtils();
    std::string full = fu->fullPathForFilename(controlFile);
    unsigned long size = 0;
    unsigned char* data = full.empty() ? nullptr : fu->getFileData(full.c_str(), "rb", &size);
    if (!data) return nullptr;
    // Copied by size, without counting on a terminating zero; the buffer is this function's to
    // free.
    std::string contents(reinterpret_cast<const char*>(data), size);
    delete[] data;
    auto set = std::make_unique<std::set<unsigned int>>();
    std::size_t pos = 0;
    while (pos < contents.size()) {
        std::size_t nl = contents.find('\n', pos);
        std::string line = contents.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // A last line without a newline still gets parsed, and moving to the end then stops the
        // loop.
        pos = nl == std::string::npos ? contents.size() : nl + 1;
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, full.c_str());
        } else if (startsWith(line, "chars c")) {
            // glyph count: not needed
        } else if (startsWith(line, "char")) {
            // A line starting with chars also starts with char, so the longer test has to come
            // first, or the count line would be stored as a glyph. A repeated id replaces the
            // earlier glyph.
            _BMFontDef def;
            parseCharacterDefinition(line, &def);
            m_glyphs[def.charID] = def;
            set->insert(def.charID);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return set;
}

void GXBMFontConfiguration::parseInfoArguments(const std::string& line) {
    std::string v;
    if (!valueOf(line, "padding=", &v)) return;
    // The four numbers are stored as top, right, bottom, left.
    std::sscanf(v.c_str(), "padding=%d,%d,%d,%d", &m_tPadding.top, &m_tPadding.right, &m_tPadding.bottom,
                &m_tPadding.left);
}

void GXBMFontConfiguration::parseCommonArguments(const std::string& line) {
    std::string v;
    if (valueOf(line, "lineHeight=", &v)) std::sscanf(v.c_str(), "lineHeight=%d", &m_nCommonHeight);
    // scaleW, scaleH and pages are not used: only single-page fonts are supported.
}

void GXBMFontConfiguration::parseImageFileName(const std::string& line, const char* fntFile) {
    std::size_t q1 = line.find('"');
    if (q1 == std::string::npos) return;
    std::size_t q2 = line.find('"', q1 + 1);
    if (q2 == std::string::npos) return;
    // Cut out between the quotes rather than with valueOf, so the name may contain spaces. It is
    // resolved against the path of the font file; without a quoted name m_sAtlasName stays as it
    // was.
    std::string file = line.substr(q1 + 1, q2 - q1 - 1);
    if (file.empty()) return;
    m_sAtlasName = GXFileUtils::sharedFileUtils()->fullPathFromRelativeFile(file.c_str(), fntFile);
}

void GXBMFontConfiguration::parseCharacterDefinition(const std::string& line, _BMFontDef* def) {
    std::string v;
    if (valueOf(line, "id=", &v)) std::sscanf(v.c_str(), "id=%u", &def->charID);
    float f = 0;
    // The scan result is checked because f is shared: after a failed scan it would still hold the
    // previous key's number. A missing key leaves its field at the initial value.
    if (valueOf(line, "x=", &v) && std::sscanf(v.c_str(), "x=%f", &f) == 1) def->rect.origin.x = f;
    if (valueOf(line, "y=", &v) && std::sscanf(v.c_str(), "y=%f", &f) == 1) def->rect.origin.y = f;
    if (valueOf(line, "width=", &v) && std::sscanf(v.c_str(), "width=%f", &f) == 1) def->rect.size.width = f;
    if (valueOf(line, "height=", &v) && std::sscanf(v.c_str(), "height=%f", &f) == 1) def->rect.size.height = f;
    if (valueOf(line, "xoffset=", &v)) std::sscanf(v.c_str(), "xoffset=%hd", &def->xOffset);
    if (valueOf(line, "yoffset=", &v)) std::sscanf(v.c_str(), "yoffset=%hd", &def->yOffset);
    if (valueOf(line, "xadvance=", &v)) std::sscanf(v.c_str(), "xadvance=%hd", &def->xAdvance);
}

void GXBMFontConfiguration::parseKerningEntry(const std::string& line) {
    std::string v;
    int first = 0, second = 0, amount = 0;
    if (valueOf(line, "first=", &v)) std::sscanf(v.c_str(), "first=%d", &first);
    if (valueOf(line, "second=", &v)) std::sscanf(v.c_str(), "second=%d", &second);
    if (valueOf(line, "amount=", &v)) std::sscanf(v.c_str(), "amount=%d", &amount);
    // The mask keeps an id above 65535 or below 0 from spilling into the half that belongs to
    // first: 65537 becomes 1.
    std::uint32_t key = (static_cast<std::uint32_t>(first) << 16) | (static_cast<std::uint32_t>(second) & 0xFFFF);
    m_kernings[key] = amount;
}

// Files are cached under the path exactly as passed, so two spellings of one file are parsed
// separately. A failed load is not stored and is tried again next time. The caller gets no
// reference of its own and must retain the result to keep it past FNTConfigRemoveCache.
GXBMFontConfiguration* FNTConfigLoadFile(const char* fntFile) {
    if (!fntFile) return nullptr;
    if (!s_configurations) s_configurations = new GXDictionary();
    auto* config = static_cast<GXBMFontConfiguration*>(s_configurations->objectForKey(std::string(fntFile)));
    if (config) return config;
    config = GXBMFontConfiguration::create(fntFile);
    if (config) s_configurations->setObject(config, std::string(fntFile));
    return config;
}

void FNTConfigRemoveCache() {
    if (!s_configurations) return;
    s_configurations->removeAllObjects();
    s_configurations->release();
    s_configurations = nullptr;
}

} // namespace gx
