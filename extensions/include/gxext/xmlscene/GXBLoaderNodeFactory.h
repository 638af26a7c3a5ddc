#pragma once
// Node creation and property application of the XML scene loader: the
// default creation table, the property groups applied per node class, the
// kept element descriptions, and the focus-flag words.
//
// Contract:
// - defaultNodeCreators() holds a row for every node class this library
//   builds (GXNode, GXNodeRGBA, GXSprite, GXLayer, GXLayerColor, GXLabelTTF,
//   GXEnhancedLabelTTF, GXParticleSystemQuad, GXControlButton,
//   GXEnhancedControlButton, GXGenericButton, GXControlSlider,
//   GXScale9Sprite, GXBFile, GXScrollView, SpineNode, GXMarkdownView) plus the rows later libraries add
//   with registerNodeCreator at start-up, before their first load. A caller
//   may also copy the table and add rows of its own.
// - A group acts on the names it knows and passes over the rest silently;
//   resources that cannot be loaded are logged and change nothing.
// - Main thread only.

#include "gxext/xmlscene/GXBLoader.h"

#include <cstdint>
#include <functional>

namespace gx {
class GXNode;
namespace extension {
namespace NodeFactory {

// What applying one property list to a node gives back to its creator.
using ClassApplication =
    std::function<Properties::NodeVisitor(GXNode&, const Properties::PropertyList&, const NodeFactoryParameters&)>;

const CreationTable& defaultNodeCreators();
// Adds or replaces a row of the default table (classes of later libraries).
void registerNodeCreator(const std::string& className, NodeCreator creator);

// The common creation sequence: create, name, attach, apply both lists, callback, description.
NodeCreator makeSpawnNode(std::function<GXNode*()> create, ClassApplication apply);

// Keeps the element (without children) with the node when the parameters ask for it.
void attachElementDescription(GXNode& node, const GXBNodeElement& element, const NodeFactoryParameters& parameters);
// The description kept with a node, or null.
const GXBNodeElement* keptElementDescription(const GXNode& node);

} // namespace NodeFactory

namespace Properties {

// Class applications of the classes in the default table.
NodeVisitor applyNodeClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applyNodeRGBAClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applySpriteClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applyLayerClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applyLayerColorClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applyLabelClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applyEnhancedLabelClass(GXNode& node, const PropertyList& list,
                                    const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applyParticlesClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applyControlButtonClass(GXNode& node, const PropertyList& list,
                                    const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applyGenericButtonClass(GXNode& node, const PropertyList& list,
                                    const NodeFactory::NodeFactoryParameters& p);
NodeVisitor applySliderClass(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);
// Single groups, for creators and for classes of later libraries.
void applyColourGroup(GXNode& node, const PropertyList& list);
// Touch, accelerometer and touch mode; nothing unless the node is a GXLayer.
void applyLayerInputGroup(GXNode& node, const PropertyList& list);
// "firstFocusOrder", "focusType", "focusHandlerFlags"; nothing unless the node is a FocusableObject.
void applyFocusGroup(GXNode& node, const PropertyList& list);
// Nine-slice sprites: preferred size at once, then insets and frame (missing insets as 0).
void applyScale9Group(GXNode& node, const PropertyList& list, const NodeFactory::NodeFactoryParameters& p);

// Flag words joined by "|" ("Pulse|Highlight" gives 17); an unknown word logs and gives 0.
std::uint8_t parseFocusHandlerFlags(const std::string& text);
// A number is taken as the flag byte clamped to 0..31; other texts are flag words.
std::uint8_t focusHandlerFlagsFromText(const std::string& text);

} // namespace Properties
} // namespace extension
} // namespace gx
