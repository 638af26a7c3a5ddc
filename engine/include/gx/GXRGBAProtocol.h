/*
 * Splits colour handling into an abstract interface, a plain state holder and a macro that joins
 * the two inside a class. A call on the public interface lands in a macro method, which either
 * reads a field or passes the object itself to a state function. Each node keeps a real value, set
 * by its owner, beside a displayed one that also depends on its parent, so the real value survives
 * changes further up.
 */
#pragma once
// Colour and opacity that cascade from a node to its descendants.

#include "gx/GXLayer.h"
#include "gx/GXNode.h"
#include "gx/GXTypes.h"

namespace gx {

class GXRGBAProtocol {
public:
    virtual ~GXRGBAProtocol() = default;
    virtual void setColor(const gxColor3B& color) = 0;
    virtual const gxColor3B& getColor() = 0;
    virtual const gxColor3B& getDisplayedColor() = 0;
    virtual unsigned char getDisplayedOpacity() = 0;
    virtual unsigned char getOpacity() = 0;
    virtual void setOpacity(unsigned char opacity) = 0;
    virtual void setOpacityModifyRGB(bool value) = 0;
    virtual bool isOpacityModifyRGB() = 0;
    virtual bool isCascadeColorEnabled() = 0;
    virtual void setCascadeColorEnabled(bool enabled) = 0;
    virtual void updateDisplayedColor(const gxColor3B& parentColor) = 0;
    virtual bool isCascadeOpacityEnabled() = 0;
    virtual void setCascadeOpacityEnabled(bool enabled) = 0;
    virtual void updateDisplayedOpacity(unsigned char parentOpacity) = 0;
    // Tests the node's own opacity, not the displayed one: a node at 255 still counts as
    // renderable under a parent at 0, unless a class overrides this.
    virtual bool isRenderable() { return getOpacity() != 0; }
};

// The colour state and its cascade, shared by the node and layer flavours.
class GXRGBAState {
protected:
    // The state class is not a node, so the state functions take the owning node as self to get at
    // its place in the tree.
    void stateSetColor(GXNode* self, const gxColor3B& color);
    void stateSetOpacity(GXNode* self, unsigned char opacity);
    void stateUpdateDisplayedColor(GXNode* self, const gxColor3B& parent);
    void stateUpdateDisplayedOpacity(GXNode* self, unsigned char parent);
    void stateReset();

    unsigned char m_displayedOpacity = 255;
    unsigned char m_realOpacity = 255;
    gxColor3B m_displayedColor{255, 255, 255};
    gxColor3B m_realColor{255, 255, 255};
    // Cascading is off by default and has to be enabled on a node separately for colour and for
    // opacity.
    bool m_cascadeColorEnabled = false;
    bool m_cascadeOpacityEnabled = false;
};

// Expand this only in a class deriving from GXNode, GXRGBAProtocol and GXRGBAState, since it
// passes this as a GXNode pointer and uses the state's protected members. The colour getters
// return references to the fields, so a kept reference shows later changes. The cascade setters
// just store the flag; displayed values stay as they are until a later colour or opacity update.
// Every line but the last needs its trailing backslash.
#define GX_RGBA_PROTOCOL_IMPL                                                                         \
    void setColor(const gxColor3B& c) override { stateSetColor(this, c); }                             \
    const gxColor3B& getColor() override { return m_realColor; }                                       \
    const gxColor3B& getDisplayedColor() override { return m_displayedColor; }                         \
    unsigned char getDisplayedOpacity() override { return m_displayedOpacity; }                        \
    unsigned char getOpacity() override { return m_realOpacity; }                                     \
    void setOpacity(unsigned char o) override { stateSetOpacity(this, o); }                            \
    void setOpacityModifyRGB(bool) override {}                                                          \
    bool isOpacityModifyRGB() override { return false; }                                                \
    bool isCascadeColorEnabled() override { return m_cascadeColorEnabled; }                             \
    void setCascadeColorEnabled(bool e) override { m_cascadeColorEnabled = e; }                         \
    void updateDisplayedColor(const gxColor3B& p) override { stateUpdateDisplayedColor(this, p); }     \
    bool isCascadeOpacityEnabled() override { return m_cascadeOpacityEnabled; }                         \
    void setCascadeOpacityEnabled(bool e) override { m_cascadeOpacityEnabled = e; }                     \
    void updateDisplayedOpacity(unsigned char p) override { stateUpdateDisplayedOpacity(this, p); }

class GXNodeRGBA : public GXNode, public GXRGBAProtocol, protected GXRGBAState {
public:
    static GXNodeRGBA* create();
    bool init() override;
    std::string getType() const override { return "GXNodeRGBA"; }
    GX_RGBA_PROTOCOL_IMPL
};

// Repeats the pattern of GXNodeRGBA on a GXLayer base; the shared macro keeps the colour behaviour
// of both the same.
class GXLayerRGBA : public GXLayer, public GXRGBAProtocol, protected GXRGBAState {
public:
    static GXLayerRGBA* create();
    bool init() override;
    std::string getType() const override { return "GXLayerRGBA"; }
    GX_RGBA_PROTOCOL_IMPL
};

} // namespace gx
