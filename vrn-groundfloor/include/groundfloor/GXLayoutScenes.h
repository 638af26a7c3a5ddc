#pragma once
// The framework's nodes in XML scene descriptions: creators for GXLayout,
// GXRadioButtonGroup, GXSmartLayer and GXSpinner in the loader's default creation table, the
// layout's property group (its own settings, the "strategy" class and the
// settings handed to the strategy by name) and the extraction of layouts
// and smart layers.
//
// Contract:
// - registerFrameworkSceneClasses adds the rows once (later calls do
//   nothing); call it at start-up, before the first scene load. It also
//   registers the layout strategy classes.
// - Unknown strategy class names keep the layout's current strategy and log;
//   strategy settings without a strategy are dropped; an auto-scale index
//   that does not fit an int logs and is skipped.
// - Main thread only.
#include "gxext/xmlscene/GXBLoaderNodeFactory.h"

namespace gx {
namespace extension {

void registerFrameworkSceneClasses();

namespace Properties {
// The layout group alone (GXLayout and subclasses; other nodes are left alone).
void applyLayoutGroup(GXNode& node, const PropertyList& list);
// Class applications: layout (node, layer input, colour, focus, layout), smart layer (node, smart layer).
NodeVisitor applyLayoutClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applySmartLayerClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
// Radio button group: node and layout groups (no layer input, colour or focus).
NodeVisitor applyRadioButtonGroupClass(GXNode& node, const PropertyList& list,
                                       const NodeFactory::NodeFactoryParameters& p);
} // namespace Properties

} // namespace extension
} // namespace gx
