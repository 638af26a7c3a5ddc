#pragma once
// The engine fork's library object: loading it loads the foundation library
// first and registers the screen framework's classes that are created by
// name, in this order: the box, grid and stack layout strategies, the
// layout-loading base, the node controller and the timer indicator. One
// instance per process, loaded once (VRN::Library).
#include "VRN/Library.h"

namespace gx {

class GXLib : public VRN::Library<GXLib> {
public:
    GXLib();

protected:
    void loadDependencies() override;
    void registerClasses() override;
};

} // namespace gx
