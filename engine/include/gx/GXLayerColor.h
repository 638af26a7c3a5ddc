#pragma once
// Colour and gradient layers: a layer filling its content rectangle with one
// colour (per-corner colours for the gradient), drawn as a four-vertex
// triangle strip. Corner positions follow the content size; corner colours
// follow the displayed colour and opacity at each updateColor. Creation needs
// the shared director (the window size is the default size).

#include "gx/GXGeometry.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTypes.h"

namespace gx {

class GXLayerColor : public GXLayerRGBA, public GXBlendProtocol {
public:
    GXLayerColor();
    static GXLayerColor* create();
    static GXLayerColor* create(const gxColor4B& color);
    static GXLayerColor* create(const gxColor4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const gxColor4B& color);
    virtual bool initWithColor(const gxColor4B& color, float width, float height);
    virtual void updateColor();

    void changeWidth(float w);
    void changeHeight(float h);
    void changeWidthAndHeight(float w, float h);

    void setAnchorPoint(const GXPoint& p) override;
    void onSizeChanged(const GXSize& oldSize) override;
    void draw() override;
    void setColor(const gxColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    void setBlendFunc(gxBlendFunc blendFunc) override
    {
        m_tBlendFunc = blendFunc;
        noteContentChanged();
    }
    gxBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    std::string getType() const override { return "GXLayerColor"; }

    const gxVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const gxColor4F* getSquareColors() const { return m_pSquareColors; }

protected:
    void updateSquareVertices();

    // Corners in the order (0, 0), (w, 0), (0, h), (w, h).
    gxVertex2F m_pSquareVertices[4];
    gxColor4F m_pSquareColors[4];
    gxBlendFunc m_tBlendFunc;
};

class GXLayerGradient : public GXLayerColor {
public:
    static GXLayerGradient* create();
    static GXLayerGradient* create(const gxColor4B& start, const gxColor4B& end);
    static GXLayerGradient* create(const gxColor4B& start, const gxColor4B& end, const GXPoint& vector);
    bool init() override;
    using GXLayerColor::initWithColor;
    virtual bool initWithColor(const gxColor4B& start, const gxColor4B& end, const GXPoint& vector);
    virtual bool initWithColor(const gxColor4B& start, const gxColor4B& end);

    virtual const gxColor3B& getStartColor() { return m_realColor; }
    virtual void setStartColor(const gxColor3B& color) { setColor(color); }
    virtual const gxColor3B& getEndColor() { return m_endColor; }
    virtual void setEndColor(const gxColor3B& color);
    virtual unsigned char getStartOpacity() { return m_cStartOpacity; }
    virtual void setStartOpacity(unsigned char opacity);
    virtual unsigned char getEndOpacity() { return m_cEndOpacity; }
    virtual void setEndOpacity(unsigned char opacity);
    virtual const GXPoint& getVector() { return m_AlongVector; }
    virtual void setVector(const GXPoint& vector);
    virtual void setCompressedInterpolation(bool compressed);
    virtual bool isCompressedInterpolation() { return m_bCompressedInterpolation; }

    void updateColor() override;
    std::string getType() const override { return "GXLayerGradient"; }

private:
    gxColor3B m_endColor{0, 0, 0};
    unsigned char m_cStartOpacity = 255;
    unsigned char m_cEndOpacity = 255;
    GXPoint m_AlongVector;
    bool m_bCompressedInterpolation = true;
};

} // namespace gx
