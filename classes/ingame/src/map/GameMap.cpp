/*
 * Shows the game's board as a scrolling, zooming map with a stack of tokens for each token type in
 * a region. Creation reads the display configuration, builds the node tree, then sets up hit
 * detection, highlights and the stack manager, and finally fills the regions from the game state.
 * Rules notifications lead back to refreshRegion, which compares the stacks with the state and
 * changes what differs. Taps and focus targets turn view points into regions and pass them to
 * handlers. Definitions measure y downwards and nodes measure it upwards, so positions are flipped
 * against the board's height on the way in.
 */
#include "kvingame/map/GameMap.h"

#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdmdata/BoardDisplayConfig.h"

#include "gameBoxUIConfig.pb.h"

#include "kvdm/Board.h"
#include "kvdm/Game.h"
#include "kvdm/GameOptions.h"
#include "kvdm/GameState.h"
#include "kvdm/Notifications.h"
#include "kvdm/Token.h"

#include "groundfloor/GXSmartLayer.h"

#include "gxext/focus/FocusRing.h"
#include "gxext/focus/FocusableObject.h"

#include "gx/GXActionEase.h"
#include "gx/GXArray.h"
#include "gx/GXFileUtils.h"
#include "gx/GXLayerColor.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXSprite.h"

#include <VRN/Exception.h>
#include <VRN/Library.h>

#include <algorithm>
#include <cmath>
#include <map>

#ifndef KV_GENERATED_RESOURCES_DIR
#define KV_GENERATED_RESOURCES_DIR ""
#endif

namespace kvapp {

namespace {
constexpr float kStackPopSeconds = 0.2f;
// Measured in world units between press and release, so it does not grow or shrink with the map's
// zoom.
constexpr float kTapSlop = 10.0f;
// kHighlightZ orders children inside the board's own layer; the other two order children of
// _contents, where that layer stands at 0.
constexpr int kHighlightZ = 1, kTokenZ = 2, kFocusZ = 3;
// The focus frame of a region: a square around its highlight position.
constexpr float kRegionFocusSide = 72.0f;
// A focused thing scrolled into view stays this far (view points) from the edges.
constexpr float kFocusViewMargin = 48.0f;
// Stacks lower on the board are drawn over those above them.
constexpr int kZPerLevel = 4096;
// Count bubbles on the board are drawn this much larger than in the docks.
constexpr float kBoardCountBubbleScale = 1.5f;

// The rules' notifications after which stacks may stand elsewhere.
const std::vector<std::string>& tokenNotifications()
{
    using namespace kvdm::NotificationNames;
    static const std::vector<std::string> names = {TokenRedeployed,
                                                   RedeployingToken,
                                                   RegionAttacked,
                                                   FullGameStateChanged,
                                                   LostTokensMovedToIgor,
                                                   LostTokensTransformedInIgor,
                                                   WentIntoDecline,
                                                   TroopsReadied,
                                                   PlayerDidRedeployDefeatedTroops,
                                                   PlayerRedeployingDefeatedTroops,
                                                   ComboRemoved,
                                                   ComboAdded,
                                                   NewTurnStarted,
                                                   PlayerStateChanged,
                                                   LootAttack,
                                                   LootPick,
                                                   PowerCopied,
                                                   PowerCopiedRemoved,
                                                   EndOfGame};
    return names;
}

// The region's tokens grouped by type, in the order they first appear.
std::vector<std::pair<std::string, TokenGroupLayer::Tokens>> groupsOf(const kvdm::Tokens& tokens)
{
    // Tokens of types A, B, A give two groups, A with two tokens and B with one. A vector with a
    // linear search keeps the order of first appearance, which a map keyed by name would lose.
    std::vector<std::pair<std::string, TokenGroupLayer::Tokens>> groups;
    for (const kvdm::Token* t : tokens) {
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == t->typeName(); });
        if (it == groups.end())
            groups.push_back({t->typeName(), {t}});
        else
            it->second.push_back(t);
    }
    return groups;
}

// Mountains are not counted as company: three tokens of one type beside a mountain still stand
// alone, but one token of another type ends that. An empty region also gives true.
bool standsAlone(const kvdm::Tokens& tokens, const std::string& typeName)
{
    return std::none_of(tokens.begin(), tokens.end(),
                        [&](const kvdm::Token* t) { return t->typeName() != typeName && !t->isMountain(); });
}
} // namespace

