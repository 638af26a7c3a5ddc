#pragma once
// Our own small skeletal-animation runtime (formats in FORMAT.md beside this
// library): atlas pages and regions, skeleton data with bones, slots and
// region, mesh, bounding-box and clipping attachments, the posed skeleton,
// convex clipping, and an animation state with tracks and loops. Readers
// validate a whole file before handing out data: bad input gives null and
// an error text, never a half-built skeleton. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace spine {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
};

// ---- file access and textures, provided by the engine side ----

class Extension {
public:
    virtual ~Extension() = default;
    // The whole file, or empty with ok false.
    virtual std::vector<char> readFile(const std::string& path, bool& ok) = 0;
};
// Defined by the engine side of this library.
Extension* getDefaultExtension();

enum class TextureFilter {
    Unknown,
    Nearest,
    Linear,
    MipMap,
    MipMapNearestNearest,
    MipMapLinearNearest,
    MipMapNearestLinear,
    MipMapLinearLinear
};
enum class TextureWrap { MirroredRepeat, ClampToEdge, Repeat };

struct AtlasPage {
    std::string name;
    TextureFilter minFilter = TextureFilter::Linear;
    TextureFilter magFilter = TextureFilter::Linear;
    TextureWrap uWrap = TextureWrap::ClampToEdge;
    TextureWrap vWrap = TextureWrap::ClampToEdge;
    int width = 0;
    int height = 0;
    void* rendererObject = nullptr;
};

struct AtlasRegion {
    std::string name;
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
};

class TextureLoader {
public:
    virtual ~TextureLoader() = default;
    virtual void loadPage(AtlasPage& page, const std::string& path) = 0;
    virtual void unloadTexture(void* texture) = 0;
};

class Atlas {
public:
    // Null with error set when the file cannot be read or is not a valid atlas.
    static std::unique_ptr<Atlas> createFromFile(const std::string& path, TextureLoader* loader, std::string* error);
    static std::unique_ptr<Atlas> createFromData(const std::string& json, const std::string& folder,
                                                 TextureLoader* loader, std::string* error);
    ~Atlas();
    const AtlasRegion* findRegion(const std::string& name) const;
    const std::vector<AtlasPage>& getPages() const { return _pages; }
    const AtlasPage& pageOf(const AtlasRegion& region) const { return _pages[region.page]; }

private:
    Atlas() = default;
    std::vector<AtlasPage> _pages;
    std::vector<AtlasRegion> _regions;
    TextureLoader* _loader = nullptr;
};

// ---- attachments ----

enum class AttachmentType { Region, Mesh, BoundingBox, Clipping };
enum class BlendMode { Normal, Additive, Multiply, Screen };

class Bone;
class Slot;
struct SlotData;

class Attachment {
public:
    explicit Attachment(std::string name, AttachmentType type) : _name(std::move(name)), _type(type) {}
    virtual ~Attachment();
    const std::string& getName() const { return _name; }
    AttachmentType getType() const { return _type; }
    // Engine data prepared once per attachment; disposed with it.
    void setRendererObject(void* object, std::function<void(void*)> dispose);
    void* getRendererObject() const { return _rendererObject; }

private:
    std::string _name;
    AttachmentType _type;
    void* _rendererObject = nullptr;
    std::function<void(void*)> _dispose;
};

class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(const std::string& name) : Attachment(name, AttachmentType::Region) {}
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Color color;
    const AtlasRegion* region = nullptr;
    const AtlasPage* page = nullptr;
    // Corners bottom-left, top-left, top-right, bottom-right; u, v pairs in that order.
    float offset[8] = {};
    float uvs[8] = {};
    void updateOffset();
    void updateUVs();
    void computeWorldVertices(const Bone& bone, float* out, int offset, int stride) const;
};

