#pragma once
// Textured quads of one texture kept in GL buffer objects and drawn with one
// call, the quad vertex format shared by sprites and atlases, and the flat
// vertex format of draw nodes and progress timers.

#include "gx/GXObject.h"
#include "gx/GXTypes.h"

namespace gx {
// Draw calls counted by the drawing code.
extern unsigned int g_uNumberOfDraws;
} // namespace gx

#include <string>

namespace gx {

class GXTexture2D;

struct gxVertex3F {
    float x, y, z;
};
struct gxTex2F {
    float u, v;
};
struct gxV3F_C4B_T2F {
    gxVertex3F vertices;
    gxColor4B colors;
    gxTex2F texCoords;
};
// Top-left, bottom-left, top-right, bottom-right.
struct gxV3F_C4B_T2F_Quad {
    gxV3F_C4B_T2F tl;
    gxV3F_C4B_T2F bl;
    gxV3F_C4B_T2F tr;
    gxV3F_C4B_T2F br;
};
static_assert(sizeof(gxV3F_C4B_T2F) == 24, "quad vertex layout");
// Position, colour and texture coordinates as the graphics card reads them (20 bytes).
struct gxV2F_C4B_T2F {
    gxVertex2F vertices;
    gxColor4B colors;
    gxTex2F texCoords;
};
static_assert(sizeof(gxV2F_C4B_T2F) == 20, "two-dimensional vertex layout");
static_assert(sizeof(gxV3F_C4B_T2F_Quad) == 96, "quad layout");

class GXTextureAtlas : public GXObject {
public:
    // Indices are 16-bit: quad i uses vertices 4i to 4i+3, so no atlas (and
    // no particle pool drawn as quads) holds more.
    static constexpr unsigned int kMaxCapacity = 65536 / 4;

    GXTextureAtlas() = default;
    ~GXTextureAtlas() override;

    static GXTextureAtlas* create(const char* file, unsigned int capacity);
    static GXTextureAtlas* createWithTexture(GXTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* file, unsigned int capacity);
    bool initWithTexture(GXTexture2D* texture, unsigned int capacity);

    virtual unsigned int getTotalQuads() const { return m_uTotalQuads; }
    virtual unsigned int getCapacity() const { return m_uCapacity; }
    virtual GXTexture2D* getTexture() const { return m_pTexture; }
    virtual void setTexture(GXTexture2D* texture);
    // Marks the atlas dirty: the caller may change quads in place.
    virtual gxV3F_C4B_T2F_Quad* getQuads();
    virtual void setQuads(gxV3F_C4B_T2F_Quad* quads) { m_pQuads = quads; }

    void updateQuad(const gxV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuad(const gxV3F_C4B_T2F_Quad* quad, unsigned int index);
    void insertQuads(const gxV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount);
    void insertQuadFromIndex(unsigned int fromIndex, unsigned int newIndex);
    void removeQuadAtIndex(unsigned int index);
    void removeQuadsAtIndex(unsigned int index, unsigned int amount);
    void removeAllQuads() { m_uTotalQuads = 0; }
    bool resizeCapacity(unsigned int newCapacity);
    void increaseTotalQuadsWith(unsigned int amount) { m_uTotalQuads += amount; }
    void moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    void moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    void fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);

    void drawQuads();
    void drawNumberOfQuads(unsigned int n);
    void drawNumberOfQuads(unsigned int n, unsigned int start);
    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }
    void listenBackToForeground();
    std::string description() const;

    const gxV3F_C4B_T2F_Quad* quads() const { return m_pQuads; }
    // Number of quads uploaded by the last draw (0 when nothing changed).
    unsigned int lastUploadedQuads() const { return m_uLastUploaded; }

private:
    void setupIndices();
    void mapBuffers();
    void setupVBO();

    unsigned short* m_pIndices = nullptr;
    unsigned int m_pBuffersVBO[2] = {0, 0};
    bool m_bDirty = false;
    unsigned int m_uTotalQuads = 0;
    unsigned int m_uCapacity = 0;
    GXTexture2D* m_pTexture = nullptr;
    gxV3F_C4B_T2F_Quad* m_pQuads = nullptr;
    unsigned int m_uLastUploaded = 0;
};

} // namespace gx
