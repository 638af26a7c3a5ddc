#pragma once
// The vocabulary of XML scene descriptions (plist-shaped): node keys,
// property keys, the two attributes and the two property-name patterns.
// Each including file holds its own copies; the texts never change.

#include <string>

namespace gx {
namespace extension {
namespace GXBKeys {

static const std::string kNodeGraph = "nodeGraph";
static const std::string kBaseClass = "baseClass";
static const std::string kCustomClass = "customClass";
static const std::string kDisplayName = "displayName";
static const std::string kMemberVarAssignmentName = "memberVarAssignmentName";
static const std::string kMemberVarAssignmentType = "memberVarAssignmentType";
static const std::string kCustomProperties = "customProperties";
static const std::string kProperties = "properties";
static const std::string kChildren = "children";
static const std::string kIdDefinitions = "idDefinitions";
static const std::string kBlockIdInheritance = "blockIdInheritance";
static const std::string kId = "id";
static const std::string kName = "name";
static const std::string kType = "type";
static const std::string kValue = "value";
// Patterns, ECMAScript grammar, matched against the whole name.
static const std::string kAutoScaleModePattern = "autoScaleMode(:([0-9]*))?";
static const std::string kExtraPattern = "EXTRA_(.*)";

} // namespace GXBKeys
} // namespace extension
} // namespace gx
