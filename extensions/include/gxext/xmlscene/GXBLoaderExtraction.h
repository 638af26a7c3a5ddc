#pragma once
// Extraction: a live node turned back into a scene element. Each supported
// class walks its property groups, compares the node with a freshly made
// instance (or fixed values) and appends one record per property worth
// writing through the writers, which carry id, line and source over from a
// reference list when it holds the same property.
//
// Contract:
// - extractionFunctions() holds the classes this library builds (GXNode,
//   GXNodeRGBA, GXSprite, GXLabelTTF, GXEnhancedLabelTTF, GXLayer,
//   GXLayerColor, GXParticleSystemQuad, GXControlButton, GXScale9Sprite,
//   SpineNode, GXScrollView) plus the rows later libraries add with
//   registerExtractionFunction at start-up.
// - Writers only append; they never compare, filter or convert.
// - Nothing is logged; main thread only.

#include "gxext/xmlscene/GXBLoader.h"

#include <functional>
#include <map>
#include <vector>

namespace gx {
namespace extension {
namespace Properties {
namespace Extraction {

using ExtractionFunction = std::function<void(GXNode&, GXBNodeElement&, const NodePropertiesParameters&)>;

const std::map<std::string, ExtractionFunction>& extractionFunctions();
// Adds or replaces a row (classes of later libraries).
void registerExtractionFunction(const std::string& className, ExtractionFunction function);

// Single groups for the classes of later libraries, and the walk that runs
// groups in order and then the sub-file group when the parameters ask for it.
void extractNodeGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p);
void extractColourGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p);
void extractLayerGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p);
void extractFocusGroup(GXNode& node, GXBNodeElement& e, const NodePropertiesParameters& p);
ExtractionFunction walkGroups(std::vector<ExtractionFunction> groups);

// The writers, one per kind; name is the property's accessor text.
void writeOneBool(const std::string& name, bool value, GXBNodeElement& e, const PropertyList* ref, bool strategy);
void writeOneFloat(const std::string& name, float value, GXBNodeElement& e, const PropertyList* ref, bool strategy);
void writeOneInt(const std::string& name, int value, GXBNodeElement& e, const PropertyList* ref, bool strategy);
void writeOneString(const std::string& name, const std::string& text, GXBNodeElement& e, const PropertyList* ref,
                    bool strategy);
void writeStringFloat(const std::string& name, const std::string& unit, float value, GXBNodeElement& e,
                      const PropertyList* ref, bool strategy);
void writeThreeInt(const std::string& name, int r, int g, int b, GXBNodeElement& e, const PropertyList* ref,
                   bool strategy);
void writeTwoFloatOneInt(const std::string& name, float x, float y, int type, GXBNodeElement& e,
                         const PropertyList* ref, bool strategy);
void writeTwoFloat(const std::string& name, float first, float second, GXBNodeElement& e, const PropertyList* ref,
                   bool strategy);
void writeTwoBool(const std::string& name, bool first, bool second, GXBNodeElement& e, const PropertyList* ref,
                  bool strategy);
void writeTwoInt(const std::string& name, int first, int second, GXBNodeElement& e, const PropertyList* ref,
                 bool strategy);
void writeTwoString(const std::string& name, const std::string& first, const std::string& second, GXBNodeElement& e,
                    const PropertyList* ref, bool strategy);

} // namespace Extraction
} // namespace Properties
} // namespace extension
} // namespace gx
