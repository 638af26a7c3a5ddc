/*
 * Style values reach the label either typed or as layout text; the text overloads parse and then
 * call the typed setters. The label keeps each value next to the node that shows it, a sprite for
 * the shadow and a batch node for the outline. Both nodes depend on the label's texture, so
 * changes of texture, opacity or anchor concern them as well as the label.
 */
#pragma once
// A TTF label with a drop shadow and an outline drawn as tinted copies of its
// texture behind it, and a text taken from the localised string pool.

#include "gx/GXLabelTTF.h"

#include <string>

namespace gx {

class GXSpriteBatchNode;

class GXStylesProtocol {
public:
    virtual ~GXStylesProtocol() = default;
    // The getters are not const, so they cannot be called through a const reference to this
    // interface.
    virtual gxColor4B getShadowColor() = 0;
    virtual void setShadowColor(const gxColor4B& color) = 0;
    virtual GXSize getShadowOffset() = 0;
    virtual void setShadowOffset(const GXSize& offset) = 0;
    virtual gxColor4B getOutlineColor() = 0;
    virtual void setOutlineColor(const gxColor4B& color) = 0;
    virtual float getOutlineThickness() = 0;
    virtual void setOutlineThickness(float thickness) = 0;
    virtual void setLocalizedStringKey(const std::string& key) = 0;

    // Layout forms: "r,g,b,a" and "w,h".
    void setShadowColor(const std::string& text) { setShadowColor(decodeColor4B(text)); }
    // Not virtual: a subclass overrides the typed setter alone and the text form reaches it
    // through the virtual call.
    void setOutlineColor(const std::string& text) { setOutlineColor(decodeColor4B(text)); }
    // "3,2" sets width 3 and height 2. Malformed text throws in decode, before the setter runs, so
    // the old offset stays.
    void setShadowOffset(const std::string& text) { setShadowOffset(GXSize::decode(text)); }
};

// Overriding the typed setters would hide the text overloads inherited under the same names; the
// using declarations bring them back.
class GXEnhancedLabelTTF : public GXLabelTTF, public GXStylesProtocol {
public:
    GXEnhancedLabelTTF() = default;
    ~GXEnhancedLabelTTF() override;
    static GXEnhancedLabelTTF* create();

    gxColor4B getShadowColor() override { return m_shadowColor; }
    void setShadowColor(const gxColor4B& color) override;
    GXSize getShadowOffset() override { return m_shadowOffset; }
    void setShadowOffset(const GXSize& offset) override;
    gxColor4B getOutlineColor() override { return m_outlineColor; }
    void setOutlineColor(const gxColor4B& color) override;
    float getOutlineThickness() override { return m_fOutlineThickness; }
    void setOutlineThickness(float thickness) override;
    void setLocalizedStringKey(const std::string& key) override;
    using GXStylesProtocol::setOutlineColor;
    using GXStylesProtocol::setShadowColor;
    using GXStylesProtocol::setShadowOffset;

    void onAnchorChanged(const GXPoint& old) override;
    // A fixed name, so a subclass that does not override this reports itself as
    // GXEnhancedLabelTTF.
    std::string getType() const override { return "GXEnhancedLabelTTF"; }
    void setOpacity(unsigned char opacity) override;
    void setTexture(GXTexture2D* texture) override;

    // Can be null, as can getOutlineNode: both pointers start that way.
    GXSprite* getShadowSprite() const { return m_pShadowSprite; }
    GXSpriteBatchNode* getOutlineNode() const { return m_pOutlineNode; }
    const std::string& getLocalizedStringKey() const { return m_localizedStringKey; }

protected:
    bool updateTexture() override;
    void updateShadow();
    void updateOutline();

    // Alpha 0 makes the default shadow fully transparent; the outline colour starts the same way,
    // with thickness 0.
    gxColor4B m_shadowColor{0, 0, 0, 0};
    GXSize m_shadowOffset;
    GXSprite* m_pShadowSprite = nullptr;
    gxColor4B m_outlineColor{0, 0, 0, 0};
    float m_fOutlineThickness = 0;
    GXSpriteBatchNode* m_pOutlineNode = nullptr;
    std::string m_localizedStringKey;
};

} // namespace gx
