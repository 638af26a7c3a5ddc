// Skeleton files of our skeletal-animation runtime, read against a fixed
// atlas (no textures), then posed, animated and clipped as the nodes would.
#include "FuzzTarget.h"

#include "gxspine/Runtime.h"

#include <string>

// Parses the input into shared skeleton data, queues its animations on three tracks, then steps
// them through three frames. In each frame the animation state sets the local pose, the world
// transforms are derived from it, and the slots are walked in draw order so that an open clip
// applies to the meshes after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace spine;
    static const std::unique_ptr<Atlas> atlas = Atlas::createFromData(
        R"({"pages": [{"name": "page0.png", "width": 32, "height": 32, "regions": [{"name": "red", "x": 0, "y": 0,
            "width": 32, "height": 32}]}, {"name": "page1.png", "width": 32, "height": 32, "regions": [{"name":
            "blue", "x": 0, "y": 0, "width": 32, "height": 32}]}]})",
        "", nullptr, nullptr);
    AtlasAttachmentLoader loader(atlas.get());
    SkeletonJson json(&loader);
    std::unique_ptr<SkeletonData> skeletonData =
        json.readSkeletonData(std::string(reinterpret_cast<const char*>(data), size));
    if (!skeletonData)
        return 0;
    // The skeleton and both state objects work from raw pointers into skeletonData, so it is
    // declared first and destroyed last.
    Skeleton skeleton(skeletonData.get());
    AnimationStateData stateData(skeletonData.get());
    AnimationState state(&stateData);
    int track = 0;
    for (const auto& animation : skeletonData->animations) {
        // With four animations, the fourth (track 3) returns to track 0, replacing the first, and
        // loops because 3 is odd.
        state.setAnimation(track % 3, animation.get(), track % 2 == 1);
        ++track;
    }
    SkeletonClipping clipper;
    std::vector<float> world;
    // The steps add up: the poses fall at 0, 0.3 and 2.0 seconds.
    for (float dt : {0.f, 0.3f, 1.7f}) {
        state.update(dt);
        state.apply(skeleton);
        skeleton.updateWorldTransform();
        for (Slot* slot : skeleton.getDrawOrder()) {
            Attachment* a = slot->attachment;
            if (!a)
                continue;
            if (a->getType() == AttachmentType::Clipping) {
                clipper.clipStart(*slot, static_cast<ClippingAttachment*>(a));
            } else if (a->getType() == AttachmentType::Mesh) {
                auto* mesh = static_cast<MeshAttachment*>(a);
                world.assign(mesh->vertices.size(), 0);
                // Offset 0 and stride 2 pack x, y pairs, the layout clipTriangles is told to
                // expect.
                mesh->computeWorldVertices(*slot, 0, mesh->getWorldVerticesLength(), world.data(), 0, 2);
                if (clipper.isClipping())
                    clipper.clipTriangles(world.data(), 2, mesh->triangles.data(),
                                          static_cast<int>(mesh->triangles.size()), mesh->uvs.data(), 2);
            }
            clipper.clipEnd(*slot);
        }
        // Closes a clip whose end slot was not reached, so none carries into the next frame.
        clipper.clipEnd();
    }
    return 0;
}
