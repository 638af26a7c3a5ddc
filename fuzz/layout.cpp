// Binary layout files, as the layout reader turns them into node trees over
// the default loaders (no window or GL is needed to build the nodes).
#include "FuzzTarget.h"

#include "gx/GXObject.h"
#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace gx;
    using namespace gx::extension;
    GXPoolManager::sharedPoolManager()->push();
    {
        auto reader = GXObjectPtr<GXBReader>::adopt(new GXBReader(GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary()));
        auto bytes = GXObjectPtr<GXData>::adopt(new GXData(data, size));
        (void)reader->readNodeGraphFromData(bytes.get(), nullptr, GXSize(320, 240));
    }
    // The tree and everything the load autoreleased go with the pool.
    GXPoolManager::sharedPoolManager()->pop();
    return 0;
}
