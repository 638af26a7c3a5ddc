// The property names each node class's loaders take, with their property
// types, gathered from every loader of the program: a class inherits the
// names of its base loaders. Names ending in "*" in the table are prefixes
// ("strategyProp:gap"). Used by the compiler to check a layout and to infer
// a property's type from its name and value shape, and by the dumper to
// decide when the type can be left out.
#pragma once

#include <string>
#include <vector>

namespace gxbtool {

bool isKnownClass(const std::string& className);
std::vector<std::string> knownClasses();

// The name without a leading qualifier word and its colon ("ipad:visible"
// gives "visible"); names with another or no qualifier come back unchanged.
std::string withoutQualifier(const std::string& name);

// Types the class takes under the name (qualifier removed first), derived
// classes first; empty when no loader of the class knows the name.
std::vector<int> propertyTypes(const std::string& className, const std::string& name);
// The same over every class, for extra properties whose class is only known
// when the embedded layout is read.
std::vector<int> propertyTypesOfAnyClass(const std::string& name);

// Float, Integer, Check and String properties of any name are kept by the
// base loader as custom properties of the node.
bool isCustomPropertyType(int type);

// The types by name for messages: "ScaleLock or Float".
std::string typeNames(const std::vector<int>& types);

// Why a property of `type` cannot carry its name, given the types the
// owner's loaders take under it (`owner` as in "class GXNode"): an unknown
// name or another type. Empty when it can: a listed type or a custom one.
std::string propertyTypeProblem(const std::vector<int>& types, int type, const std::string& name,
                                const std::string& owner);

// The type a value of this shape selects among candidates: a scalar, or a
// list of `count` items. -1 when none fits. Prefers a type whose full field
// list is written over one with trailing fields left out.
int pickType(const std::vector<int>& candidates, bool scalar, size_t count);
// The type of an animated property: the only candidate whose keyframes carry
// a value, or among several the one whose keyframe value has `valueCount`
// items (-1: not known). -1 when that does not decide.
int pickAnimatedType(const std::vector<int>& candidates, long valueCount);

} // namespace gxbtool
