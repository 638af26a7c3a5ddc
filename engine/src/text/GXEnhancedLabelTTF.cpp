/*
 * Gives a text label a shadow and an outline made of tinted copies of the label's own texture,
 * added as children with negative z-order. Changes of colour, offset, thickness, texture or anchor
 * tear down the effect concerned and build it anew, while setOpacity adjusts the existing outline
 * copies. The label retains both effect nodes itself, besides adding them as children, so each
 * rebuild and the destructor must release them.
 */
#include "gx/GXEnhancedLabelTTF.h"

#include "gx/GXArray.h"
#include "gx/GXSpriteBatchNode.h"
#include "gx/GXStringPool.h"

namespace gx {

GXEnhancedLabelTTF::~GXEnhancedLabelTTF() {
    if (m_pShadowSprite) m_pShadowSprite->release();
    if (m_pOutlineNode) m_pOutlineNode->release();
}

GXEnhancedLabelTTF* GXEnhancedLabelTTF::create() {
    auto* l = new GXEnhancedLabelTTF();
    if (l->init()) return static_cast<GXEnhancedLabelTTF*>(l->autorelease());
    l->release();
    return nullptr;
}

void GXEnhancedLabelTTF::setShadowColor(const gxColor4B& c) {
    if (c == m_shadowColor) return;
    m_shadowColor = c;
    updateShadow();
}

void GXEnhancedLabelTTF::setShadowOffset(const GXSize& o) {
    if (o == m_shadowOffset) return;
    m_shadowOffset = o;
    updateShadow();
}

void GXEnhancedLabelTTF::setOutlineColor(const gxColor4B& c) {
    if (c == m_outlineColor) return;
    m_outlineColor = c;
    updateOutline();
}

void GXEnhancedLabelTTF::setOutlineThickness(float t) {
    if (t == m_fOutlineThickness) return;
    m_fOutlineThickness = t;
    updateOutline();
}

void GXEnhancedLabelTTF::setLocalizedStringKey(const std::string& key) {
    m_localizedStringKey = key;
    const std::string* text = GXStringPool::sharedInstance()->findStringForKey(key);
    // A key without a text stays visible with a $ in front: menu.play is shown as $menu.play.
    std::string shown = text ? *text : "$" + key;
    setString(shown.c_str());
}

void GXEnhancedLabelTTF::updateShadow() {
    if (m_pShadowSprite) {
        removeChild(m_pShadowSprite, true);
        m_pShadowSprite->release();
        m_pShadowSprite = nullptr;
    }
    // The old sprite is already gone here, so an empty text or a shadow alpha of 0 switches the
    // shadow off.
    if (!m_pobTexture || m_string.empty() || m_shadowColor.a == 0) return;
    m_pShadowSprite = GXSprite::createWithTexture(m_pobTexture, m_lastTextureRect);
    if (!m_pShadowSprite) return;
    m_pShadowSprite->retain();
    m_pShadowSprite->ignoreAnchorPointForPosition(false);
    m_pShadowSprite->setAnchorPoint(GXPoint(0, 0));
    m_pShadowSprite->setScale(_contentSizeScale());
    // -2 sorts the shadow behind the outline, which is added at -1.
    addChild(m_pShadowSprite, -2);
    m_pShadowSprite->setPosition(GXPoint(m_shadowOffset.width, m_shadowOffset.height));
    m_pShadowSprite->setColor(gxColor3B{m_shadowColor.r, m_shadowColor.g, m_shadowColor.b});
    m_pShadowSprite->setOpacity(m_shadowColor.a);
}

void GXEnhancedLabelTTF::updateOutline() {
    if (m_pOutlineNode) {
        removeChild(m_pOutlineNode, true);
        m_pOutlineNode->release();
        m_pOutlineNode = nullptr;
    }
    if (!m_pobTexture || m_string.empty() || m_outlineColor.a == 0 || m_fOutlineThickness <= 0) return;
    m_pOutlineNode = GXSpriteBatchNode::createWithTexture(m_pobTexture, kDefaultSpriteBatchCapacity);
    if (!m_pOutlineNode) return;
    m_pOutlineNode->retain();
    m_pOutlineNode->setAssignedName("outline");
    float k = _contentSizeScale();
    // The node sits on the label's anchor point and each copy uses the same anchor, so the copies
    // line up with the label's text before their offset is applied. This ties the outline to the
    // anchor, and onAnchorChanged has to rebuild it.
    m_pOutlineNode->setPosition(getAnchorPointInPoints());
    m_pOutlineNode->setScale(k);
    m_pOutlineNode->setAnchorPoint(GXPoint(0, 0));
    addChild(m_pOutlineNode, -1);
    // The copies are scaled by k along with their parent, so the offset is divided by k
    // beforehand: a thickness of 2 with k at 0.5 gives a step of 4, which is drawn as 2.
    float step = m_fOutlineThickness / k;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            // The centre would lie right under the text; the eight positions around it form the
            // outline.
            if (i == 0 && j == 0) continue;
            GXSprite* copy = GXSprite::createWithTexture(m_pobTexture, m_lastTextureRect);
            copy->setColor(gxColor3B{m_outlineColor.r, m_outlineColor.g, m_outlineColor.b});
            copy->setOpacity(m_outlineColor.a);
            copy->ignoreAnchorPointForPosition(false);
            copy->setPosition(GXPoint(i * step, j * step));
            copy->setAnchorPoint(getAnchorPoint());
            m_pOutlineNode->addChild(copy);
        }
}

bool GXEnhancedLabelTTF::updateTexture() {
    if (!GXLabelTTF::updateTexture()) return false;
    updateShadow();
    updateOutline();
    return true;
}

void GXEnhancedLabelTTF::setTexture(GXTexture2D* texture) {
    // Kept for comparison and never dereferenced, since the base setter may have released it. An
    // unchanged texture needs no rebuild.
    GXTexture2D* old = m_pobTexture;
    GXLabelTTF::setTexture(texture);
    if (m_pobTexture != old) {
        updateShadow();
        updateOutline();
    }
}

void GXEnhancedLabelTTF::onAnchorChanged(const GXPoint& old) {
    GXLabelTTF::onAnchorChanged(old);
    updateShadow();
    updateOutline();
}

void GXEnhancedLabelTTF::setOpacity(unsigned char opacity) {
    GXLabelTTF::setOpacity(opacity);
    if (!m_pOutlineNode || !m_pOutlineNode->getChildren()) return;
    for (GXObject* o : *m_pOutlineNode->getChildren())
        if (auto* rgba = dynamic_cast<GXRGBAProtocol*>(o)) rgba->setOpacity(opacity);
}

} // namespace gx
