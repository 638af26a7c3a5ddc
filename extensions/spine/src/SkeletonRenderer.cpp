/*
 * Loads a Spine skeleton with its texture atlas, poses it and draws it through OpenGL as textured
 * triangles. Loading attaches texture coordinates and a texture to the region and mesh
 * attachments; positions and colours are worked out afresh at draw time. Drawing walks the slots
 * in draw order, clips where a clip is active, and gathers triangles in one of two batches shared
 * by all renderers, which are emptied before a draw ends. The animated node adds an animation
 * state that moves the bones on update, so loading must have succeeded before an animation can be
 * played.
 */
#include "gxspine/SkeletonRenderer.h"

#include "VRN/NotificationCenter.h"

#include "gx/GXAmbientChanges.h"
#include "gx/GXFileUtils.h"
#include "gx/GXGLProgram.h"
#include "gx/GXLog.h"
#include "gx/GXTextureCache.h"

#ifndef GL_GLEXT_PROTOTYPES
// Has to be defined before glext.h is included, since that header declares the buffer and vertex
// attribute functions used below only when it is set.
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>

namespace spine {

const char* const kSpineNodeUpdatedNotification = "SpineNodeUpdatedNotification";

namespace {

// Transformed vertices of meshes and bounding boxes while they are measured.
std::vector<float>& scratch(std::size_t needed)
{
    // One buffer serves all measurements and only ever grows. The next call hands out the same
    // storage and may reallocate it, so a caller must finish with the contents before asking
    // again.
    static std::vector<float> buffer(1000);
    if (buffer.size() < needed)
        buffer.resize(needed);
    return buffer;
}

// Both batches are created together by the first draw that has a shader program and a skeleton.
// Until then batch() and twoColorBatch() return null.
PolygonBatch<gx::gxV3F_C4B_T2F>* s_batch = nullptr;
PolygonBatch<gxV3F_C4B_C4B_T2F>* s_twoColorBatch = nullptr;

// Maps atlas filter names to GL constants. MipMap is treated as the linear-linear variant, and any
// value without a case falls back to GL_LINEAR.
unsigned int glFilter(TextureFilter filter)
{
    switch (filter) {
    case TextureFilter::Nearest:
        return GL_NEAREST;
    case TextureFilter::MipMap:
    case TextureFilter::MipMapLinearLinear:
        return GL_LINEAR_MIPMAP_LINEAR;
    case TextureFilter::MipMapNearestNearest:
        return GL_NEAREST_MIPMAP_NEAREST;
    case TextureFilter::MipMapLinearNearest:
        return GL_LINEAR_MIPMAP_NEAREST;
    case TextureFilter::MipMapNearestLinear:
        return GL_NEAREST_MIPMAP_LINEAR;
    default:
        return GL_LINEAR;
    }
}

// Clamping comes first because converting an out-of-range float to unsigned char is undefined in
// C++. The fraction is dropped, so 127.5 becomes 127.
unsigned char toByte(float value) { return static_cast<unsigned char>(std::clamp(value, 0.f, 255.f)); }

// Only declared in general form: a new vertex layout needs its own specialization, or flush() will
// not link for it.
template <class Vertex>
void setAttribPointers(const Vertex* base);

template <>
void setAttribPointers(const gx::gxV3F_C4B_T2F* base)
{
    const auto* p = reinterpret_cast<const unsigned char*>(base);
    const GLsizei stride = sizeof(gx::gxV3F_C4B_T2F);
    gx::gxGLEnableVertexAttribs(gx::kGXVertexAttribFlag_PosColorTex);
    glVertexAttribPointer(gx::kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          p + offsetof(gx::gxV3F_C4B_T2F, vertices));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(gx::kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          p + offsetof(gx::gxV3F_C4B_T2F, colors));
    glVertexAttribPointer(gx::kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          p + offsetof(gx::gxV3F_C4B_T2F, texCoords));
}

template <>
void setAttribPointers(const gxV3F_C4B_C4B_T2F* base)
{
    const auto* p = reinterpret_cast<const unsigned char*>(base);
    const GLsizei stride = sizeof(gxV3F_C4B_C4B_T2F);
    // The second colour is a separate attribute and must be enabled along with the usual three,
    // otherwise the shader would not read it from the array.
    gx::gxGLEnableVertexAttribs(gx::kGXVertexAttribFlag_PosColorTex | gx::kGXVertexAttribFlag_Color2);
    glVertexAttribPointer(gx::kGXVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          p + offsetof(gxV3F_C4B_C4B_T2F, vertices));
    glVertexAttribPointer(gx::kGXVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          p + offsetof(gxV3F_C4B_C4B_T2F, colors));
    glVertexAttribPointer(gx::kGXVertexAttrib_Color2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          p + offsetof(gxV3F_C4B_C4B_T2F, colors2));
    glVertexAttribPointer(gx::kGXVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          p + offsetof(gxV3F_C4B_C4B_T2F, texCoords));
}

} // namespace

// ---- batches ----

template <class Vertex>
PolygonBatch<Vertex>::PolygonBatch() : _vertices(kMaxVertices), _indices(kMaxIndices)
{}

// Appends triangles and returns where their vertices now lie in the batch, so that the caller can
// still fill in colours. The pointer is good until the batch is flushed and refilled. The counts
// must each fit an empty batch: a flush makes room but nothing is split here, which is why emit()
// checks the sizes first.
template <class Vertex>
Vertex* PolygonBatch<Vertex>::addTriangles(gx::GXTexture2D* texture, unsigned int src, unsigned int dst,
                                           const Vertex* vertices, int vertexCount, const unsigned short* indices,
                                           int indexCount)
{
    // One draw call can use just one texture and one blend function, so a change of either, or a
    // lack of room, sends out what has been gathered. This keeps the slots in their draw order.
    if (texture != _texture || src != _src || dst != _dst || _vertexCount + vertexCount > kMaxVertices ||
        _indexCount + indexCount > kMaxIndices) {
        flush();
        // Set after flush(), because flush() resets these three fields.
        _texture = texture;
        _src = src;
        _dst = dst;
    }
    // Incoming indices count from the attachment's own first vertex and are shifted past those
    // already stored. With 4 vertices in the batch, {0, 1, 2, 2, 3, 0} becomes {4, 5, 6, 6, 7, 4}.
    // _vertexCount must therefore not be raised until later.
    for (int i = 0; i < indexCount; ++i)
        _indices[_indexCount + i] = static_cast<unsigned short>(indices[i] + _vertexCount);
    _indexCount += indexCount;
    Vertex* start = &_vertices[_vertexCount];
    std::copy(vertices, vertices + vertexCount, start);
    _vertexCount += vertexCount;
    return start;
}

template <class Vertex>
void PolygonBatch<Vertex>::flush()
{
    // An empty batch costs no GL calls, so draw() can flush both batches whichever one was used.
    if (!_vertexCount)
        return;
    gx::gxGLBlendFunc(_src, _dst);
    gx::gxGLBindTexture2D(_texture ? _texture->getName() : 0);
    // With no buffer object bound, GL takes the attribute and index pointers as addresses in
    // client memory. If a buffer stayed bound, they would be read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    setAttribPointers(_vertices.data());
    glDrawElements(GL_TRIANGLES, _indexCount, GL_UNSIGNED_SHORT, _indices.data());
    ++gx::g_uNumberOfDraws;
    // Setting the counts to zero is enough to empty the batch; the vectors keep their full size
    // and are overwritten by later triangles.
    _vertexCount = 0;
    _indexCount = 0;
    _texture = nullptr;
    _src = GL_ONE;
    _dst = GL_ZERO;
}

// The member functions are defined in this source file, so both layouts are instantiated
// explicitly for use from elsewhere.
template class PolygonBatch<gx::gxV3F_C4B_T2F>;
template class PolygonBatch<gxV3F_C4B_C4B_T2F>;

// ---- runtime hooks ----

GXTextureLoader* GXTextureLoader::instance()
{
    static GXTextureLoader loader;
    return &loader;
}

// On failure the page's rendererObject is left as it was. On success the page holds one reference
// to the texture, which unloadTexture() gives back.
void GXTextureLoader::loadPage(AtlasPage& page, const std::string& path)
{
    gx::GXTexture2D* texture = gx::GXTextureCache::sharedTextureCache()->addImage(path.c_str());
    if (!texture) {
        gx::log(gx::LogSeverity::error, "", "Spine: cannot load the atlas page " + path);
        return;
    }
    // The page stores a bare pointer, so it needs a reference of its own to keep the texture alive
    // independently of the cache.
    texture->retain();
    texture->setTexParameters({glFilter(page.minFilter), glFilter(page.magFilter),
                               page.uWrap == TextureWrap::ClampToEdge ? GLenum(GL_CLAMP_TO_EDGE) : GLenum(GL_REPEAT),
                               page.vWrap == TextureWrap::ClampToEdge ? GLenum(GL_CLAMP_TO_EDGE) : GLenum(GL_REPEAT)});
    // A size mismatch is only reported; the texture is still used.
    if (int(texture->getPixelsWide()) != page.width || int(texture->getPixelsHigh()) != page.height)
        gx::log(gx::LogSeverity::warning, "", "Spine: the atlas page " + path + " is not of the size the atlas says");
    page.rendererObject = texture;
}

void GXTextureLoader::unloadTexture(void* texture) { static_cast<gx::GXTexture2D*>(texture)->release(); }

// Prepares the part of an attachment that does not change with the pose: texture, texture
// coordinates and indices. emit() copies these for each draw and adds the positions. Attachment
// types other than region and mesh get no renderer object.
void GXAtlasAttachmentLoader::configureAttachment(Attachment* attachment)
{
    auto* out = new AttachmentVertices();
    auto& tri = out->triangles;
    if (attachment->getType() == AttachmentType::Region) {
        auto* region = static_cast<RegionAttachment*>(attachment);
        out->texture = static_cast<gx::GXTexture2D*>(region->page->rendererObject);
        tri.vertices.resize(4);
        for (int i = 0; i < 4; ++i)
            tri.vertices[i].texCoords = {region->uvs[i * 2], region->uvs[i * 2 + 1]};
        // Two triangles cover the four corners of the region and share the edge between corners 2
        // and 0.
        tri.indices = {0, 1, 2, 2, 3, 0};
    } else if (attachment->getType() == AttachmentType::Mesh) {
        auto* mesh = static_cast<MeshAttachment*>(attachment);
        out->texture = static_cast<gx::GXTexture2D*>(mesh->page->rendererObject);
        tri.vertices.resize(mesh->vertices.size() / 2);
        for (std::size_t i = 0; i < tri.vertices.size(); ++i)
            tri.vertices[i].texCoords = {mesh->uvs[i * 2], mesh->uvs[i * 2 + 1]};
        tri.indices = mesh->triangles;
    } else {
        delete out;
        return;
    }
    tri.vertexCount = static_cast<int>(tri.vertices.size());
    tri.indexCount = static_cast<int>(tri.indices.size());
    // The attachment receives the deleter together with the pointer, because the pointer is stored
    // untyped and must be cast back before it can be deleted.
    attachment->setRendererObject(out, [](void* p) { delete static_cast<AttachmentVertices*>(p); });
}

// Returns the bytes by value and frees the loader's buffer. On failure ok is false and the vector
// is empty; callers need ok to tell that apart from an empty file.
std::vector<char> GXExtension::readFile(const std::string& path, bool& ok)
{
    gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
    std::string full = files->fullPathForFilename(path.c_str());
    unsigned long size = 0;
    unsigned char* data = files->getFileData(full.c_str(), "r", &size);
    ok = data != nullptr;
    std::vector<char> bytes(data, data + (data ? size : 0));
    delete[] data;
    return bytes;
}

// The Spine runtime calls this hook to obtain its platform services, which is how its file reads
// end up in GXExtension::readFile(). The static object lives until the program ends, so the caller
// must not delete it.
Extension* getDefaultExtension()
{
    static GXExtension extension;
    return &extension;
}

// ---- renderer ----

SkeletonRenderer* SkeletonRenderer::createFromFiles(const std::string& skeletonFile, const std::string& atlasFile,
                                                    float scale)
{
    auto* node = new SkeletonRenderer();
    return gx::gxKeepIfInitialised(node, node->init() && node->initFromFiles(skeletonFile, atlasFile, scale));
}

// Tears down in the reverse order of building: the skeleton refers to its data, and the
// attachments in that data refer to atlas pages.
SkeletonRenderer::~SkeletonRenderer()
{
    delete _skeleton;
    if (_ownsSkeletonData)
        delete _skeletonData;
    if (_ownsAtlas)
        delete _atlas;
    delete _attachmentLoader;
    delete _clipper;
}

// Loads into local owners and touches the members only once both files have been read, so a failed
// load frees everything by itself and leaves the node without a skeleton.
bool SkeletonRenderer::initFromFiles(const std::string& skeletonFile, const std::string& atlasFile, float scale)
{
    std::string error;
    std::unique_ptr<Atlas> atlas = Atlas::createFromFile(atlasFile, GXTextureLoader::instance(), &error);
    if (!atlas) {
        gx::log(gx::LogSeverity::error, "", "Spine: " + error);
        return false;
    }
    auto loader = std::make_unique<GXAtlasAttachmentLoader>(atlas.get());
    SkeletonJson json(loader.get());
    // Must be set before reading, because the scale is applied while the data is parsed.
    json.scale = scale;
    std::unique_ptr<SkeletonData> data = json.readSkeletonDataFile(skeletonFile);
    if (!data) {
        gx::log(gx::LogSeverity::error, "", "Spine: " + skeletonFile + ": " + json.getError());
        return false;
    }
    // From here on the raw members own the objects, and the flags tell the destructor to free the
    // atlas and the data.
    _atlas = atlas.release();
    _attachmentLoader = loader.release();
    _ownsAtlas = _ownsSkeleton = _ownsSkeletonData = true;
    _skeletonData = data.release();
    _skeleton = new Skeleton(_skeletonData);
    setUpSkeleton();
    return true;
}

// Needs _skeleton to be set. Creates the clipper that drawSlot() relies on, chooses the default
// shader, and fixes the content size if the skeleton has a slot called "BoundingBox".
void SkeletonRenderer::setUpSkeleton()
{
    scratch(1000);
    _clipper = new SkeletonClipping();
    _blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    setOpacityModifyRGB(true);
    setShaderProgram(gx::GXShaderCache::sharedShaderCache()->programForKey(gx::kGXShader_PositionTextureColor));
    if (Slot* slot = _skeleton->findSlot("BoundingBox")) {
        // Set as soon as the slot exists, even if it holds no usable box. update() then stops
        // measuring the attachments, and the content size stays as set here.
        _sizeFromBoundingBoxSlot = true;
        // Bones still hold their initial transforms here, before the first pose.
        gx::GXSize size;
        auto* box = static_cast<BoundingBoxAttachment*>(slot->attachment);
        if (box && box->getType() == AttachmentType::BoundingBox && !box->vertices.empty()) {
            std::vector<float>& v = scratch(box->vertices.size());
            box->computeWorldVertices(*slot, 0, box->getWorldVerticesLength(), v.data(), 0, 2);
            // Starts from the first vertex, which the emptiness test above guarantees. Corners
            // from (-50, 0) to (50, 200) give a size of 100 by 200.
            float minX = v[0], maxX = v[0], minY = v[1], maxY = v[1];
            for (std::size_t i = 0; i < box->vertices.size(); i += 2) {
                minX = std::min(minX, v[i]), maxX = std::max(maxX, v[i]);
                minY = std::min(minY, v[i + 1]), maxY = std::max(maxY, v[i + 1]);
            }
            size = gx::GXSize(maxX - minX, maxY - minY);
        }
        setContentSize(size);
    }
    _skeleton->setToSetupPose();
    _skeleton->updateWorldTransform();
}

void SkeletonRenderer::update(float dt)
{
    if (!_sizeFromBoundingBoxSlot) {
        gx::GXRect box = _skeleton ? boundingBox() : gx::GXRect();
        // boundingBox() includes the node's scale while the content size does not, so it is
        // divided out: a box 200 wide at scale 2 gives 100. A scale of 0 is replaced by 1 to avoid
        // dividing by zero.
        const float sx = getScaleX() ? getScaleX() : 1, sy = getScaleY() ? getScaleY() : 1;
        setContentSize(gx::GXSize(box.size.width / sx, box.size.height / sy));
    }
    if (_skeleton) {
        const gx::GXSize& size = getContentSize();
        // Shifts the skeleton from the node's anchor to its own. With a width of 200, a skeleton
        // anchor of 0.5 and a node anchor of 0, x becomes 100. This uses the content size, so it
        // follows the measuring above. The shift does not feed back into the size, which is a
        // difference of extremes.
        _skeleton->x = (_skeletonAnchor.x - getAnchorPoint().x) * size.width;
        _skeleton->y = (_skeletonAnchor.y - getAnchorPoint().y) * size.height;
    }
    GXNodeRGBA::update(dt);
    if (_ownsSkeleton && _skeleton)
        _skeleton->update(dt);
    // In a SkeletonAnimation this is posted before the new pose is applied, since that class calls
    // this method first.
    VRN::NotificationCenter::getInstance().postNotification(kSpineNodeUpdatedNotification, this);
}

void SkeletonRenderer::onEnter()
{
    GXNodeRGBA::onEnter();
    scheduleUpdate();
}

void SkeletonRenderer::onExit()
{
    GXNodeRGBA::onExit();
    unscheduleUpdate();
}

PolygonBatch<gx::gxV3F_C4B_T2F>* SkeletonRenderer::batch() { return s_batch; }
PolygonBatch<gxV3F_C4B_C4B_T2F>* SkeletonRenderer::twoColorBatch() { return s_twoColorBatch; }

// Measures region and mesh attachments from their current world vertices, scales them and adds the
// node's position. Vertices from x = -10 to 30 at scale 2 and position 100 give a left edge of 80
// and a width of 80. Slots are counted even when they are fully transparent.
gx::GXRect SkeletonRenderer::boundingBox()
{
    float minX = std::numeric_limits<float>::max(), minY = minX;
    // lowest() is the most negative float; min() would be the smallest positive one and would
    // spoil the maximum of negative coordinates.
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    bool found = false;
    auto take = [&](const float* v, std::size_t count) {
        for (std::size_t i = 0; i + 1 < count; i += 2) {
            const float x = v[i] * getScaleX(), y = v[i + 1] * getScaleY();
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            found = true;
        }
    };
    if (_skeleton)
        for (auto& slot : _skeleton->getSlots()) {
            Attachment* a = slot->attachment;
            if (a && a->getType() == AttachmentType::Region) {
                float v[8];
                static_cast<RegionAttachment*>(a)->computeWorldVertices(slot->getBone(), v, 0, 2);
                take(v, 8);
            } else if (a && a->getType() == AttachmentType::Mesh) {
                auto* mesh = static_cast<MeshAttachment*>(a);
                std::vector<float>& v = scratch(mesh->vertices.size());
                mesh->computeWorldVertices(*slot, 0, mesh->getWorldVerticesLength(), v.data(), 0, 2);
                take(v.data(), mesh->vertices.size());
            }
        }
    const gx::GXPoint& p = getPosition();
    // With nothing measured the extremes still hold their starting values, so an empty rectangle
    // at the node's position is returned instead.
    if (!found)
        return gx::GXRect(p.x, p.y, 0, 0);
    return gx::GXRect(p.x + minX, p.y + minY, maxX - minX, maxY - minY);
}

void SkeletonRenderer::draw()
{
    gx::GXGLProgram* program = getShaderProgram();
    if (!program || !_skeleton)
        return;
    gx::gxGLUseProgram(program->getProgram());
    program->setUniformsForBuiltins();
    if (!s_batch) {
        s_batch = new PolygonBatch<gx::gxV3F_C4B_T2F>();
        s_twoColorBatch = new PolygonBatch<gxV3F_C4B_C4B_T2F>();
    }
    // The shader set on the node decides the vertex layout: only the two-colour tint program gets
    // vertices with a second colour.
    const bool twoColor = program == gx::GXShaderCache::sharedShaderCache()->programForKey(gx::kGXShader_TwoColorTint);
    // Nothing has been batched yet at this point, so leaving early needs no flush.
    if (getDisplayedOpacity() == 0 || _skeleton->color.a == 0)
        return;
    const gx::gxColor3B& c = getDisplayedColor();
    const Color nodeColor{c.r / 255.f, c.g / 255.f, c.b / 255.f, getDisplayedOpacity() / 255.f};
    for (Slot* slot : _skeleton->getDrawOrder())
        drawSlot(*slot, twoColor, nodeColor);
    // Closes a clip whose end slot did not come up in the draw order, so that it cannot carry over
    // into the next draw.
    _clipper->clipEnd();
    // The batches are shared and do not record a shader, so they must be emptied while this node's
    // program and uniforms are still in use.
    s_batch->flush();
    s_twoColorBatch->flush();
}

namespace {

// Premultiplied colours already contain their alpha, so multiplying by it again while blending
// would darken them.
unsigned int sourceFactor(bool premultiplied) { return premultiplied ? GL_ONE : GL_SRC_ALPHA; }

// Only the additive and normal modes depend on premultiplication; multiply and screen use fixed
// factors.
gx::gxBlendFunc blendFor(BlendMode mode, bool premultiplied)
{
    switch (mode) {
    case BlendMode::Additive:
        return {sourceFactor(premultiplied), GL_ONE};
    case BlendMode::Multiply:
        return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case BlendMode::Screen:
        return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    default:
        return {sourceFactor(premultiplied), GL_ONE_MINUS_SRC_ALPHA};
    }
}

// Positions (x, y) of every vertex, stride in floats, from the attachment.
void writePositions(const Slot& slot, Attachment* attachment, float* out, int stride)
{
    if (attachment->getType() == AttachmentType::Region)
        static_cast<RegionAttachment*>(attachment)->computeWorldVertices(slot.getBone(), out, 0, stride);
    else {
        auto* mesh = static_cast<MeshAttachment*>(attachment);
        mesh->computeWorldVertices(slot, 0, mesh->getWorldVerticesLength(), out, 0, stride);
    }
}

template <class Vertex>
void copyTexCoords(const Triangles<gx::gxV3F_C4B_T2F>& from, std::vector<Vertex>& to)
{
    to.resize(from.vertices.size());
    for (std::size_t i = 0; i < to.size(); ++i) {
        to[i] = Vertex();
        to[i].texCoords = from.vertices[i].texCoords;
    }
}

// Same scheme as setAttribPointers(): one specialization per layout. The one-colour version
// ignores the dark colour, so emit() can pass both without knowing the layout.
template <class Vertex>
void setColors(Vertex* v, int count, gx::gxColor4B light, gx::gxColor4B dark);

template <>
void setColors(gx::gxV3F_C4B_T2F* v, int count, gx::gxColor4B light, gx::gxColor4B)
{
    for (int i = 0; i < count; ++i)
        v[i].colors = light;
}

template <>
void setColors(gxV3F_C4B_C4B_T2F* v, int count, gx::gxColor4B light, gx::gxColor4B dark)
{
    for (int i = 0; i < count; ++i)
        v[i].colors = light, v[i].colors2 = dark;
}

// What drawSlot() has worked out for one slot, handed to emit(). The pointers are borrowed for the
// length of that call.
struct SlotDraw {
    Slot* slot;
    Attachment* attachment;
    AttachmentVertices* source;
    gx::gxBlendFunc blend;
    gx::gxColor4B light, dark;
};

// Builds one slot's triangles in the batch's layout, clips them if needed and adds them to the
// batch. Colours come last and are written straight into the batch, since clipping may change the
// number of vertices.
template <class Vertex>
void emit(const SlotDraw& d, PolygonBatch<Vertex>& batch, SkeletonClipping& clipper)
{
    // Spine counts strides in floats, not bytes, so a 24-byte vertex gives 6. Positions are
    // written from the start of each vertex, so x and y must be its first two floats.
    const int stride = sizeof(Vertex) / sizeof(float);
    std::vector<Vertex> vertices;
    copyTexCoords(d.source->triangles, vertices);
    writePositions(*d.slot, d.attachment, reinterpret_cast<float*>(vertices.data()), stride);
    std::vector<unsigned short> indices = d.source->triangles.indices;
    if (clipper.isClipping()) {
        const auto* floats = reinterpret_cast<const float*>(vertices.data());
        const int uvOffset = offsetof(Vertex, texCoords) / sizeof(float);
        clipper.clipTriangles(floats, stride, indices.data(), static_cast<int>(indices.size()), floats + uvOffset,
                              stride);
        const auto& cv = clipper.getClippedVertices();
        const auto& cu = clipper.getClippedUVs();
        // Clipping can add or remove vertices, so the list is rebuilt from the clipper's output.
        // The old indices no longer fit it and are replaced as well.
        vertices.assign(cv.size() / 2, Vertex());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            vertices[i].vertices = {cv[i * 2], cv[i * 2 + 1], 0};
            vertices[i].texCoords = {cu[i * 2], cu[i * 2 + 1]};
        }
        indices = clipper.getClippedTriangles();
    }
    // Happens when the clip removes the whole attachment.
    if (vertices.empty())
        return;
    if (int(vertices.size()) > PolygonBatch<Vertex>::kMaxVertices ||
        int(indices.size()) > PolygonBatch<Vertex>::kMaxIndices) {
        gx::log(gx::LogSeverity::error, "",
                "Spine: attachment " + d.attachment->getName() + " is larger than a batch and is not drawn");
        return;
    }
    Vertex* added =
        batch.addTriangles(d.source->texture, d.blend.src, d.blend.dst, vertices.data(),
                           static_cast<int>(vertices.size()), indices.data(), static_cast<int>(indices.size()));
    setColors(added, static_cast<int>(vertices.size()), d.light, d.dark);
}

} // namespace