// The default library is used if it can supply the board's configuration for this number of
// players. When loading throws, a second library is built from the generated resources, once, and
// shared by later calls.
VRN::LibraryBase& GameMap::boardGameLibrary(int players)
{
    VRN::LibraryBase& resources = defaultGameLibrary();
    try {
        kvdm::loadBoardUIConfig(resources, "kv", players);
        return resources;
    } catch (const VRN::Exception&) {
    } catch (const std::exception&) {}
    static std::unique_ptr<VRN::LibraryBase> generated;
    if (!generated) {
        // The resource root is shared by all libraries, so it is changed only around this
        // construction and then put back.
        const std::string previous = VRN::LibraryBase::getResourceRoot();
        VRN::LibraryBase::setResourceRoot(KV_GENERATED_RESOURCES_DIR);
        generated = std::make_unique<VRN::LibraryBase>("Kestrevale");
        VRN::LibraryBase::setResourceRoot(previous);
    }
    return *generated;
}

VRN::LibraryBase& GameMap::defaultGameLibrary()
{
    // The game's definitions are generated beside the other art: the bundle
    // is found through the engine's search paths, else under the libraries'
    // resource root.
    static std::unique_ptr<VRN::LibraryBase> library = [] {
        gx::GXFileUtils* files = gx::GXFileUtils::sharedFileUtils();
        const std::string probe = "Kestrevale.bundle/TokensUI-kv.protoxml";
        const std::string found = files->fullPathForFilename(probe.c_str());
        const std::string previous = VRN::LibraryBase::getResourceRoot();
        // A result longer than the probe has a directory in front of it. For "/art/" followed by
        // the probe, cutting the probe's length off the end leaves "/art/" as the root. A result
        // no longer than the probe has no directory to take, and the current root is kept.
        const bool elsewhere = found.size() > probe.size() && files->isFileExist(found);
        if (elsewhere)
            VRN::LibraryBase::setResourceRoot(found.substr(0, found.size() - probe.size()));
        auto made = std::make_unique<VRN::LibraryBase>("Kestrevale");
        if (elsewhere)
            VRN::LibraryBase::setResourceRoot(previous);
        return made;
    }();
    return *library;
}

GameMap::GameMap() = default;

GameMap::~GameMap()
{
    // Notifications stop first, so that none can start a refresh while the parts are being taken
    // down.
    VRN::NotificationCenter::getInstance().removeObserver(this);
    // A focused target lets go while the highlights it clears still exist.
    if (hasFocusManager())
        getFocusManager()->clearFocus();
    // Layers point at the manager: they go first.
    for (auto& layers : _regionLayers)
        layers->removeAll(true);
    _highlights.reset();
    _manager.reset();
}

GameMap* GameMap::create(std::shared_ptr<kvdm::Game> game, const gx::GXSize& viewSize)
{
    return create(std::move(game), viewSize, defaultGameLibrary());
}

GameMap* GameMap::create(std::shared_ptr<kvdm::Game> game, const gx::GXSize& viewSize, VRN::LibraryBase& gameLibrary,
                         bool displayModeZero)
{
    auto* map = new GameMap();
    try {
        if (!map->initWithGame(std::move(game), viewSize, gameLibrary, displayModeZero)) {
            delete map;
            return nullptr;
        }
    } catch (...) {
        // Until autorelease is called nothing else owns the map, so it is deleted here before the
        // exception goes on to the caller.
        delete map;
        throw;
    }
    map->autorelease();
    return map;
}

