#pragma once
// The free rules that turn the positions and sizes a layout stores (with
// their type: points, percent of the container, relative to its edges, ...)
// into absolute values and back; nodes that resize themselves keep their
// stored form with them.
//
// Contract:
// - No listener is told; the node loaders add that on top.
// - storedSizeFromAbsolute is the inverse of getAbsoluteSize: percentages
//   round up to whole percents, and a zero container or size leaves the
//   dimension it would divide by as given.
#include "gx/GXNode.h"

namespace gx {
namespace extension {

GXPoint getAbsolutePosition(const GXPoint& stored, int type, const GXSize& container, float scale);
GXSize getAbsoluteSize(const GXSize& stored, int type, const GXSize& container);
SizeAttributes storedSizeFromAbsolute(const GXSize& absolute, int type, const GXSize& container, float scale);

} // namespace extension
} // namespace gx