// Draws one slot or updates the clip. Every path except the one that starts a clip ends with
// clipEnd(slot), because a clip may be due to end at this slot even if the slot itself shows
// nothing.
void SkeletonRenderer::drawSlot(Slot& slot, bool twoColor, const Color& node)
{
    Attachment* attachment = slot.attachment;
    if (!attachment || slot.color.a == 0) {
        _clipper->clipEnd(slot);
        return;
    }
    if (attachment->getType() == AttachmentType::Clipping) {
        _clipper->clipStart(slot, static_cast<ClippingAttachment*>(attachment));
        return;
    }
    const Color* attachmentColor = nullptr;
    if (attachment->getType() == AttachmentType::Region)
        attachmentColor = &static_cast<RegionAttachment*>(attachment)->color;
    else if (attachment->getType() == AttachmentType::Mesh)
        attachmentColor = &static_cast<MeshAttachment*>(attachment)->color;
    auto* source = static_cast<AttachmentVertices*>(attachment->getRendererObject());
    const Color& skel = _skeleton->color;
    // The product of four alphas from 0 to 1, brought to the 0 to 255 range. Attachments without a
    // colour of their own get 0 and are skipped below.
    const float alpha = attachmentColor ? node.a * skel.a * slot.color.a * attachmentColor->a * 255 : 0;
    if (!attachmentColor || !source || alpha == 0) {
        _clipper->clipEnd(slot);
        return;
    }
    // With premultiplied alpha the colours are scaled by alpha instead of 255. For a white slot
    // whose alphas multiply to 0.5, alpha is 127.5, so red is stored as 127 when premultiplied and
    // as 255 otherwise.
    const float multiplier = _premultipliedAlpha ? alpha : 255;
    const float r = node.r * skel.r * attachmentColor->r * multiplier;
    const float g = node.g * skel.g * attachmentColor->g * multiplier;
    const float b = node.b * skel.b * attachmentColor->b * multiplier;
    const unsigned char darkAlpha = _premultipliedAlpha ? 255 : 0;
    SlotDraw d{&slot,
               attachment,
               source,
               blendFor(slot.getData().blendMode, _premultipliedAlpha),
               {toByte(r * slot.color.r), toByte(g * slot.color.g), toByte(b * slot.color.b), toByte(alpha)},
               {0, 0, 0, darkAlpha}};
    // The dark colour shares the node, skeleton and attachment tint but takes the slot's dark
    // colour in place of its light one. Slots without one keep black.
    if (slot.getData().hasDarkColor)
        d.dark = {toByte(r * slot.darkColor.r), toByte(g * slot.darkColor.g), toByte(b * slot.darkColor.b), darkAlpha};
    if (twoColor)
        emit(d, *s_twoColorBatch, *_clipper);
    else
        emit(d, *s_batch, *_clipper);
    _clipper->clipEnd(slot);
}

