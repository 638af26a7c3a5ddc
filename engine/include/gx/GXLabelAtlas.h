/*
 * Joins an atlas node, the base that deals in quads, to the label interface, so code holding a
 * GXLabelProtocol can set and read the text without knowing how it is drawn.
 */
#pragma once
// A one-line text drawn from a character map: one cell, and one quad, per byte.

#include "gx/GXAtlasNode.h"
#include "gx/GXLabelTTF.h"

#include <string>

namespace gx {

class GXLabelAtlas : public GXAtlasNode, public GXLabelProtocol {
public:
    GXLabelAtlas() = default;
    ~GXLabelAtlas() override;

    static GXLabelAtlas* create(const char* text, const char* charMapFile, unsigned int itemWidth,
                                unsigned int itemHeight, unsigned int startCharMap);
    static GXLabelAtlas* create(const char* text, const char* fntFile);
    bool initWithString(const char* text, const char* charMapFile, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);
    bool initWithString(const char* text, GXTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);
    bool initWithString(const char* text, const char* fntFile);

    void updateAtlasValues() override;
    void setString(const char* label) override;
    // Points into m_sString, so the pointer goes stale once that string changes or the label is
    // destroyed; copy the text to keep it longer.
    const char* getString() override { return m_sString.c_str(); }
    std::string getType() const override { return "GXLabelAtlas"; }

protected:
    std::string m_sString;
    unsigned int m_uMapStartChar = 0;
};

} // namespace gx
