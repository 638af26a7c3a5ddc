#pragma once
// A node that draws its children only where its stencil node draws (or, when
// inverted, only where it does not), through the GL stencil buffer. The
// stencil is not a child: the clipping node enters, exits and draws it.
// Nested clipping nodes use one stencil bit per level; past the last bit, and
// on a context without stencil bits, children draw unclipped. After a visit
// the GL stencil state is what it was before. An alpha threshold below 1 gives
// the whole stencil subtree the alpha-test shader, for good.

#include "gx/GXNode.h"

namespace gx {

class GXClippingNode : public GXNode {
public:
    ~GXClippingNode() override;
    static GXClippingNode* create();
    static GXClippingNode* create(GXNode* stencil);
    bool init() override;
    virtual bool init(GXNode* stencil);

    GXNode* getStencil() const { return m_pStencil; }
    void setStencil(GXNode* stencil);
    float getAlphaThreshold() const { return m_fAlphaThreshold; }
    void setAlphaThreshold(float threshold)
    {
        m_fAlphaThreshold = threshold;
        noteContentChanged();
    }
    bool isInverted() const { return m_bInverted; }
    void setInverted(bool inverted)
    {
        m_bInverted = inverted;
        noteContentChanged();
    }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void visit() override;
    bool drawsInsideContentBox() const override { return false; }
    std::string getType() const override { return "GXClippingNode"; }

    // Stencil bits of the GL context, -1 before the first init queried them.
    static int stencilBits();
    // Test seam: forget the queried bits so the next init asks GL again.
    static void resetStencilBits();

private:
    void drawClipped();
    GXNode* m_pStencil = nullptr;
    float m_fAlphaThreshold = 1.0f;
    bool m_bInverted = false;
};

} // namespace gx
