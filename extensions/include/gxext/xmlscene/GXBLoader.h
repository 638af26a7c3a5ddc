#pragma once
// The XML scene loader: plist-shaped scene descriptions read into trees of
// scene elements (GXBNodeElement) and built into engine nodes through a
// creation table (class name -> creator), with documents kept in a shared
// cache by base name.
//
// Contract:
// - Problems with a description are logged and the load goes on with the
//   next property or element, or returns null; nothing is thrown. A whole
//   number (OneIntProperty) that does not parse logs "Couldn't parse
//   OneIntProperty: <why>" and keeps its property at 0; any other number that
//   does not parse logs "Couldn't parse <kind>: <why>(line N)" and drops that
//   property only.
// - A document that fails to read or parse is not cached, so a later load of
//   that name reads the file again.
// - A nested description that names a document already being loaded (itself
//   or through a cycle) is refused with an error line instead of recursing.
// - Main thread only; loads sharing a cache must not overlap.

#include "gxext/xmlscene/GXBLoaderRecords.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

namespace gx {
class GXFileUtils;
class GXNode;
class GXObject;
class GXShaderCache;
class GXSpriteFrameCache;
class GXTextureCache;
struct GXPoint;
class GXSize;

namespace extension {

class GXBMemberVariableAssigner;
class GXBSelectorResolver;

struct GXBNodeElement {
    GXBNodeElement() = default;
    // Reads a node dict; throws nothing (bad numbers are logged and dropped).
    GXBNodeElement(tinyxml2::XMLElement* dict, GXBLoading::Ids inherited, const std::string& fileName);

    GXBLoading::PropertyValue baseClass;
    GXBLoading::PropertyValue customClass;
    GXBLoading::PropertyValue displayName;
    GXBLoading::PropertyValue memberVarAssignmentName;
    GXBLoading::TypedValue<std::optional<int>> memberVarAssignmentType;
    std::string fileName;
    int line = 0;
    GXBLoading::Ids ids;
    std::vector<std::optional<GXBNodeElement>> children;
    Properties::PropertyList properties;
    Properties::PropertyList strategyProperties;

    const std::string& className() const { return customClass.text.empty() ? baseClass.text : customClass.text; }
};

namespace Properties {
struct NodeVisitor;
}

namespace NodeFactory {

struct GXBLoadingCache;
struct NodeFactoryParameters;

using NodeCallback = std::function<void(const Properties::NodeVisitor&, GXNode*)>;
using NodeCreator = std::function<GXNode*(
    const GXBNodeElement& element, const NodeFactoryParameters& parameters, std::shared_ptr<GXBLoadingCache>& cache,
    std::function<void(GXNode&)>& onChildrenBuilt, NodeCallback nodeCallback, NodeCallback& childNodeCallback)>;
using CreationTable = std::map<std::string, NodeCreator>;

struct NodeFactoryParameters {
    GXFileUtils* fileLoader = nullptr;
    GXTextureCache* textureCache = nullptr;
    GXShaderCache* shaderCache = nullptr;
    GXSpriteFrameCache* spriteFrameCache = nullptr;
    GXBMemberVariableAssigner* memberVariableAssigner = nullptr;
    GXBSelectorResolver* selectorResolver = nullptr;
    GXObject* owner = nullptr;
    GXNode* parent = nullptr;
    const CreationTable* creationTable = nullptr;
    bool keepElementDescriptions = false;
    int containerWidth = 0;
    int containerHeight = 0;
    float scale = 1.0f;
};

// Parsed documents by requested base name, in the order they were added.
struct GXBLoadingCache {
    struct Entry {
        std::string fileName;
        std::unique_ptr<tinyxml2::XMLDocument> document;
    };
    std::vector<Entry> documents;
    // Out of line: the documents' type is complete only in the loader.
    GXBLoadingCache();
    ~GXBLoadingCache();
};

} // namespace NodeFactory

namespace Properties {

struct NodeVisitor {
    GXNode* node = nullptr;
    const NodeFactory::NodeFactoryParameters* parameters = nullptr;
    std::optional<std::pair<float, float>> position;
    std::optional<std::pair<float, float>> contentSize;
    int positionType = 0;
    int sizeType = 0;
};

namespace Extraction {
struct ExtractionResources {
    GXSpriteFrameCache* spriteFrameCache = nullptr;
    GXTextureCache* textureCache = nullptr;
    GXShaderCache* shaderCache = nullptr;
    GXFileUtils* fileUtils = nullptr;
};
struct NodePropertiesParameters {
    const PropertyList* reference = nullptr;
    const PropertyList* strategyReference = nullptr;
    bool subFile = false;
    const ExtractionResources* resources = nullptr;
};
} // namespace Extraction
} // namespace Properties

} // namespace extension
} // namespace gx

namespace GXBLoading {

using gx::extension::GXBNodeElement;
using gx::extension::NodeFactory::GXBLoadingCache;
using gx::extension::NodeFactory::NodeCallback;
using gx::extension::NodeFactory::NodeFactoryParameters;

struct DocumentLoad {
    std::shared_ptr<GXBLoadingCache> cache;
    std::string fileName;
    std::optional<GXBNodeElement> root;
    NodeFactoryParameters parameters;
};

gx::GXNode* loadNodeGraph(const std::string& fileName, const NodeFactoryParameters& parameters,
                          std::shared_ptr<GXBLoadingCache>& cache, const NodeCallback& nodeCallback,
                          const Ids& inheritedIds);
bool readRootElement(DocumentLoad& context, tinyxml2::XMLDocument* document, const Ids& inheritedIds);
gx::GXNode* buildNodeTree(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                          std::shared_ptr<GXBLoadingCache>& cache, NodeCallback nodeCallback);
gx::GXNode* createNode(const GXBNodeElement& element, const NodeFactoryParameters& parameters,
                       std::shared_ptr<GXBLoadingCache>& cache, std::function<void(gx::GXNode&)>& onChildrenBuilt,
                       NodeCallback nodeCallback, NodeCallback& childNodeCallback);

tinyxml2::XMLDocument* fetchDocument(DocumentLoad& context, const std::string& fileName);
bool readDocumentFile(DocumentLoad& context, tinyxml2::XMLDocument& document, const std::string& fileName);
bool parseDocument(tinyxml2::XMLDocument& document, const char* data, std::size_t size);

// Element parsing steps (the element constructor runs them).
void readPropertyList(GXBNodeElement& element, tinyxml2::XMLElement* dict, const std::string& key, const Ids& ids);
void readProperty(std::optional<gx::extension::Properties::PropertyVariant>& result, const PropertyValue& name,
                  tinyxml2::XMLElement* property, const std::string& prefix, const Ids& ids);
tinyxml2::XMLElement* readIdDefinition(tinyxml2::XMLElement* key, Ids& ids);
void readChildren(GXBNodeElement& element, tinyxml2::XMLElement* dict, const Ids& ids);
// The kind readers: kinds 12 down to 0, first accepting kind wins.
void readPropertyOfKnownKind(std::optional<gx::extension::Properties::PropertyVariant>& result, const std::string& name,
                             tinyxml2::XMLElement* property, const Ids& ids);

bool isModuleEnabled();
void setModuleEnabled(bool enabled);

} // namespace GXBLoading