// Polygon attachments: vertices are x, y pairs in the bone's space.
class VertexAttachment : public Attachment {
public:
    using Attachment::Attachment;
    std::vector<float> vertices;
    int getWorldVerticesLength() const { return static_cast<int>(vertices.size()); }
    void computeWorldVertices(const Slot& slot, int start, int count, float* out, int offset, int stride) const;
};

class MeshAttachment : public VertexAttachment {
public:
    explicit MeshAttachment(const std::string& name) : VertexAttachment(name, AttachmentType::Mesh) {}
    std::vector<float> regionUVs; // 0..1 inside the region
    std::vector<float> uvs;       // in the page
    std::vector<unsigned short> triangles;
    Color color;
    const AtlasRegion* region = nullptr;
    const AtlasPage* page = nullptr;
    void updateUVs();
};

class BoundingBoxAttachment : public VertexAttachment {
public:
    explicit BoundingBoxAttachment(const std::string& name) : VertexAttachment(name, AttachmentType::BoundingBox) {}
};

class ClippingAttachment : public VertexAttachment {
public:
    explicit ClippingAttachment(const std::string& name) : VertexAttachment(name, AttachmentType::Clipping) {}
    const SlotData* endSlot = nullptr;
};

class AttachmentLoader {
public:
    virtual ~AttachmentLoader() = default;
    // Null when the attachment cannot be made (a region missing from the atlas).
    virtual std::unique_ptr<RegionAttachment> newRegionAttachment(const std::string& name, const std::string& path,
                                                                  std::string* error) = 0;
    virtual std::unique_ptr<MeshAttachment> newMeshAttachment(const std::string& name, const std::string& path,
                                                              std::string* error) = 0;
    // Called once an attachment's fields are all read.
    virtual void configureAttachment(Attachment* attachment) = 0;
};

class AtlasAttachmentLoader : public AttachmentLoader {
public:
    explicit AtlasAttachmentLoader(Atlas* atlas) : _atlas(atlas) {}
    std::unique_ptr<RegionAttachment> newRegionAttachment(const std::string& name, const std::string& path,
                                                          std::string* error) override;
    std::unique_ptr<MeshAttachment> newMeshAttachment(const std::string& name, const std::string& path,
                                                      std::string* error) override;
    void configureAttachment(Attachment*) override {}

protected:
    Atlas* _atlas;
};

// ---- setup data ----

struct BoneData {
    int index = 0;
    std::string name;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    int index = 0;
    std::string name;
    int bone = 0;
    Color color;
    bool hasDarkColor = false;
    Color darkColor{0, 0, 0, 1};
    std::string attachmentName;
    BlendMode blendMode = BlendMode::Normal;
};

// Attachments by slot index and attachment name.
class Skin {
public:
    explicit Skin(std::string name) : _name(std::move(name)) {}
    const std::string& getName() const { return _name; }
    void setAttachment(int slot, const std::string& name, std::unique_ptr<Attachment> attachment);
    Attachment* getAttachment(int slot, const std::string& name) const;

private:
    std::string _name;
    std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>> _attachments;
};

struct Keyframe {
    float time = 0;
    float values[4] = {};
    std::string name; // attachment keys
};

enum class TimelineType { Rotate, Translate, Scale, Attachment, Color };

struct Timeline {
    TimelineType type = TimelineType::Rotate;
    int target = 0; // bone or slot index
    std::vector<Keyframe> frames;
};

class Animation {
public:
    Animation(std::string name, std::vector<Timeline> timelines, float duration);
    const std::string& getName() const { return _name; }
    float getDuration() const { return _duration; }
    const std::vector<Timeline>& getTimelines() const { return _timelines; }

private:
    std::string _name;
    std::vector<Timeline> _timelines;
    float _duration;
};

class SkeletonData {
public:
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<Animation>> animations;
    Animation* findAnimation(const std::string& name) const;
    int findSlot(const std::string& name) const;
    int findBone(const std::string& name) const;
};

