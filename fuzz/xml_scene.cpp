// XML scene descriptions, as the scene loader reads them into element trees
// and builds plain nodes from them (no window or GL is needed), then
// extracts the nodes again.
#include "FuzzTarget.h"

#include "gx/GXArray.h"
#include "gx/GXLog.h"
#include "gx/GXNode.h"
#include "gx/GXObject.h"
#include "gxext/xmlscene/GXBLoader.h"
#include "gxext/xmlscene/GXBLoaderExtraction.h"
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"

#include <tinyxml2.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace gx;
    using namespace gx::extension;
    static const bool quiet = (setLogSink([](LogSeverity, const std::string&, const std::string&) {}), true);
    (void)quiet;
    // The classes that need no window; every other class is reported as unhandled.
    static const NodeFactory::CreationTable table = {
        {"GXNode", NodeFactory::defaultNodeCreators().at("GXNode")},
        {"GXNodeRGBA", NodeFactory::defaultNodeCreators().at("GXNodeRGBA")},
    };
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;
    GXBLoading::DocumentLoad load;
    load.parameters.creationTable = &table;
    if (!GXBLoading::readRootElement(load, &document, GXBLoading::Ids()))
        return 0;
    GXPoolManager::sharedPoolManager()->push();
    {
        GXNode* root = GXBLoading::buildNodeTree(*load.root, load.parameters, load.cache, nullptr);
        if (root) {
            GXBNodeElement out;
            Properties::Extraction::NodePropertiesParameters parameters{&load.root->properties, nullptr, true, nullptr};
            Properties::Extraction::extractionFunctions().at("GXNodeRGBA")(*root, out, parameters);
        }
    }
    GXPoolManager::sharedPoolManager()->pop();
    return 0;
}
