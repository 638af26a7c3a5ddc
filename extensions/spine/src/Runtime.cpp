/*
 * Poses a skeleton from shared data and turns its attachments into world-space vertices, clipped
 * where a clip is active. Slots point at attachments that a skin in the SkeletonData owns, so the
 * data must outlive the skeleton. For a frame, AnimationState::update adds time to the tracks,
 * apply writes sampled local values into bones and slots, and updateWorldTransform turns those
 * into world matrices. Vertex computation reads the matrices, so it comes last.
 */
#include "gxspine/Runtime.h"

#include <algorithm>
#include <cmath>

namespace spine {

namespace {
constexpr float kDegRad = 3.14159265358979323846f / 180.f;
}

// ---- attachments ----

Attachment::~Attachment()
{
    if (_rendererObject && _dispose)
        _dispose(_rendererObject);
}

// Takes over object together with the function that frees it. The old pair is used before either
// field is overwritten, because afterwards the old object could no longer be reached.
void Attachment::setRendererObject(void* object, std::function<void(void*)> dispose)
{
    if (_rendererObject && _dispose)
        _dispose(_rendererObject);
    _rendererObject = object;
    _dispose = std::move(dispose);
}

// Builds the four corners in bone space: scale about the centre, rotate, then move by x, y. With
// width 40, height 20, scale 1, rotation 90 and x = y = 0, the corner (-20, -10) becomes (10,
// -20). computeWorldVertices reads only this result, so a changed size or position needs another
// call.
void RegionAttachment::updateOffset()
{
    const float localX = -width / 2 * scaleX, localY = -height / 2 * scaleY;
    const float localX2 = width / 2 * scaleX, localY2 = height / 2 * scaleY;
    const float cosR = std::cos(rotation * kDegRad), sinR = std::sin(rotation * kDegRad);
    const float corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        offset[i] = corners[i] * cosR - corners[i + 1] * sinR + x;
        offset[i + 1] = corners[i] * sinR + corners[i + 1] * cosR + y;
    }
}

void RegionAttachment::updateUVs()
{
    if (!region)
        return;
    // Same corner order as in updateOffset, starting at (-x, -y); the two lists match by position
    // alone, so they can only be reordered together.
    const float values[8] = {region->u,  region->v2, region->u,  region->v,
                             region->u2, region->v,  region->u2, region->v2};
    std::copy(values, values + 8, uvs);
}