// ---- animation ----

SkeletonAnimation* SkeletonAnimation::createFromFiles(const std::string& skeletonFile, const std::string& atlasFile,
                                                      float scale)
{
    auto* node = new SkeletonAnimation();
    return gx::gxKeepIfInitialised(node, node->init() && node->initFromFiles(skeletonFile, atlasFile, scale));
}

SkeletonAnimation::~SkeletonAnimation()
{
    // The state data is reached through the state, so the pointer is fetched before the state is
    // deleted. The skeleton data both rely on is freed afterwards by the base destructor.
    AnimationStateData* data = _state ? _state->getData() : nullptr;
    delete _state;
    if (_ownsStateData)
        delete data;
}

void SkeletonAnimation::setUpSkeleton()
{
    SkeletonRenderer::setUpSkeleton();
    _ownsStateData = true;
    // The state data is built from _skeletonData, which initFromFiles() sets before calling setup.
    _state = new AnimationState(new AnimationStateData(_skeletonData));
    _state->rendererObject = this;
    _firstDraw = true;
}

void SkeletonAnimation::update(float dt)
{
    SkeletonRenderer::update(dt);
    if (!_state)
        return;
    // The order matters: advance the tracks, write their values into the bones, then derive the
    // world transforms that drawing and measuring read. The base update has already set the
    // skeleton's x and y, so they are included.
    _state->update(dt);
    _state->apply(*_skeleton);
    _skeleton->updateWorldTransform();
    // The pose moved; an idle loop is shown at the ambient rate.
    std::optional<gx::AmbientChanges> ambient;
    // The optional keeps the object alive beyond the if, so it still exists when
    // noteContentChanged() is called and is destroyed when the function returns.
    if (_state->onlyLoops())
        ambient.emplace();
    noteContentChanged();
}

void SkeletonAnimation::draw()
{
    // Applies the animation once without advancing time, so a node drawn before its first
    // scheduled update does not appear in the setup pose.
    if (_firstDraw) {
        _firstDraw = false;
        update(0);
    }
    SkeletonRenderer::draw();
}

// Returns null if the name is unknown or no skeleton data is loaded, so callers must check before
// using the entry. The state needs no check of its own: it is created during the same setup that
// follows loading the data.
TrackEntry* SkeletonAnimation::playAnimation(int trackIndex, const std::string& name, bool loop)
{
    Animation* animation = _skeletonData ? _skeletonData->findAnimation(name) : nullptr;
    if (!animation) {
        gx::GXLog("Spine: Animation not found: %s", name.c_str());
        return nullptr;
    }
    return _state->setAnimation(trackIndex, animation, loop);
}

} // namespace spine
