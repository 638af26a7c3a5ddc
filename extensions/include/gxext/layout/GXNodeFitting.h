#pragma once
// Fitting helpers used after layout: the scale that fits a node into a size,
// one common fitting scale for a group of tagged nodes, the nodes a fade must
// reach and the subtree test. (setScaleToFit and centerNodeInParent are the
// engine's own, declared with gx::GXNode.)
//
// Contract:
// - fitScale measures the node's extent with rotation and skew but without
//   its present scale; a zero extent in a dimension gives 0.
// - Null arguments are answered without touching anything.
#include "gx/GXNode.h"

#include <vector>

namespace gx {
namespace extension {

float fitScale(GXNode* node, float factor, const GXSize& target);
void scaleTaggedDescendantsToCommonFit(GXNode* root, int tag);
std::vector<GXNode*> collectFadeTargets(GXNode* node);
bool isInSubtree(GXNode* root, GXNode* node);

} // namespace extension
} // namespace gx