// The order matters. The configuration names the board image, buildContents sets the board size
// and the nodes, and the detector, zoom limits and highlights need those. Manager and region
// layers must exist before the first refresh, which hands the manager to each stack as its
// delegate. Missing game data throws, while a failing scroll view returns false.
bool GameMap::initWithGame(std::shared_ptr<kvdm::Game> game, const gx::GXSize& viewSize, VRN::LibraryBase& library,
                           bool displayModeZero)
{
    if (!game || !game->getGameOptions() || !game->getGameBox() || !game->getGameBox()->hasBoard())
        throw VRN::Exception("The map needs a game with its box and board");
    _game = std::move(game);
    const kvdm::GameOptions& options = *_game->getGameOptions();
    _config = GameUIConfig::create(library, options.gameFamilyId, options.nbrPlayers, _game->getGameBox()->board(),
                                   displayModeZero);
    buildContents();
    _detector = std::make_unique<RegionHitDetector>(RegionHitDetector::fromImage(*_config, _boardSize));
    if (!initWithViewSize(viewSize, _contents))
        return false;
    setDirection(gx::extension::Both);
    setBounceable(true);
    setClippingToBounds(true);
    // The least zoom shows the whole board: a smaller one only adds empty
    // margins, a larger one hides part of the board with nothing saying so.
    setMinScale(std::min(viewSize.width / _boardSize.width, viewSize.height / _boardSize.height));
    // Never below the least zoom, which exceeds the configured maximum when a small board is shown
    // in a large view. It reads the minimum, so it has to follow setMinScale.
    setMaxScale(std::max(_config->maxZoomScale(), getMinScale()));
    _highlights = std::make_unique<RegionHighlights>(*_config, _highlightNode, _boardSize.height);
    _manager = std::make_unique<TokenGroupLayerManager>(this);
    _regionLayers.clear();
    // One entry per region, in index order: getRegionLayers and regionOfLayer use the position in
    // this vector as the region's index.
    for (size_t i = 0; i < _config->regionCount(); ++i)
        _regionLayers.push_back(std::make_unique<TokenGroupLayerMap>());
    refreshAllRegions();
    resetMapZoom();
    setFollowsRulesNotifications(true);
    return true;
}

namespace {
// A layer of the map that only draws: touches and the pointer go to the map.
gx::GXSmartLayer* cachedLayer(const gx::GXSize& size)
{
    gx::GXSmartLayer* layer = gx::GXSmartLayer::create();
    layer->setContentSize(size);
    layer->setClickThrough(true);
    layer->setFlag(gx::GXSmartLayer::MouseOverDisabled, true);
    layer->setCachesContent(true);
    return layer;
}
} // namespace

// Board, highlights, tokens and focus nodes share one coordinate space, the board's own pixels
// with the origin at the lower left. Nothing is attached to the map here; initWithGame hands
// _contents to the scroll view.
void GameMap::buildContents()
{
    gx::GXSprite* board = gx::GXSprite::create(_config->boardImageName().c_str());
    if (!board)
        throw VRN::Exception("Cannot read the board image %s", _config->boardImageName());
    _boardSize = board->getContentSize();
    // The whole map, and the board with its highlights under the tokens, are
    // each drawn from one picture while they hold still.
    _contents = cachedLayer(_boardSize);
    board->setAnchorPoint(gx::GXPoint(0, 0));
    board->setPosition(gx::GXPoint(0, 0));
    board->setAssignedName("mapBoard");
    gx::GXSmartLayer* boardLayer = cachedLayer(_boardSize);
    boardLayer->addChild(board, 0);
    _highlightNode = gx::GXNode::create();
    boardLayer->addChild(_highlightNode, kHighlightZ);
    _contents->addChild(boardLayer, 0);
    _tokenNode = gx::GXNode::create();
    _contents->addChild(_tokenNode, kTokenZ);
    _focusLayer = gx::GXNode::create();
    _contents->addChild(_focusLayer, kFocusZ);
}

void GameMap::setMapFocusManager(std::shared_ptr<gx::extension::MapFocusManager> manager)
{
    // The scroll view's own factory would replace it on first use otherwise.
    setFocusManagerFactory([] {});
    setFocusManager(std::move(manager));
    // The focused target shows the focus; a ring around the whole map would only blur it.
    setFocusHandlerFlags(gx::extension::FocusableObject::NoHandler);
}

gx::GXNode* GameMap::focusNode(const kvdm::Region* region, const std::string& typeName, const gx::GXPoint& at,
                               const gx::GXSize& size)
{
    // The key is the region's name, with the token type added for a stack, so a region and each of
    // its stacks have separate holders. Asking again for the same target finds the old holder and
    // only updates its place, size and callbacks, instead of adding another node.
    const std::string key = "mapTarget:" + region->name() + (typeName.empty() ? "" : ":" + typeName);
    gx::GXNode* holder = nullptr;
    if (gx::GXArray* children = _focusLayer->getChildren())
        for (unsigned i = 0; i < children->count() && !holder; ++i) {
            auto* child = static_cast<gx::GXNode*>(children->objectAtIndex(i));
            if (child->getAssignedName() == key)
                holder = child;
        }
    if (!holder) {
        holder = gx::GXNode::create();
        holder->setAssignedName(key);
        _focusLayer->addChild(holder);
    }
    holder->setContentSize(size);
    holder->ignoreAnchorPointForPosition(false);
    holder->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    holder->setPosition(at);
    // The holder's one child is its focusable stand-in.
    gx::extension::FocusableObject* object = nullptr;
    if (holder->getChildrenCount() > 0)
        object =
            gx::extension::FocusableObject::fromNode(static_cast<gx::GXNode*>(holder->getChildren()->objectAtIndex(0)));
    if (!object)
        object = gx::extension::FocusableObject::makeFocusable(holder);
    gx::GXNode* node = object->asNode();
    node->setContentSize(size);
    wireFocusNode(object, region, typeName);
    return node;
}

