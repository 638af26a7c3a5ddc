/*
 * Lights map regions with tinted sprites, keeping one entry per region index with its sprites and
 * the mask of kinds asked for. Lighting a region first empties its entry, then adds one sprite for
 * each kind in the mask. Removal goes through the same clear step, so a sprite's place in the
 * layer and the reference held on it end together. The destructor puts out whatever is still lit.
 */
#include "kvingame/map/RegionHighlights.h"

#include "kvdm/Board.h"

#include "gx/GXNode.h"
#include "gx/GXSprite.h"
#include "gx/GXTextureCache.h"

#include <memory>

#include <VRN/Logging.h>

namespace kvapp {

namespace {
// Must list the same kinds as kAllKinds: a kind missing there is masked off, while one missing
// here would be recorded in the entry but never drawn.
const RegionHighlightKind kKinds[] = {kHighlightOK, kHighlightKO, kHighlightSolid};
constexpr unsigned kAllKinds = kHighlightOK | kHighlightKO | kHighlightSolid;

// The highlight's sprite. A picture not at hand is decoded off the main
// thread, the sprite taking it a few frames later: a region lit by a
// computer player's move or the scoring never stalls a frame.
gx::GXSprite* spriteOf(const std::string& name)
{
    gx::GXTextureCache* cache = gx::GXTextureCache::sharedTextureCache();
    if (cache->isAtHand(name.c_str())) {
        gx::GXSprite* sprite = gx::GXSprite::create(name.c_str());
        if (!sprite)
            BOOST_LOG_TRIVIAL(error) << "RegionHighlights - cannot load " << name;
        return sprite;
    }
    gx::GXSprite* sprite = gx::GXSprite::create();
    if (!sprite)
        return nullptr;
    sprite->retain();
    // The picture may arrive after the region was put out, so the callback carries its own
    // reference, given back when the last copy of held is gone.
    std::shared_ptr<gx::GXSprite> held(sprite, [](gx::GXSprite* s) { s->release(); });
    cache->addImageAsync(name.c_str(), [held, name](gx::GXTexture2D* texture) {
        if (!texture) {
            BOOST_LOG_TRIVIAL(error) << "RegionHighlights - cannot load " << name;
            return;
        }
        held->setTexture(texture);
        held->setTextureRect(gx::GXRect(gx::GXPoint(0, 0), texture->getContentSize()));
    });
    return sprite;
}
} // namespace

RegionHighlights::RegionHighlights(const GameUIConfig& config, gx::GXNode* layer, float boardHeight)
    : _config(config), _layer(layer), _boardHeight(boardHeight)
{}

RegionHighlights::~RegionHighlights() { removeAll(); }

void RegionHighlights::clear(Entry& entry)
{
    for (gx::GXSprite* sprite : entry.sprites) {
        sprite->removeFromParentAndCleanup(true);
        sprite->release();
    }
    entry.sprites.clear();
    entry.kinds = 0;
}

void RegionHighlights::highlightRegion(const kvdm::Region* region, unsigned kinds, const gx::gxColor4B& color,
                                       bool exclusive)
{
    if (!region)
        return;
    // Runs before the mask is looked at, so an exclusive call with no kinds puts out every region.
    if (exclusive) {
        for (auto it = _entries.begin(); it != _entries.end();) {
            if (it->first != region->index()) {
                clear(it->second);
                it = _entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    kinds &= kAllKinds;
    if (kinds == 0) {
        removeRegion(region);
        return;
    }
    Entry& entry = _entries[region->index()];
    clear(entry);
    const gx::GXPoint p = _config.getRegionUIConfig(region->index()).highlightPosition;
    for (RegionHighlightKind kind : kKinds) {
        if (!(kinds & kind))
            continue;
        const std::string name = _config.highlightImageName(kind, region);
        gx::GXSprite* sprite = spriteOf(name);
        if (!sprite)
            continue;
        // Named in the UI map, so that what is lit can be found.
        sprite->setAssignedName("regionHighlight:" + region->name());
        // The configured y counts from the top, the layer's from the bottom: on a board 800 high,
        // y 150 becomes 650.
        sprite->setPosition(gx::GXPoint(p.x, _boardHeight - p.y));
        sprite->setColor(gx::gxColor3B{color.r, color.g, color.b});
        sprite->setOpacity(color.a);
        // The entry's own reference, given back in clear; it holds the sprite even when there is
        // no layer.
        sprite->retain();
        if (_layer)
            _layer->addChild(sprite, static_cast<int>(kind));
        entry.sprites.push_back(sprite);
    }
    // Records what was asked, even if a picture failed to load and no sprite was added for it.
    entry.kinds = kinds;
}

void RegionHighlights::removeRegion(const kvdm::Region* region)
{
    if (!region)
        return;
    auto it = _entries.find(region->index());
    if (it == _entries.end())
        return;
    clear(it->second);
    _entries.erase(it);
}

void RegionHighlights::removeAll()
{
    for (auto& item : _entries)
        clear(item.second);
    _entries.clear();
}

unsigned RegionHighlights::kindsOf(const kvdm::Region* region) const
{
    auto it = region ? _entries.find(region->index()) : _entries.end();
    return it == _entries.end() ? 0 : it->second.kinds;
}

std::vector<const kvdm::Region*> RegionHighlights::highlightedRegions() const
{
    std::vector<const kvdm::Region*> out;
    for (const auto& item : _entries)
        out.push_back(_config.getRegionUIConfig(item.first).region);
    return out;
}

} // namespace kvapp
