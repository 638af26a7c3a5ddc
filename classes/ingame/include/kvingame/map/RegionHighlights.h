#pragma once
// The highlights drawn over board regions: per region, any of the three
// kinds (OK, KO, Solid: the board's highlight images centred on the region's
// highlight position), tinted with a colour whose alpha is the opacity.
//
// Contract:
// - highlightRegion with exclusive set first clears every other region; a
//   region's kinds are replaced, not added to. Kinds outside the three bits
//   are ignored; no kind left removes the region's highlight.
// - A missing highlight image logs an error and draws nothing for that kind.
//   A picture the texture cache does not hold at hand is decoded off the main
//   thread: its kind is shown at once, drawn once the picture has come.
// - Main thread only; the node it draws into is not retained beyond its own life.
#include "kvingame/pieces/GameUIConfig.h"

#include "gx/GXTypes.h"

#include <map>
#include <vector>

namespace gx {
class GXNode;
class GXSprite;
} // namespace gx

namespace kvapp {

class RegionHighlights {
public:
    // boardHeight turns the definition's y-down positions into map space.
    RegionHighlights(const GameUIConfig& config, gx::GXNode* layer, float boardHeight);
    ~RegionHighlights();
    RegionHighlights(const RegionHighlights&) = delete;
    RegionHighlights& operator=(const RegionHighlights&) = delete;

    void highlightRegion(const kvdm::Region* region, unsigned kinds, const gx::gxColor4B& color, bool exclusive);
    void removeRegion(const kvdm::Region* region);
    void removeAll();

    // Kinds shown on the region now (0: none).
    unsigned kindsOf(const kvdm::Region* region) const;
    // Regions with a highlight, by board index.
    std::vector<const kvdm::Region*> highlightedRegions() const;

private:
    struct Entry {
        unsigned kinds = 0;
        std::vector<gx::GXSprite*> sprites; // retained
    };
    void clear(Entry& entry);

    const GameUIConfig& _config;
    gx::GXNode* _layer;
    float _boardHeight;
    std::map<int, Entry> _entries; // by region index
};

} // namespace kvapp