void GameMap::wireFocusNode(gx::extension::FocusableObject* object, const kvdm::Region* region,
                            const std::string& typeName)
{
    // The map draws its own ring, sized for the zoom.
    object->setFocusHandlerFlags(gx::extension::FocusableObject::NoHandler);
    gx::GXNode* node = object->asNode();
    // The callbacks hold this and the region as raw pointers. Gaining and losing focus both use
    // _highlights, which is why the destructor clears the focus before it drops the highlights.
    object->setFocusGainedCallback([this, node, region] {
        _highlights->highlightRegion(region, kHighlightSolid, gx::gxColor4B{255, 255, 255, 255}, true);
        if (gx::GXNode* holder = node->getParent())
            scrollIntoView(holder->getPosition(), true);
        gx::extension::showFocusRing(node, gx::extension::FocusRing::kOuterColour,
                                     gx::extension::FocusRing::kInnerColour, "mapFocusRing", GameMap::kFocusRingTag);
    });
    object->setFocusLostCallback([this, node, region] {
        gx::extension::hideFocusRing(node, GameMap::kFocusRingTag);
        _highlights->removeRegion(region);
    });
    object->setClickCallback([this, region, typeName] {
        // The handler is looked up at the time of the click, so it may be set or replaced after
        // the node was wired.
        if (_activateHandler)
            _activateHandler(region, typeName);
    });
}

void GameMap::scrollIntoView(const gx::GXPoint& mapPoint, bool animated)
{
    const gx::GXSize view = getViewSize();
    const float zoom = _contents->getScaleX();
    const gx::GXPoint offset = getContentOffset();
    // Where the point stands in the view now, and the shift that brings it inside the margins.
    const float x = offset.x + mapPoint.x * zoom, y = offset.y + mapPoint.y * zoom;
    // Capped at half the view, so that in a tiny view the two margins meet in the middle instead
    // of overlapping.
    const float mx = std::min(kFocusViewMargin, view.width / 2), my = std::min(kFocusViewMargin, view.height / 2);
    float dx = 0, dy = 0;
    // In a view 400 wide, a point at x = 20 needs a shift of 48 - 20 = 28, and one at 390 needs
    // 400 - 48 - 390 = -38. A point already inside the margins leaves the map still.
    if (x < mx)
        dx = mx - x;
    else if (x > view.width - mx)
        dx = view.width - mx - x;
    if (y < my)
        dy = my - y;
    else if (y > view.height - my)
        dy = view.height - my - y;
    if (dx == 0 && dy == 0)
        return;
    const gx::GXPoint low = minContainerOffset(), high = maxContainerOffset();
    // The shift is held within the scroll limits, so a target near the board's edge may end up
    // closer to the view's edge than the margin asks.
    const gx::GXPoint to(std::max(low.x, std::min(high.x, offset.x + dx)),
                         std::max(low.y, std::min(high.y, offset.y + dy)));
    setContentOffset(to, animated);
}

gx::GXNode* GameMap::getRegionFocusNode(const kvdm::Region* region)
{
    // The layers are fetched only as a check that the region belongs to this map.
    if (!region || !getRegionLayers(region))
        return nullptr;
    return focusNode(region, std::string(), getHighlightPosition(region),
                     gx::GXSize(kRegionFocusSide, kRegionFocusSide));
}

gx::GXNode* GameMap::getStackFocusNode(const kvdm::Region* region, const std::string& typeName)
{
    TokenGroupLayerMap* layers = getRegionLayers(region);
    TokenGroupLayer* layer = layers ? layers->find(typeName) : nullptr;
    // A stack can exist with no tokens shown, as when all of them are being dragged; it offers no
    // focus target then.
    if (!layer || layer->count() == 0)
        return nullptr;
    const gx::GXSize token = layer->getTokenSize();
    const float scale = layer->getScale();
    return focusNode(region, typeName, _focusLayer->convertToNodeSpace(layer->getWorldPosition()),
                     gx::GXSize(token.width * scale, token.height * scale));
}