class SkeletonJson {
public:
    explicit SkeletonJson(AttachmentLoader* loader) : _loader(loader) {}
    float scale = 1;
    std::unique_ptr<SkeletonData> readSkeletonDataFile(const std::string& path);
    std::unique_ptr<SkeletonData> readSkeletonData(const std::string& json);
    const std::string& getError() const { return _error; }

private:
    AttachmentLoader* _loader;
    std::string _error;
};

// ---- posed skeleton ----

class Bone {
public:
    explicit Bone(const BoneData& data) : _data(data) {}
    const BoneData& getData() const { return _data; }
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    void setToSetupPose();

private:
    const BoneData& _data;
};

class Slot {
public:
    Slot(const SlotData& data, Bone& bone) : _data(data), _bone(bone) {}
    const SlotData& getData() const { return _data; }
    Bone& getBone() const { return _bone; }
    Color color;
    Color darkColor;
    Attachment* attachment = nullptr;

private:
    const SlotData& _data;
    Bone& _bone;
};

class Skeleton {
public:
    explicit Skeleton(SkeletonData* data);
    SkeletonData* getData() const { return _data; }
    std::vector<std::unique_ptr<Bone>>& getBones() { return _bones; }
    std::vector<std::unique_ptr<Slot>>& getSlots() { return _slots; }
    std::vector<Slot*>& getDrawOrder() { return _drawOrder; }
    Slot* findSlot(const std::string& name) const;
    Attachment* getAttachment(int slot, const std::string& name) const;
    void setToSetupPose();
    void setSlotsToSetupPose();
    void setBonesToSetupPose();
    void updateWorldTransform();
    void update(float delta) { time += delta; }
    Color color;
    float x = 0, y = 0;
    float time = 0;

private:
    SkeletonData* _data;
    std::vector<std::unique_ptr<Bone>> _bones;
    std::vector<std::unique_ptr<Slot>> _slots;
    std::vector<Slot*> _drawOrder;
};

// Clips triangles against the convex polygon of a clipping attachment, from
// its slot up to its end slot.
class SkeletonClipping {
public:
    void clipStart(const Slot& slot, const ClippingAttachment* clip);
    void clipEnd(const Slot& slot);
    void clipEnd();
    bool isClipping() const { return _clipSlot != nullptr; }
    // positions: x, y pairs with the given stride in floats; uvs: u, v pairs likewise.
    void clipTriangles(const float* positions, int stride, const unsigned short* triangles, int triangleCount,
                       const float* uvs, int uvStride);
    const std::vector<float>& getClippedVertices() const { return _vertices; }
    const std::vector<float>& getClippedUVs() const { return _uvs; }
    const std::vector<unsigned short>& getClippedTriangles() const { return _triangles; }

private:
    const Slot* _clipSlot = nullptr;
    const ClippingAttachment* _clip = nullptr;
    std::vector<float> _polygon;
    std::vector<float> _vertices, _uvs;
    std::vector<unsigned short> _triangles;
};

// ---- animation state ----

class AnimationStateData {
public:
    explicit AnimationStateData(SkeletonData* data) : _data(data) {}
    SkeletonData* getSkeletonData() const { return _data; }

private:
    SkeletonData* _data;
};

struct TrackEntry {
    int trackIndex = 0;
    Animation* animation = nullptr;
    bool loop = false;
    float trackTime = 0;
};

class AnimationState {
public:
    explicit AnimationState(AnimationStateData* data) : _data(data) {}
    AnimationStateData* getData() const { return _data; }
    TrackEntry* setAnimation(int trackIndex, Animation* animation, bool loop);
    TrackEntry* getCurrent(int trackIndex);
    void clearTrack(int trackIndex);
    // True when at least one track plays and every track loops: an idle loop.
    bool onlyLoops() const;
    void update(float delta);
    void apply(Skeleton& skeleton) const;
    void* rendererObject = nullptr;

private:
    AnimationStateData* _data;
    std::map<int, std::unique_ptr<TrackEntry>> _tracks;
};

} // namespace spine
