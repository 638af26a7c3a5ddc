#pragma once
// The engine fork's library object: loading it loads the foundation library
// first and registers the screen framework's classes that are created by
// name. One instance per process, loaded once (VRN::Library).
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
