#pragma once
// The token group layers of one place (a region, a dock slot), one per
// token type name, kept in name order. Layers are retained while listed.
// Main thread only.
#include <functional>
#include <map>
#include <string>

namespace kvapp {

class TokenGroupLayer;

class TokenGroupLayerMap {
public:
    TokenGroupLayerMap() = default;
    ~TokenGroupLayerMap();
    TokenGroupLayerMap(const TokenGroupLayerMap&) = delete;
    TokenGroupLayerMap& operator=(const TokenGroupLayerMap&) = delete;

    TokenGroupLayer* find(const std::string& name) const;
    // Replaces (and releases) a layer already listed under the layer's name.
    void add(TokenGroupLayer* layer);
    void remove(const std::string& name, bool removeFromParent);
    void removeAll(bool removeFromParent = true);
    // In name order; stops at the first true and returns it.
    bool any(const std::function<bool(TokenGroupLayer*)>& predicate) const;
    bool empty() const { return _layers.empty(); }
    size_t size() const { return _layers.size(); }

private:
    std::map<std::string, TokenGroupLayer*> _layers;
};

} // namespace kvapp
