#pragma once
// Custom properties that layout designers set on a node (the layout's
// "extra" properties), read by name.
#include "gxext/layout/GXBRecords.h"

#include "gx/GXDictionary.h"
#include "gx/GXNode.h"

#include <string>

namespace gx {
namespace extension {

inline bool hasCustomProperties(GXNode* node) { return node && node->hasExtraProperties(); }

inline GXBValue* customProperty(GXNode* node, const std::string& name)
{
    if (!hasCustomProperties(node))
        return nullptr;
    return dynamic_cast<GXBValue*>(node->getExtraProperties()->objectForKey(name));
}

inline std::string customString(GXNode* node, const std::string& name, const std::string& fallback = std::string())
{
    GXBValue* value = customProperty(node, name);
    return value && value->getType() == GXBValue::kStringValue ? value->getStringValue() : fallback;
}

} // namespace extension
} // namespace gx
