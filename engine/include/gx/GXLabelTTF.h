/*
 * Keeps a text with its font, box and alignment, and turns them into a texture that the sprite
 * base can show. Property setters, scale handling and entering the stage can each bear on whether
 * the texture must be rendered again, and updateTexture is the virtual step a derived label can
 * replace. Scales are tracked as whole thousandths beside the time of the last update, and a lock
 * count lets callers hold the texture scale. Default rendering method, supersampling ratio and the
 * minimum time between scale updates are static settings, shared by all labels rather than kept in
 * each one.
 */
#pragma once
// Text shown through a texture rendered by the platform's text rasteriser,
// and the text interface shared by every label.

#include "gx/GXProfiling.h"
#include "gx/GXSprite.h"

#include <functional>
#include <string>

namespace gx {

class GXLabelProtocol {
public:
    // Virtual so that a label deleted through a GXLabelProtocol pointer runs its full destructor.
    virtual ~GXLabelProtocol() = default;
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;
    bool isAllowingLineBreaks() const { return m_bAllowLineBreaks; }
    // Only stores the flag; text already laid out stays as it is until something else makes the
    // label lay it out again.
    void setAllowLineBreaks(bool allow) { m_bAllowLineBreaks = allow; }

protected:
    bool m_bAllowLineBreaks = true;
};

struct _gxFontShadow {
    bool m_shadowEnabled = false;
    GXSize m_shadowOffset;
    float m_shadowBlur = 0;
    float m_shadowOpacity = 0;
};

struct _gxFontStroke {
    bool m_strokeEnabled = false;
    gxColor3B m_strokeColor{0, 0, 0};
    float m_strokeSize = 0;
};

// A bundle of everything needed to style a text, passed as one value. A default one has an empty
// font name and size 0, so both need filling in, while shadow and stroke start switched off.
struct _gxFontDefinition {
    std::string m_fontName;
    // A whole number, although the label itself keeps a float: 12.5 assigned here becomes 12.
    int m_fontSize = 0;
    GXTextAlignment m_alignment = kGXTextAlignmentCenter;
    GXVerticalTextAlignment m_vertAlignment = kGXVerticalTextAlignmentTop;
    GXSize m_dimensions;
    gxColor3B m_fontFillColor{255, 255, 255};
    _gxFontShadow m_shadow;
    _gxFontStroke m_stroke;
};

class GXLabelTTF : public GXSprite, public GXLabelProtocol {
public:
    // DefaultRenderingMethod is the value a label starts with and stands for the shared setting;
    // resolvedRenderingMethod gives the method to act on.
    enum RenderingMethod { LocalSpace = 1, MipMap = 2, ScreenSpace = 3, DefaultRenderingMethod = 4 };
    using ContentSizeChangedCallback = std::function<void(GXLabelTTF*, const GXSize&, const GXSize&)>;

    GXLabelTTF();
    ~GXLabelTTF() override;

    static GXLabelTTF* create();
    static GXLabelTTF* create(const char* text, const char* fontName, float fontSize);
    static GXLabelTTF* create(const char* text, const char* fontName, float fontSize, const GXSize& dimensions,
                              GXTextAlignment hAlignment);
    static GXLabelTTF* create(const char* text, const char* fontName, float fontSize, const GXSize& dimensions,
                              GXTextAlignment hAlignment, GXVerticalTextAlignment vAlignment);
    // Takes the definition by non-const reference, so the caller needs a named variable; a
    // temporary will not compile.
    static GXLabelTTF* createWithFontDefinition(const char* text, _gxFontDefinition& definition);
    static RenderingMethod renderingMethodFromKeyword(const std::string& keyword);

    bool init() override;
    bool initWithString(const char* text, const char* fontName, float fontSize);
    bool initWithString(const char* text, const char* fontName, float fontSize, const GXSize& dimensions,
                        GXTextAlignment hAlignment);
    bool initWithString(const char* text, const char* fontName, float fontSize, const GXSize& dimensions,
                        GXTextAlignment hAlignment, GXVerticalTextAlignment vAlignment);
    bool initWithStringAndTextDefinition(const char* text, _gxFontDefinition& definition);

