#pragma once
// A card-like layer with a front and a back face of which only the face
// turned towards the camera is drawn (back-face culling), so a half-turn
// camera rotation flips it.
//
// Contract:
// - setFrontNode / setBackNode replace the face (the old one removed with
//   cleanup), force the face's x scale positive (front) or negative (back),
//   add it and lay both faces out centred in the larger of their sizes.
// - The loader's face tags are resolved when loading ends; a missing child
//   leaves that face absent.
#include "groundfloor/GXSmartLayer.h"

#include "gx/kazmath.h"

#include <memory>

namespace gx {
class GXRotateCamera;

class GXDoubleSidedLayer : public GXSmartLayer {
public:
    struct PendingFaceTags {
        int frontTag = 0;
        bool hasFrontTag = false;
        int backTag = 0;
        bool hasBackTag = false;
    };

    ~GXDoubleSidedLayer() override;
    static GXDoubleSidedLayer* create();
    std::string getType() const override { return "GXDoubleSidedLayer"; }

    void setFrontNode(GXNode* node);
    void setBackNode(GXNode* node);
    GXNode* getFrontNode() const { return _frontNode; }
    GXNode* getBackNode() const { return _backNode; }
    void layoutFaces();
    void visitChild(GXNode* child) override;
    void onNodeLoaded(GXNode* node, extension::GXNodeLoader* loader) override;
    PendingFaceTags& pendingFaceTags();

    // A camera half turn about the axis from the start angle (degrees).
    static GXRotateCamera* createFlip(float duration, const kmVec3& axis, float startAngle);

private:
    void replaceFace(GXNode*& face, GXNode* node, bool front);

    GXNode* _frontNode = nullptr;
    GXNode* _backNode = nullptr;
    std::unique_ptr<PendingFaceTags> _pendingFaceTags;
};

} // namespace gx