void RegionAttachment::computeWorldVertices(const Bone& bone, float* out, int start, int stride) const
{
    for (int i = 0; i < 4; ++i) {
        const float ox = offset[i * 2], oy = offset[i * 2 + 1];
        out[start + i * stride] = ox * bone.a + oy * bone.b + bone.worldX;
        out[start + i * stride + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

// start and count are in floats of the vertices list, two for each point, while offset and stride
// are in floats of out.
void VertexAttachment::computeWorldVertices(const Slot& slot, int start, int count, float* out, int offset,
                                            int stride) const
{
    const Bone& bone = slot.getBone();
    for (int i = start, w = offset; i < start + count; i += 2, w += stride) {
        const float vx = vertices[i], vy = vertices[i + 1];
        out[w] = vx * bone.a + vy * bone.b + bone.worldX;
        out[w + 1] = vx * bone.c + vy * bone.d + bone.worldY;
    }
}

// Maps UVs relative to the region onto its rectangle in the page: with u = 0.25 and u2 = 0.5, a
// relative 0.5 becomes 0.375. Needs another call after regionUVs or region changes.
void MeshAttachment::updateUVs()
{
    uvs.resize(regionUVs.size());
    if (!region)
        return;
    const float w = region->u2 - region->u, h = region->v2 - region->v;
    for (std::size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        uvs[i] = region->u + regionUVs[i] * w;
        uvs[i + 1] = region->v + regionUVs[i + 1] * h;
    }
}

// error is written without a check, so it must point to a string. The attachment keeps a pointer
// into the atlas, which has to outlive it.
std::unique_ptr<RegionAttachment>
AtlasAttachmentLoader::newRegionAttachment(const std::string& name, const std::string& path, std::string* error)
{
    const AtlasRegion* region = _atlas->findRegion(path);
    if (!region) {
        *error = "region not found in the atlas: " + path + " (attachment " + name + ")";
        return nullptr;
    }
    auto attachment = std::make_unique<RegionAttachment>(name);
    attachment->region = region;
    attachment->page = &_atlas->pageOf(*region);
    attachment->updateUVs();
    return attachment;
}

// Leaves the UVs alone, unlike the region case: regionUVs are still empty here, and the reader
// runs updateUVs once it has filled them.
std::unique_ptr<MeshAttachment> AtlasAttachmentLoader::newMeshAttachment(const std::string& name,
                                                                         const std::string& path, std::string* error)
{
    const AtlasRegion* region = _atlas->findRegion(path);
    if (!region) {
        *error = "region not found in the atlas: " + path + " (attachment " + name + ")";
        return nullptr;
    }
    auto attachment = std::make_unique<MeshAttachment>(name);
    attachment->region = region;
    attachment->page = &_atlas->pageOf(*region);
    return attachment;
}

// ---- skins, animations, data ----

void Skin::setAttachment(int slot, const std::string& name, std::unique_ptr<Attachment> attachment)
{
    _attachments[{slot, name}] = std::move(attachment);
}

Attachment* Skin::getAttachment(int slot, const std::string& name) const
{
    auto it = _attachments.find({slot, name});
    return it == _attachments.end() ? nullptr : it->second.get();
}

Animation::Animation(std::string name, std::vector<Timeline> timelines, float duration)
    : _name(std::move(name)), _timelines(std::move(timelines)), _duration(duration)
{}

Animation* SkeletonData::findAnimation(const std::string& name) const
{
    for (const auto& animation : animations)
        if (animation->getName() == name)
            return animation.get();
    return nullptr;
}

int SkeletonData::findSlot(const std::string& name) const
{
    for (const SlotData& slot : slots)
        if (slot.name == name)
            return slot.index;
    return -1;
}

int SkeletonData::findBone(const std::string& name) const
{
    for (const BoneData& bone : bones)
        if (bone.name == name)
            return bone.index;
    return -1;
}

// ---- skeleton ----

void Bone::setToSetupPose()
{
    x = _data.x;
    y = _data.y;
    rotation = _data.rotation;
    scaleX = _data.scaleX;
    scaleY = _data.scaleY;
}

// Bones come first because each slot is tied to its bone. Both live behind unique_ptr, so the raw
// pointers in _drawOrder survive the growth of the vectors.
Skeleton::Skeleton(SkeletonData* data) : _data(data)
{
    for (const BoneData& bone : data->bones)
        _bones.push_back(std::make_unique<Bone>(bone));
    for (const SlotData& slot : data->slots) {
        _slots.push_back(std::make_unique<Slot>(slot, *_bones[slot.bone]));
        _drawOrder.push_back(_slots.back().get());
    }
    setToSetupPose();
}

Slot* Skeleton::findSlot(const std::string& name) const
{
    for (const auto& slot : _slots)
        if (slot->getData().name == name)
            return slot.get();
    return nullptr;
}

Attachment* Skeleton::getAttachment(int slot, const std::string& name) const
{
    return _data->defaultSkin ? _data->defaultSkin->getAttachment(slot, name) : nullptr;
}

void Skeleton::setToSetupPose()
{
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose()
{
    for (auto& bone : _bones)
        bone->setToSetupPose();
}

void Skeleton::setSlotsToSetupPose()
{
    // Also undoes a changed draw order by putting the slots back in the order of the data.
    _drawOrder.clear();
    for (auto& slot : _slots) {
        _drawOrder.push_back(slot.get());
        const SlotData& data = slot->getData();
        slot->color = data.color;
        slot->darkColor = data.darkColor;
        slot->attachment = data.attachmentName.empty() ? nullptr : getAttachment(data.index, data.attachmentName);
    }
}

void Skeleton::updateWorldTransform()
{
    // Parents precede their children (checked when the data was read).
    for (auto& bone : _bones) {
        const float cosR = std::cos(bone->rotation * kDegRad), sinR = std::sin(bone->rotation * kDegRad);
        const float la = cosR * bone->scaleX, lb = -sinR * bone->scaleY;
        const float lc = sinR * bone->scaleX, ld = cosR * bone->scaleY;
        const int parentIndex = bone->getData().parent;
        // A bone without a parent takes the skeleton's own position, which its descendants inherit
        // through worldX and worldY.
        if (parentIndex < 0) {
            bone->a = la, bone->b = lb, bone->c = lc, bone->d = ld;
            bone->worldX = bone->x + x;
            bone->worldY = bone->y + y;
            continue;
        }
        // Uses the parent's matrix from this same pass. For a parent turned by 90 degrees at (5,
        // 0), a = 0, b = -1, c = 1 and d = 0, so a child at local (10, 0) lands at (5, 10).
        const Bone& p = *_bones[parentIndex];
        bone->worldX = p.a * bone->x + p.b * bone->y + p.worldX;
        bone->worldY = p.c * bone->x + p.d * bone->y + p.worldY;
        bone->a = p.a * la + p.b * lc;
        bone->b = p.a * lb + p.b * ld;
        bone->c = p.c * la + p.d * lc;
        bone->d = p.c * lb + p.d * ld;
    }
}

// ---- clipping ----

namespace {

struct ClipVertex {
    float x, y, u, v;
};

// Keeps the part of the polygon on the inner side of edge (a, b) of a counter-clockwise clip.
std::vector<ClipVertex> clipEdge(const std::vector<ClipVertex>& input, float ax, float ay, float bx, float by)
{
    std::vector<ClipVertex> out;
    // Positive to the left of the edge, zero on it. For the edge (0, 0) to (10, 0), a point with y
    // = 3 gives 30 and one with y = -1 gives -10.
    auto side = [&](const ClipVertex& p) { return (bx - ax) * (p.y - ay) - (by - ay) * (p.x - ax); };
    for (std::size_t i = 0; i < input.size(); ++i) {
        const ClipVertex& cur = input[i];
        const ClipVertex& next = input[(i + 1) % input.size()];
        const float sc = side(cur), sn = side(next);
        if (sc >= 0)
            out.push_back(cur);
        if ((sc >= 0) != (sn >= 0)) {
            // The ends lie on different sides here, so the divisor is not zero. With 30 and -10, t
            // is 0.75; texture coordinates use the same factor so that the picture stays in place.
            const float t = sc / (sc - sn);
            out.push_back({cur.x + (next.x - cur.x) * t, cur.y + (next.y - cur.y) * t, cur.u + (next.u - cur.u) * t,
                           cur.v + (next.v - cur.v) * t});
        }
    }
    return out;
}

} // namespace

void SkeletonClipping::clipStart(const Slot& slot, const ClippingAttachment* clip)
{
    // Clips do not nest: while one is active another is ignored, as is a clip with fewer than
    // three points.
    if (_clipSlot || !clip || clip->vertices.size() < 6)
        return;
    _clipSlot = &slot;
    _clip = clip;
    _polygon.resize(clip->vertices.size());
    clip->computeWorldVertices(slot, 0, clip->getWorldVerticesLength(), _polygon.data(), 0, 2);
    // Counter-clockwise, so the inner side of every edge is on its left.
    float area = 0;
    // Shoelace sum, twice the signed area. The clockwise square (0, 0), (0, 1), (1, 1), (1, 0)
    // gives -2 and is reversed below, point by point so that every x keeps its y.
    for (std::size_t i = 0; i < _polygon.size(); i += 2) {
        const std::size_t j = (i + 2) % _polygon.size();
        area += _polygon[i] * _polygon[j + 1] - _polygon[j] * _polygon[i + 1];
    }
    if (area < 0)
        for (std::size_t i = 0, j = _polygon.size() - 2; i < j; i += 2, j -= 2) {
            std::swap(_polygon[i], _polygon[j]);
            std::swap(_polygon[i + 1], _polygon[j + 1]);
        }
}

// Ends the clip only at its end slot, found by comparing SlotData addresses, so slot must come
// from a skeleton of the same data.
void SkeletonClipping::clipEnd(const Slot& slot)
{
    if (_clipSlot && _clip && _clip->endSlot == &slot.getData())
        clipEnd();
}

void SkeletonClipping::clipEnd()
{
    _clipSlot = nullptr;
    _clip = nullptr;
    _polygon.clear();
}

// triangleCount is the number of indices, three for each triangle. Each triangle is cut by the
// clip's edges in turn, which leaves the part inside all of them; that is the clip shape itself
// when it is convex. The output replaces that of the previous call, and with no active clip
// triangles pass uncut.
void SkeletonClipping::clipTriangles(const float* positions, int stride, const unsigned short* triangles,
                                     int triangleCount, const float* uvs, int uvStride)
{
    _vertices.clear();
    _uvs.clear();
    _triangles.clear();
    for (int t = 0; t + 2 < triangleCount; t += 3) {
        std::vector<ClipVertex> poly;
        for (int k = 0; k < 3; ++k) {
            const int i = triangles[t + k];
            poly.push_back(
                {positions[i * stride], positions[i * stride + 1], uvs[i * uvStride], uvs[i * uvStride + 1]});
        }
        for (std::size_t e = 0; e < _polygon.size() && !poly.empty(); e += 2) {
            const std::size_t n = (e + 2) % _polygon.size();
            poly = clipEdge(poly, _polygon[e], _polygon[e + 1], _polygon[n], _polygon[n + 1]);
        }
        if (poly.size() < 3)
            continue;
        const auto base = static_cast<unsigned short>(_vertices.size() / 2);
        for (const ClipVertex& v : poly) {
            _vertices.insert(_vertices.end(), {v.x, v.y});
            _uvs.insert(_uvs.end(), {v.u, v.v});
        }
        // The cut triangle is convex, so a fan from its first vertex covers it: five vertices give
        // (0, 1, 2), (0, 2, 3) and (0, 3, 4), each shifted by base.
        for (std::size_t k = 1; k + 1 < poly.size(); ++k)
            _triangles.insert(_triangles.end(),
                              {base, static_cast<unsigned short>(base + k), static_cast<unsigned short>(base + k + 1)});
    }
}

// ---- animation state ----

TrackEntry* AnimationState::setAnimation(int trackIndex, Animation* animation, bool loop)
{
    if (!animation)
        return nullptr;
    auto entry = std::make_unique<TrackEntry>();
    entry->trackIndex = trackIndex;
    entry->animation = animation;
    entry->loop = loop;
    // Taken before the move empties entry. The assignment then destroys the track's former entry,
    // so older pointers to it become invalid.
    TrackEntry* result = entry.get();
    _tracks[trackIndex] = std::move(entry);
    return result;
}

TrackEntry* AnimationState::getCurrent(int trackIndex)
{
    auto it = _tracks.find(trackIndex);
    return it == _tracks.end() ? nullptr : it->second.get();
}

void AnimationState::clearTrack(int trackIndex) { _tracks.erase(trackIndex); }

// True only if at least one track has an animation and every such track loops; without tracks the
// answer is false.
bool AnimationState::onlyLoops() const
{
    bool any = false;
    for (const auto& [index, track] : _tracks) {
        if (!track || !track->animation)
            continue;
        if (!track->loop)
            return false;
        any = true;
    }
    return any;
}

void AnimationState::update(float delta)
{
    for (auto& track : _tracks)
        track.second->trackTime += delta;
}

namespace {

// Index of the last frame at or before time (frames are sorted).
std::size_t frameAt(const std::vector<Keyframe>& frames, float time)
{
    std::size_t i = 0;
    while (i + 1 < frames.size() && frames[i + 1].time <= time)
        ++i;
    return i;
}

void sample(const Timeline& line, float time, float* out, int count)
{
    const auto& frames = line.frames;
    const std::size_t i = frameAt(frames, time);
    // Up to the first key and from the last one on, the value is held, not extrapolated.
    if (time <= frames[i].time || i + 1 == frames.size()) {
        std::copy(frames[i].values, frames[i].values + count, out);
        return;
    }
    const Keyframe& a = frames[i];
    const Keyframe& b = frames[i + 1];
    // Needs b.time > a.time, which the reader ensures by demanding growing key times. Keys of 10
    // at time 1 and 20 at time 3 give t = 0.25 and a value of 12.5 at time 1.5.
    const float t = (time - a.time) / (b.time - a.time);
    for (int k = 0; k < count; ++k)
        out[k] = a.values[k] + (b.values[k] - a.values[k]) * t;
}

void applyTimeline(const Timeline& line, float time, Skeleton& skeleton)
{
    // Before its first key a timeline leaves the pose as it found it.
    if (line.frames.empty() || time < line.frames.front().time)
        return;
    float v[4];
    switch (line.type) {
    case TimelineType::Rotate: {
        Bone& bone = *skeleton.getBones()[line.target];
        sample(line, time, v, 1);
        // Bone keys are relative to the setup pose: added for rotation and translation, multiplied
        // for scale. Starting from the setup value, not the current one, keeps repeated calls from
        // adding up.
        bone.rotation = bone.getData().rotation + v[0];
        break;
    }
    case TimelineType::Translate: {
        Bone& bone = *skeleton.getBones()[line.target];
        sample(line, time, v, 2);
        bone.x = bone.getData().x + v[0];
        bone.y = bone.getData().y + v[1];
        break;
    }
    case TimelineType::Scale: {
        Bone& bone = *skeleton.getBones()[line.target];
        sample(line, time, v, 2);
        bone.scaleX = bone.getData().scaleX * v[0];
        bone.scaleY = bone.getData().scaleY * v[1];
        break;
    }
    case TimelineType::Color: {
        Slot& slot = *skeleton.getSlots()[line.target];
        sample(line, time, v, 4);
        slot.color = {v[0], v[1], v[2], v[3]};
        break;
    }
    case TimelineType::Attachment: {
        Slot& slot = *skeleton.getSlots()[line.target];
        // Names cannot be blended, so a key holds until the next one; an empty name leaves the
        // slot without an attachment.
        const std::string& name = line.frames[frameAt(line.frames, time)].name;
        slot.attachment = name.empty() ? nullptr : skeleton.getAttachment(line.target, name);
        break;
    }
    }
}

} // namespace

void AnimationState::apply(Skeleton& skeleton) const
{
    for (const auto& track : _tracks) {
        const TrackEntry& entry = *track.second;
        const float duration = entry.animation->getDuration();
        float time = entry.trackTime;
        // A looping track wraps: trackTime 2.5 with duration 1 samples at 0.5. A zero duration is
        // kept away from fmod, which would return NaN. Other tracks stop at the end and hold the
        // last pose.
        if (entry.loop && duration > 0)
            time = std::fmod(time, duration);
        else if (!entry.loop)
            time = std::min(time, duration);
        // Tracks are not mixed: where two write the same value, the one applied later replaces the
        // other's.
        for (const Timeline& line : entry.animation->getTimelines())
            applyTimeline(line, time, skeleton);
    }
}

} // namespace spine
