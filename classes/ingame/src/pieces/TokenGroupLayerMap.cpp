/*
 * Keeps one stack per type name and holds a reference on each for as long as it is in the map.
 * Taking a stack out gives the reference back, and the caller chooses whether it also leaves its
 * parent.
 */
#include "kvingame/pieces/TokenGroupLayerMap.h"

#include "kvingame/pieces/TokenGroupLayer.h"

namespace kvapp {

TokenGroupLayerMap::~TokenGroupLayerMap() { removeAll(false); }

TokenGroupLayer* TokenGroupLayerMap::find(const std::string& name) const
{
    auto it = _layers.find(name);
    return it == _layers.end() ? nullptr : it->second;
}

void TokenGroupLayerMap::add(TokenGroupLayer* layer)
{
    if (!layer)
        return;
    // Retained before the old entry is released, so adding the same layer again cannot free it.
    layer->retain();
    auto it = _layers.find(layer->getTypeName());
    if (it != _layers.end()) {
        it->second->release();
        it->second = layer;
    } else {
        _layers.emplace(layer->getTypeName(), layer);
    }
}

void TokenGroupLayerMap::remove(const std::string& name, bool removeFromParent)
{
    auto it = _layers.find(name);
    if (it == _layers.end())
        return;
    TokenGroupLayer* layer = it->second;
    _layers.erase(it);
    if (removeFromParent)
        layer->removeFromParentAndCleanup(true);
    layer->release();
}

void TokenGroupLayerMap::removeAll(bool removeFromParent)
{
    // Moved out first, so the map is already empty while the layers are removed and released.
    auto layers = std::move(_layers);
    _layers.clear();
    for (auto& item : layers) {
        if (removeFromParent)
            item.second->removeFromParentAndCleanup(true);
        item.second->release();
    }
}

bool TokenGroupLayerMap::any(const std::function<bool(TokenGroupLayer*)>& predicate) const
{
    // Stops at the first match; an empty map gives false. The predicate must not add or remove
    // entries during the loop.
    for (const auto& item : _layers)
        if (predicate(item.second))
            return true;
    return false;
}

} // namespace kvapp