const kvdm::Region* GameMap::regionAtMapPoint(const gx::GXPoint& mapPoint) const
{
    return _detector->regionAt(mapPoint);
}

const kvdm::Region* GameMap::regionAtWorldPoint(const gx::GXPoint& worldPoint)
{
    // The board scrolled out of the view is not under the pointer.
    const gx::GXPoint inView = convertToNodeSpace(worldPoint);
    const gx::GXSize view = getViewSize();
    if (inView.x < 0 || inView.y < 0 || inView.x > view.width || inView.y > view.height)
        return nullptr;
    // Converting through _contents takes both scroll and zoom out of the point, which leaves board
    // pixels for the detector.
    return regionAtMapPoint(_contents->convertToNodeSpace(worldPoint));
}

gx::GXPoint GameMap::getHighlightPosition(const kvdm::Region* region) const
{
    const gx::GXPoint p = _config->getRegionUIConfig(region->index()).highlightPosition;
    // On a board 800 high, a definition's y of 100 becomes 700 here.
    return gx::GXPoint(p.x, _boardSize.height - p.y);
}

gx::GXPoint GameMap::getDropPosition(const kvdm::Region* region) const
{
    const gx::GXPoint p = _config->getRegionUIConfig(region->index()).dropPosition;
    return gx::GXPoint(p.x, _boardSize.height - p.y);
}

gx::GXPoint GameMap::getTokenGroupLayerPosition(const kvdm::Region* region, const std::string& typeName)
{
    const kvdm::Tokens& tokens = _game->getGameState().regionTokens(region);
    const gx::GXPoint offset = _config->tokenDropOffset(typeName, standsAlone(tokens, typeName));
    // Only a turn of exactly 180 mirrors the offset. With a drop point of (200, 700) and an offset
    // of (10, 5), an upright stack stands at (210, 695) and a turned one at (190, 705).
    const float sign = rotationForRegionType(region, typeName) == 180.0f ? -1.0f : 1.0f;
    const gx::GXPoint drop = getDropPosition(region);
    // Offsets are y-down like the definitions; a turned token's is subtracted.
    return gx::GXPoint(drop.x + sign * offset.x, drop.y - sign * offset.y);
}

TokenGroupLayerMap* GameMap::getRegionLayers(const kvdm::Region* region)
{
    // Null for no region and for an index outside the map; callers use this as their test for a
    // valid region.
    if (!region || region->index() < 0 || static_cast<size_t>(region->index()) >= _regionLayers.size())
        return nullptr;
    return _regionLayers[static_cast<size_t>(region->index())].get();
}

const kvdm::Region* GameMap::regionOfLayer(TokenGroupLayer* layer) const
{
    if (!layer)
        return nullptr;
    for (size_t i = 0; i < _regionLayers.size(); ++i)
        if (_regionLayers[i]->find(layer->getTypeName()) == layer)
            return _config->getRegionUIConfig(static_cast<int>(i)).region;
    return nullptr;
}

// A race token of this type decides through its owner. Types without one, such as other pieces in
// the region, follow the player of the occupying combo. With no owner, no rotation function or a
// type that may not turn, the result is 0.
float GameMap::rotationForRegionType(const kvdm::Region* region, const std::string& typeName)
{
    if (!_rotation || !_config->tokenCanBeRotated(typeName))
        return 0;
    kvdm::GameState& state = _game->getGameState();
    const kvdm::Player* owner = nullptr;
    for (const kvdm::Token* t : state.regionTokens(region))
        if (t->typeName() == typeName && t->isRaceToken()) {
            owner = state.ownerOfRaceToken(t);
            break;
        }
    if (!owner)
        if (kvdm::RacePowerCombo* combo = state.occupyingCombo(region))
            owner = combo->player();
    return owner ? _rotation(owner) : 0.0f;
}

