#pragma once
// Bitmap-font descriptors (the text form of the BMFont format) and the
// process-wide cache of their configurations.

#include "gx/GXGeometry.h"
#include "gx/GXObject.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace gx {

struct _BMFontDef {
    unsigned int charID = 0;
    GXRect rect; // in texture pixels
    short xOffset = 0;
    short yOffset = 0;
    short xAdvance = 0;
};

struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class GXBMFontConfiguration : public GXObject {
public:
    GXBMFontConfiguration() = default;
    ~GXBMFontConfiguration() override;

    // Autoreleased; null when the descriptor cannot be read.
    static GXBMFontConfiguration* create(const char* fntFile);
    bool initWithFNTfile(const char* fntFile);

    virtual std::string getType() const { return "GXBMFontConfiguration"; }
    virtual std::string getExtraDescription() const;

    const std::string& getAtlasName() const { return m_sAtlasName; }
    void setAtlasName(const std::string& name) { m_sAtlasName = name; }
    int getCommonHeight() const { return m_nCommonHeight; }
    const _BMFontPadding& getPadding() const { return m_tPadding; }
    // Null when the character has no glyph.
    const _BMFontDef* fontDefForChar(unsigned int charID) const;
    // 0 when the pair has no kerning.
    int kerningAmount(unsigned short first, unsigned short second) const;
    const std::set<unsigned int>* getCharacterSet() const { return m_pCharacterSet.get(); }
    std::size_t glyphCount() const { return m_glyphs.size(); }
    std::size_t kerningCount() const { return m_kernings.size(); }

private:
    std::unique_ptr<std::set<unsigned int>> parseConfigFile(const char* controlFile);
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const char* fntFile);
    void parseCharacterDefinition(const std::string& line, _BMFontDef* def);
    void parseKerningEntry(const std::string& line);

    std::unordered_map<unsigned int, _BMFontDef> m_glyphs;
    int m_nCommonHeight = 0;
    _BMFontPadding m_tPadding;
    std::string m_sAtlasName;
    std::unordered_map<std::uint32_t, int> m_kernings;
    std::unique_ptr<std::set<unsigned int>> m_pCharacterSet;
};

// The shared configuration of a descriptor name (exactly as passed); null when unreadable.
GXBMFontConfiguration* FNTConfigLoadFile(const char* fntFile);
void FNTConfigRemoveCache();

} // namespace gx