    void setString(const char* text) override;
    // Points into m_string and goes stale when that string changes.
    const char* getString() override { return m_string.c_str(); }
    void setInteger(int value);
    const std::string& getFontName() const { return m_pFontName; }
    void setFontName(const char* fontName);
    float getFontSize() const { return m_fFontSize; }
    void setFontSize(float fontSize);
    const GXSize& getDimensions() const { return m_tDimensions; }
    void setDimensions(const GXSize& dim);
    int getDimensionsSizeType() const { return m_nDimensionsSizeType; }
    // Stores the type and nothing more: no measuring or rendering happens here, so set it before
    // the call that is meant to use it.
    void setDimensionsSizeType(int type) { m_nDimensionsSizeType = type; }
    GXTextAlignment getHorizontalAlignment() const { return m_hAlignment; }
    void setHorizontalAlignment(GXTextAlignment alignment);
    GXVerticalTextAlignment getVerticalAlignment() const { return m_vAlignment; }
    void setVerticalAlignment(GXVerticalTextAlignment alignment);
    float minimumFontSize() const { return m_fMinimumFontSize; }
    void setMinimumFontSize(float size);
    RenderingMethod renderingMethod() const { return m_eRenderingMethod; }
    void setRenderingMethod(RenderingMethod method);
    RenderingMethod resolvedRenderingMethod() const;
    bool onlyCreateTextureWhenRunning() const { return m_bOnlyCreateTextureWhenRunning; }
    void setOnlyCreateTextureWhenRunning(bool b) { m_bOnlyCreateTextureWhenRunning = b; }
    bool renderTextureOnScaleChange() const { return m_bRenderTextureOnScaleChange; }
    // Changes the policy only; the current texture is not touched by this call.
    void setRenderTextureOnScaleChange(bool b) { m_bRenderTextureOnScaleChange = b; }
    float renderTextureOnScaleChangeMinimumRatio() const { return m_fRenderTextureOnScaleChangeMinimumRatio; }
    void setRenderTextureOnScaleChangeMinimumRatio(float r) { m_fRenderTextureOnScaleChangeMinimumRatio = r; }
    // Replaces any earlier callback, and an empty function removes it. Whatever it captures by
    // reference or raw pointer must outlive the label or be cleared first.
    void setContentSizeChangedCallback(ContentSizeChangedCallback cb) { m_contentSizeChangedCallback = std::move(cb); }
    // A count rather than a flag, so locks nest: two locks and one unlock leave 1, still locked.
    // Pair each lock with exactly one unlock, or the count drifts and never returns to 0.
    void lockTextureScale() { ++m_nTextureScaleLockCount; }
    void unlockTextureScale() { --m_nTextureScaleLockCount; }

    static void setDefaultRenderingMethod(RenderingMethod method);
    static RenderingMethod defaultRenderingMethod();
    static void setSuperSamplingRatio(float ratio);
    static float superSamplingRatio();
    static void setMinDurationBetweenGlobalScaleUpdates(double ms);
    static double minDurationBetweenGlobalScaleUpdates();

    _gxFontDefinition* getTextDefinition();
    void setTextDefinition(_gxFontDefinition* definition);
    void enableShadow(const GXSize&, float, float, bool = true) {}
    void disableShadow(bool = true) {}
    void enableStroke(const gxColor3B&, float, bool = true) {}
    void disableStroke(bool = true) {}
    void setFontFillColor(const gxColor3B&, bool = true) {}

    void setContentSize(const GXSize& size) override;
    GXSize setConstrainedContentSize(const GXSize& size, GXSize::Dimension dimension) override;
    void onSizeChanged(const GXSize& oldSize) override;
    void onEnter() override;
    void draw() override;
    std::string getType() const override { return "GXLabelTTF"; }
    std::string getExtraDescription() const override;
    // Overriding one overload hides the base's others of the same name; the using line that
    // follows brings them back, and without it calls to those forms on a GXLabelTTF would not
    // compile.
    void setTextureRect(const GXRect& rect, bool rotated, const GXSize& untrimmedSize) override;
    using GXSprite::setTextureRect;

    // Content size per texture pixel scale: CSF / render scale for ScreenSpace, else 1.
    float _contentSizeScale() const;
    float _computeGlobalScale();
    // Number of textures rendered so far (for checks of re-rendering).
    unsigned int renderCount() const { return m_uRenderCount; }

protected:
    virtual bool updateTexture();
    bool _updateTextureSimple();
    _gxFontDefinition _prepareTextDefinition(bool adjustForResolution);
    void _updateWithTextDefinition(_gxFontDefinition& definition, bool mustUpdateTexture);
    void rerenderIfText();

    // Whole thousandths let two scales be compared exactly, free of float noise: 1.0 is 1000 and
    // 0.75 is 750.
    static int toThousandths(float s);
    static float fromThousandths(int t);

    GXSize m_tDimensions;
    int m_nDimensionsSizeType = 0;
    // Alignment and fill colour start with the same values as in _gxFontDefinition (centre, top,
    // white), so a new label and a default definition agree; change them together.
    GXTextAlignment m_hAlignment = kGXTextAlignmentCenter;
    GXVerticalTextAlignment m_vAlignment = kGXVerticalTextAlignmentTop;
    std::string m_pFontName;
    float m_fFontSize = 0;
    std::string m_string;
    _gxFontShadow m_shadow;
    _gxFontStroke m_stroke;
    gxColor3B m_textFillColor{255, 255, 255};
    bool m_bOnlyCreateTextureWhenRunning = false;
    bool m_bRenderTextureOnScaleChange = true;
    float m_fRenderTextureOnScaleChangeMinimumRatio = 0.1f;
    float m_fMinimumFontSize = 10;
    int m_nLastSeenScale = 1000;
    int m_nRenderScale = 1000;
    // Starts at 0 while the two scales before it start at 1000, which is 1.0, so it equals neither
    // until a value is assigned.
    int m_nTextureScale = 0;
    gx_timeval m_lastTextureUpdate{};
    short m_nTextureScaleLockCount = 0;
    short m_nEntered = 0;
    GXRect m_lastTextureRect;
    RenderingMethod m_eRenderingMethod = DefaultRenderingMethod;
    ContentSizeChangedCallback m_contentSizeChangedCallback;
    unsigned int m_uRenderCount = 0;
};

} // namespace gx
