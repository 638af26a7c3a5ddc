/*
 * Keeps a text in two forms, UTF-8 for callers and 16-bit units for layout, and rebuilds sprites
 * from the second. The public setString overloads take UTF-8, while a protected one takes the
 * 16-bit units; the layout steps for creating, wrapping and aligning are protected too, so outside
 * code reaches them only through the public calls. Colour and opacity are each held twice, as the
 * label's own value and as the displayed one, because a parent's value arrives separately through
 * the updateDisplayed calls.
 */
#pragma once
// Text in a bitmap font: one glyph sprite per character in a sprite batch,
// laid out with the font's offsets, advances and kerning, wrapped to a width
// and aligned line by line.

#include "gx/GXBMFontConfiguration.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXSpriteBatchNode.h"

#include <string>
#include <vector>

namespace gx {

class GXLabelBMFont : public GXSpriteBatchNode, public GXLabelProtocol, public GXRGBAProtocol {
public:
    GXLabelBMFont() = default;
    ~GXLabelBMFont() override;

    static GXLabelBMFont* create();
    static GXLabelBMFont* create(const char* str, const char* fntFile, float width = -1,
                                 GXTextAlignment alignment = kGXTextAlignmentLeft,
                                 const GXPoint& imageOffset = GXPointZero);
    static void purgeCachedData();

    bool init() override;
    bool initWithString(const char* str, const char* fntFile, float width = -1,
                        GXTextAlignment alignment = kGXTextAlignmentLeft, const GXPoint& imageOffset = GXPointZero);

    // Forwards to the virtual two-argument form with true, so a class that overrides only that
    // form also changes what this call does.
    void setString(const char* newString) override { setString(newString, true); }
    // Gives back the UTF-8 text, not the 16-bit m_sString. The pointer lasts only until
    // m_sInitialStringUTF8 changes.
    const char* getString() override { return m_sInitialStringUTF8.c_str(); }
    virtual void setString(const char* newString, bool needUpdateLabel);
    virtual void setCString(const char* label) { setString(label, true); }
    virtual void updateLabel();
    virtual void setAlignment(GXTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setFntFile(const char* fntFile);
    const std::string& getFntFile() const { return m_sFntFile; }
    GXBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }
    int kerningAmountForFirst(unsigned short first, unsigned short second) const;

    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setAnchorPoint(const GXPoint& point) override;
    std::string getType() const override { return "GXLabelBMFont"; }

    // colour
    void setColor(const gxColor3B& color) override;
    // The label's own colour; code that needs the colour as shown must ask getDisplayedColor,
    // which reads a different field.
    const gxColor3B& getColor() override { return m_tRealColor; }
    const gxColor3B& getDisplayedColor() override { return m_tDisplayedColor; }
    unsigned char getDisplayedOpacity() override { return m_cDisplayedOpacity; }
    unsigned char getOpacity() override { return m_cRealOpacity; }
    void setOpacity(unsigned char opacity) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    bool isCascadeColorEnabled() override { return false; }
    void setCascadeColorEnabled(bool enabled) override { m_bCascadeColorEnabled = enabled; }
    void updateDisplayedColor(const gxColor3B& parentColor) override;
    bool isCascadeOpacityEnabled() override { return false; }
    void setCascadeOpacityEnabled(bool enabled) override { m_bCascadeOpacityEnabled = enabled; }
    void updateDisplayedOpacity(unsigned char parentOpacity) override;

protected:
    virtual void setString(const std::vector<unsigned short>& newString, bool needUpdateLabel);
    void createFontChars();
    void wrapLines();
    void alignLines();

    std::vector<unsigned short> m_sString;
    std::string m_sFntFile;
    std::vector<unsigned short> m_sInitialString;
    std::string m_sInitialStringUTF8;
    // Starts centred, while the default argument of create and initWithString is left, so the
    // alignment of a label depends on which way it was built.
    GXTextAlignment m_pAlignment = kGXTextAlignmentCenter;
    // Starts at -1, the same value create and initWithString pass when the caller names no width.
    float m_fWidth = -1;
    GXBMFontConfiguration* m_pConfiguration = nullptr;
    bool m_bLineBreakWithoutSpaces = false;
    GXPoint m_tImageOffset;
    GXSprite* m_pReusedChar = nullptr;
    unsigned char m_cDisplayedOpacity = 255;
    unsigned char m_cRealOpacity = 255;
    gxColor3B m_tDisplayedColor{255, 255, 255};
    gxColor3B m_tRealColor{255, 255, 255};
    bool m_bCascadeColorEnabled = true;
    bool m_bCascadeOpacityEnabled = true;
    bool m_bIsOpacityModifyRGB = false;
};

} // namespace gx