void GameMap::placeLayer(TokenGroupLayer* layer, const kvdm::Region* region, bool standAlone)
{
    const kvdm::Token* first = layer->getFirstToken();
    const bool race = first && first->isRaceToken();
    const std::string& type = layer->getTypeName();
    // This depends on the tokens now in the region as well as on the type, because company changes
    // the offset. A stack must therefore be placed again when its neighbours change, even if its
    // own tokens did not.
    const gx::GXPoint position = getTokenGroupLayerPosition(region, type);
    layer->setPosition(position);
    layer->setRotation(rotationForRegionType(region, type));
    layer->setTokenScale(_config->tokenScale(type, race, standAlone));
    layer->setShadowImage(_config->tokenShadowName(type, race));
    // The board is shown shrunk to fit its frame: its count bubbles keep readable digits.
    layer->setCountLabelScale(_config->globalCountLabelScale() * kBoardCountBubbleScale);
    // Counts from the board's top edge and is held to 0..4095, so it cannot spill into the next
    // type's range. With a type order of 2 and a stack 100 below the top, z is 2 * 4096 + 100 =
    // 8292: the type order weighs more than the height on the board.
    const int level = static_cast<int>(std::max(0.0f, std::min(_boardSize.height - position.y, kZPerLevel - 1.0f)));
    const int z = _config->tokenZOrder(type, race) * kZPerLevel + level;
    // A stack already in the token node is reordered only if its z changed, and one without a
    // parent is added. A stack held by some other parent is left there.
    if (layer->getParent() == _tokenNode && layer->getZOrder() != z)
        _tokenNode->reorderChild(layer, z);
    else if (!layer->getParent())
        _tokenNode->addChild(layer, z);
}

// Brings one region's stacks in line with the game state while respecting a drag in progress.
// Types that left the region lose their stack, new types get one, and the remaining ones receive
// new tokens only if something differs. It can be called repeatedly without harm to stacks that
// are already right.
void GameMap::refreshRegion(const kvdm::Region* region, bool animated)
{
    TokenGroupLayerMap* layers = getRegionLayers(region);
    if (!layers)
        return;
    const kvdm::Tokens& tokens = _game->getGameState().regionTokens(region);
    auto groups = groupsOf(tokens);
    TokenGroupLayer* source = _manager ? _manager->getSourceLayer() : nullptr;
    TokenGroupLayer* dragged = _manager ? _manager->getDraggedLayer() : nullptr;
    // Names are gathered first and removed afterwards, so the collection is not changed while it
    // is being walked.
    std::vector<std::string> gone;
    layers->any([&](TokenGroupLayer* layer) {
        if (std::none_of(groups.begin(), groups.end(), [&](const auto& g) { return g.first == layer->getTypeName(); }))
            gone.push_back(layer->getTypeName());
        return false;
    });
    for (const std::string& name : gone)
        if (layers->find(name) != source)
            layers->remove(name, true);
    for (auto& group : groups) {
        TokenGroupLayer* layer = layers->find(group.first);
        const bool added = !layer;
        if (added) {
            layer = TokenGroupLayer::create(_game.get(), group.first);
            layers->add(layer);
        }
        TokenGroupLayer::Tokens shown = group.second;
        if (layer == source && dragged) // the lifted tokens are not shown twice
            for (const kvdm::Token* t : dragged->getTokens())
                shown.erase(std::remove(shown.begin(), shown.end(), t), shown.end());
        // The comparison covers order as well as content. A stale picture also forces an update,
        // even with the same tokens.
        if (added || shown != layer->getTokens() || layer->isPictureStale())
            layer->setTokens(shown);
        // Done for unchanged stacks too, since position and scale depend on the other tokens in
        // the region.
        placeLayer(layer, region, standsAlone(tokens, group.first));
        layer->setDelegate(_manager.get());
        if (added && animated) {
            // Only a stack that is new in this refresh grows from nothing to full size; existing
            // ones change without animation.
            layer->setScale(0);
            layer->runAction(gx::GXEaseOut::create(gx::GXScaleTo::create(kStackPopSeconds, 1.0f), 2.0f));
        }
    }
}

void GameMap::refreshAllRegions(bool animated)
{
    for (const kvdm::Region* region : _game->getGameBox()->board().regions())
        refreshRegion(region, animated);
}

void GameMap::setFollowsRulesNotifications(bool follow)
{
    // Repeating the current setting does nothing, so the observers are not registered twice and a
    // notification does not cause double refreshes.
    if (follow == _following)
        return;
    _following = follow;
    VRN::NotificationCenter& center = VRN::NotificationCenter::getInstance();
    if (!follow) {
        center.removeObserver(this);
        return;
    }
    for (const std::string& name : tokenNotifications())
        center.addObserver(this, name, &GameMap::onRulesNotification);
}

