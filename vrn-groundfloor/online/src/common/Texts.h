#pragma once
// Localised texts of the online layer: the string pool's text, or the key
// itself when the pool has none.
#include "gx/GXStringPool.h"

#include <string>

namespace gx {
namespace extension {

inline std::string onlineText(const std::string& key)
{
    GXStringPool* pool = GXStringPool::sharedInstance();
    const std::string* text = pool ? pool->findStringForKey(key) : nullptr;
    return text ? *text : key;
}

} // namespace extension
} // namespace gx
