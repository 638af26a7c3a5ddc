#pragma once
// Engine nodes that play skeletons of our runtime (Runtime.h):
// SkeletonRenderer holds and draws one posed skeleton, SkeletonAnimation adds
// an animation state advanced every frame. Every visible attachment goes
// through one of two process-wide polygon batches (one draw call per run of
// attachments sharing a texture and blend factors); after every update the
// node posts "SpineNodeUpdatedNotification" with itself as sender. A
// skeleton or atlas file that does not read or validate is logged and
// createFromFiles returns null. Main thread only.

#include "gxspine/Runtime.h"

#include "gx/GXRGBAProtocol.h"
#include "gx/GXTexture2D.h"
#include "gx/GXTextureAtlas.h"

#include <memory>
#include <string>
#include <vector>

namespace spine {

extern const char* const kSpineNodeUpdatedNotification;

// Colour, dark colour and texture coordinates after the position.
struct gxV3F_C4B_C4B_T2F {
    gx::gxVertex3F vertices;
    gx::gxColor4B colors;
    gx::gxColor4B colors2;
    gx::gxTex2F texCoords;
};
static_assert(sizeof(gxV3F_C4B_C4B_T2F) == 28, "two-colour vertex layout");

template <class Vertex>
struct Triangles {
    std::vector<Vertex> vertices;
    std::vector<unsigned short> indices;
    int vertexCount = 0;
    int indexCount = 0;
};

// The engine copy of one region or mesh attachment, made once when the attachment is read.
struct AttachmentVertices {
    gx::GXTexture2D* texture = nullptr;
    Triangles<gx::gxV3F_C4B_T2F> triangles;
};

template <class Vertex>
class PolygonBatch : public gx::GXObject {
public:
    static constexpr int kMaxVertices = 10000;
    static constexpr int kMaxIndices = 30000;
    PolygonBatch();
    // Flushes first when texture or blend change or the batch is full; returns the first added vertex.
    Vertex* addTriangles(gx::GXTexture2D* texture, unsigned int src, unsigned int dst, const Vertex* vertices,
                         int vertexCount, const unsigned short* indices, int indexCount);
    void flush();
    int vertexCount() const { return _vertexCount; }

private:
    std::vector<Vertex> _vertices;
    std::vector<unsigned short> _indices;
    int _vertexCount = 0;
    int _indexCount = 0;
    gx::GXTexture2D* _texture = nullptr;
    unsigned int _src = 1, _dst = 0;
};

class GXTextureLoader : public TextureLoader {
public:
    static GXTextureLoader* instance();
    void loadPage(AtlasPage& page, const std::string& path) override;
    void unloadTexture(void* texture) override;
};

class GXAtlasAttachmentLoader : public AtlasAttachmentLoader {
public:
    using AtlasAttachmentLoader::AtlasAttachmentLoader;
    void configureAttachment(Attachment* attachment) override;
};

class GXExtension : public Extension {
public:
    std::vector<char> readFile(const std::string& path, bool& ok) override;
};

class SkeletonRenderer : public gx::GXNodeRGBA, public gx::GXBlendProtocol {
public:
    static SkeletonRenderer* createFromFiles(const std::string& skeletonFile, const std::string& atlasFile,
                                             float scale);
    ~SkeletonRenderer() override;
    bool initFromFiles(const std::string& skeletonFile, const std::string& atlasFile, float scale);
    virtual void setUpSkeleton();

    void update(float dt) override;
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    gx::GXRect boundingBox() override;
    void onEnter() override;
    void onExit() override;
    void setOpacityModifyRGB(bool value) override { _premultipliedAlpha = value; }
    bool isOpacityModifyRGB() override { return _premultipliedAlpha; }
    void setBlendFunc(gx::gxBlendFunc blendFunc) override { _blendFunc = blendFunc; }
    gx::gxBlendFunc getBlendFunc() override { return _blendFunc; }
    std::string getType() const override { return "SkeletonRenderer"; }

    Skeleton* getSkeleton() const { return _skeleton; }
    void setSkeletonAnchor(const gx::GXPoint& anchor) { _skeletonAnchor = anchor; }
    const gx::GXPoint& getSkeletonAnchor() const { return _skeletonAnchor; }
    bool sizeFromBoundingBoxSlot() const { return _sizeFromBoundingBoxSlot; }

    // The two shared batches (null before the first draw of any skeleton node).
    static PolygonBatch<gx::gxV3F_C4B_T2F>* batch();
    static PolygonBatch<gxV3F_C4B_C4B_T2F>* twoColorBatch();

protected:
    SkeletonRenderer() = default;
    SkeletonData* _skeletonData = nullptr;
    bool _ownsSkeletonData = false;
    bool _ownsSkeleton = false;
    bool _ownsAtlas = false;
    Atlas* _atlas = nullptr;
    GXAtlasAttachmentLoader* _attachmentLoader = nullptr;
    gx::gxBlendFunc _blendFunc{1, 0x0303};
    bool _premultipliedAlpha = false;
    Skeleton* _skeleton = nullptr;
    SkeletonClipping* _clipper = nullptr;
    gx::GXPoint _skeletonAnchor;
    bool _sizeFromBoundingBoxSlot = false;

private:
    void drawSlot(Slot& slot, bool twoColor, const Color& nodeColor);
};

class SkeletonAnimation : public SkeletonRenderer {
public:
    static SkeletonAnimation* createFromFiles(const std::string& skeletonFile, const std::string& atlasFile,
                                              float scale);
    ~SkeletonAnimation() override;
    void setUpSkeleton() override;
    void update(float dt) override;
    void draw() override;
    bool drawsInsideContentBox() const override { return false; }
    std::string getType() const override { return "SkeletonAnimation"; }
    // The started entry, or null (logged) when the data has no such animation.
    TrackEntry* playAnimation(int trackIndex, const std::string& name, bool loop);
    AnimationState* getState() const { return _state; }

protected:
    SkeletonAnimation() = default;
    AnimationState* _state = nullptr;
    bool _ownsStateData = false;
    bool _firstDraw = false;
};

} // namespace spine