void GameMap::onRulesNotification(const VRN::Notification&)
{
    // Every stack is compared with the state: only changed ones are touched.
    refreshAllRegions(true);
}

void GameMap::setPlayerRotation(PlayerRotation rotation)
{
    _rotation = std::move(rotation);
    // Rotation is read only while stacks are being placed, so a new function shows no effect until
    // they are placed again.
    refreshAllRegions();
}

gx::GXSize GameMap::fitInto(const gx::GXSize& area)
{
    // The smaller ratio wins, so the whole board fits. For a board of 1000 by 800 in an area of
    // 500 by 300 the ratios are 0.5 and 0.375, and the view becomes 375 by 300, with no empty
    // margins.
    const float fit = std::min(area.width / _boardSize.width, area.height / _boardSize.height);
    setMinScale(fit);
    setMaxScale(std::max(_config->maxZoomScale(), fit));
    const gx::GXSize view(_boardSize.width * fit, _boardSize.height * fit);
    setViewSize(view);
    resetMapZoom(false);
    return view;
}

void GameMap::resetMapZoom(bool animated)
{
    setZoomScale(getMinScale(), animated);
    // The target zoom is used instead of the current one, which may not have arrived yet when the
    // change is animated.
    const float zoom = getMinScale();
    const gx::GXPoint first = _config->initialScrollOffset();
    // The definition names the board point at the view's top-left corner.
    setContentOffset(gx::GXPoint(-first.x * zoom, getViewSize().height - (_boardSize.height - first.y) * zoom));
    relocateContainer(animated);
}

gx::GXSize GameMap::scaledBoard() const
{
    // Uses the scale the contents have at this moment, so the limits below follow the zoom while
    // it changes.
    return gx::GXSize(_boardSize.width * _contents->getScaleX(), _boardSize.height * _contents->getScaleY());
}

gx::GXPoint GameMap::minContainerOffset()
{
    const gx::GXPoint base = GXScrollView::minContainerOffset();
    const gx::GXSize size = scaledBoard();
    gx::GXPoint out = base;
    // A board smaller than the view sits in its middle.
    if (size.width < getViewSize().width)
        out.x = (getViewSize().width - size.width) / 2;
    if (size.height < getViewSize().height)
        out.y = (getViewSize().height - size.height) / 2;
    return out;
}

gx::GXPoint GameMap::maxContainerOffset()
{
    const gx::GXPoint base = GXScrollView::maxContainerOffset();
    const gx::GXSize size = scaledBoard();
    gx::GXPoint out = base;
    if (size.width < getViewSize().width)
        out.x = (getViewSize().width - size.width) / 2;
    if (size.height < getViewSize().height)
        out.y = (getViewSize().height - size.height) / 2;
    return out;
}

void GameMap::onRegionTapped(const kvdm::Region* region)
{
    // A handler takes over completely, and it also receives null for a tap beside the regions.
    // Without one, a tap highlights the region and a tap beside them clears the highlights.
    if (_tapHandler) {
        _tapHandler(region);
        return;
    }
    if (region)
        _highlights->highlightRegion(region, kHighlightSolid, gx::gxColor4B{255, 255, 255, 255}, true);
    else
        _highlights->removeAll();
}

bool GameMap::gxTouchBegan(gx::GXTouch* touch, gx::GXEvent* event)
{
    const bool taken = GXScrollView::gxTouchBegan(touch, event);
    // Only the first finger sets the starting point; a second one, as in a pinch, must not move
    // it.
    if (taken && trackedTouchCount() == 1)
        _touchStartWorld = touch->getLocation();
    return taken;
}

void GameMap::gxTouchEnded(gx::GXTouch* touch, gx::GXEvent* event)
{
    const gx::GXPoint end = touch->getLocation();
    const float dx = end.x - _touchStartWorld.x, dy = end.y - _touchStartWorld.y;
    // Decided before the base class handles the release, while the touch is still tracked.
    // Distances are compared squared: a move of (6, 8) gives 100 and is still a tap, one of (8, 8)
    // gives 128 and is not.
    const bool tap = trackedTouchCount() == 1 && !isTouchMoved() && dx * dx + dy * dy <= kTapSlop * kTapSlop;
    GXScrollView::gxTouchEnded(touch, event);
    if (tap)
        onRegionTapped(regionAtWorldPoint(end));
}

} // namespace kvapp
