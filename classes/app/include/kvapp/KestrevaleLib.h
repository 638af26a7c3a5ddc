#pragma once
// The game's library object, "Kestrevale": loading it loads the data-model
// library first (which loads the foundation library), each registering its
// classes once. Its bundle, "Kestrevale.bundle/" in the resource root, holds
// the game's own resource files (the online server's root certificate,
// "vrnRootCA.pem", when a deployment ships one).
#include "VRN/Library.h"

namespace kvapp {

class KestrevaleLib : public VRN::Library<KestrevaleLib> {
public:
    KestrevaleLib();

protected:
    void loadDependencies() override;
    // The game's UI controllers of races, powers and special tokens are
    // found by class name; none registers here until one exists.
    void registerClasses() override {}
};

} // namespace kvapp
