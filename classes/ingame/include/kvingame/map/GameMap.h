#pragma once
// The board of a running game: a scroll view with the zoom limits and first
// scroll position of "BoardUI-<box>-<players>", the board image, the region
// highlights and one token group layer per token type standing in each
// region, kept in step with the rules. Taps highlight the region under the
// pointer; stacks are dragged through its TokenGroupLayerManager.
//
// Contract:
// - create throws VRN::Exception with the definition reader's message when
//   "BoardUI-..." or "TokensUI-..." is wrong or an image cannot be read;
//   no map is made then.
// - Map space: board-image points with y upwards; the definitions' y-down
//   positions are turned with the board image's height.
// - While following the rules (the default), the token layers follow the
//   rules' notifications through VRN::NotificationCenter; a screen that
//   queues its reactions switches that off and calls refreshRegion itself.
// - Keeps the game alive while it lives. Main thread only.
#include "kvingame/pieces/GameUIConfig.h"
#include "kvingame/map/MapFocusManager.h"
#include "kvingame/map/RegionHighlights.h"
#include "kvingame/map/RegionHitDetector.h"
#include "kvingame/map/TokenGroupLayerManager.h"
#include "kvingame/pieces/TokenGroupLayerMap.h"

#include "gxext/scroll/GXScrollView.h"

#include <VRN/NotificationCenter.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace VRN {
class LibraryBase;
}
namespace kvdm {
class Game;
class Player;
class Region;
} // namespace kvdm

namespace kvapp {

class GameMap : public gx::extension::GXScrollView {
public:
    // (region tapped, or null for a tap outside every region)
    using TapHandler = std::function<void(const kvdm::Region*)>;
    // Rotation in degrees (0 or 180) of the side of the screen of a player.
    using PlayerRotation = std::function<float(const kvdm::Player*)>;
    // The game library "Kestrevale": its bundle where the engine's search
    // paths find it (the generated art), else under the resource root.
    static VRN::LibraryBase& defaultGameLibrary();
    // The library that holds "BoardUI-kv-<players>": the default one, else
    // the build's generated one.
    static VRN::LibraryBase& boardGameLibrary(int players);

    static GameMap* create(std::shared_ptr<kvdm::Game> game, const gx::GXSize& viewSize);
    static GameMap* create(std::shared_ptr<kvdm::Game> game, const gx::GXSize& viewSize, VRN::LibraryBase& gameLibrary,
                           bool displayModeZero = false);
    std::string getType() const override { return "GameMap"; }

    kvdm::Game* getGame() const { return _game.get(); }
    const GameUIConfig& getUIConfig() const { return *_config; }
    RegionHighlights& getRegionHighlights() { return *_highlights; }
    TokenGroupLayerManager* getTokenGroupLayerManager() { return _manager.get(); }
    const RegionHitDetector& getHitDetector() const { return *_detector; }
    // Board, highlights and tokens, in map space.
    gx::GXNode* getMapContainer() const { return _contents; }
    gx::GXNode* getTokenNode() const { return _tokenNode; }
    gx::GXSize getBoardSize() const { return _boardSize; }
    // Makes the least zoom the one that shows the whole board in the area,
    // sizes the view to the board at that zoom and opens it there; returns
    // the view's size.
    gx::GXSize fitInto(const gx::GXSize& area);

    // Hit detection.
    const kvdm::Region* regionAtMapPoint(const gx::GXPoint& mapPoint) const;
    // Null outside the view (the board scrolled away is not under the pointer).
    const kvdm::Region* regionAtWorldPoint(const gx::GXPoint& worldPoint);
    // Definition positions in map space.
    gx::GXPoint getHighlightPosition(const kvdm::Region* region) const;
    gx::GXPoint getDropPosition(const kvdm::Region* region) const;
    // Where a group of that type stands in the region (map space), with the
    // type's offset, turned with its owner's side when the type allows it.
    gx::GXPoint getTokenGroupLayerPosition(const kvdm::Region* region, const std::string& typeName);

    // Token layers.
    TokenGroupLayerMap* getRegionLayers(const kvdm::Region* region);
    // The region whose stacks hold this layer, or null.
    const kvdm::Region* regionOfLayer(TokenGroupLayer* layer) const;
    // Makes the region's layers show its tokens now; animated: new stacks
    // pop in.
    void refreshRegion(const kvdm::Region* region, bool animated = false);
    void refreshAllRegions(bool animated = false);
    void setFollowsRulesNotifications(bool follow);
    bool followsRulesNotifications() const { return _following; }
    void setPlayerRotation(PlayerRotation rotation);

    // Keyboard focus: the map's stand-in node of a region (over its
    // highlight position) or of one of its stacks (over the token), made on
    // first request and moved to where the thing stands now. Focusing one
    // highlights its region, scrolls it into view and rings it in gold
    // (3 screen points at any zoom); losing the focus takes both away.
    // Activating one (the focus engine's Enter) runs the activate handler.
    // Null for a stack the region does not show.
    gx::GXNode* getRegionFocusNode(const kvdm::Region* region);
    gx::GXNode* getStackFocusNode(const kvdm::Region* region, const std::string& typeName);
    // The tag of the focus ring's node under the focused stand-in.
    static constexpr int kFocusRingTag = 0x4B5652;
    // (region, the stack's type name; empty for the region itself)
    using FocusActivateHandler = std::function<void(const kvdm::Region*, const std::string&)>;
    void setFocusActivateHandler(FocusActivateHandler handler) { _activateHandler = std::move(handler); }
    // Scrolls the board (within its limits) so that the map point stands in
    // the view, clear of its edges.
    void scrollIntoView(const gx::GXPoint& mapPoint, bool animated);
    // Installs the map focus manager (the map's own focus manager from then on).
    void setMapFocusManager(std::shared_ptr<gx::extension::MapFocusManager> manager);

    // The screen's list of focusable map targets (the regions and stacks the
    // local player can act on now); empty without a provider.
    void setMapTargetsProvider(std::function<std::vector<MapFocusTarget>()> provider)
    {
        _targetsProvider = std::move(provider);
    }
    std::vector<MapFocusTarget> getMapTargets() const
    {
        return _targetsProvider ? _targetsProvider() : std::vector<MapFocusTarget>();
    }

    // The zoom and scroll position of the definition (minimum zoom).
    void resetMapZoom(bool animated = false);
    void setTapHandler(TapHandler handler) { _tapHandler = std::move(handler); }
    // The default tap: an exclusive Solid highlight of the tapped region,
    // none outside the regions.
    void onRegionTapped(const kvdm::Region* region);

    // GXScrollView
    gx::GXPoint minContainerOffset() override;
    gx::GXPoint maxContainerOffset() override;
    bool gxTouchBegan(gx::GXTouch* touch, gx::GXEvent* event) override;
    void gxTouchEnded(gx::GXTouch* touch, gx::GXEvent* event) override;

protected:
    GameMap();
    ~GameMap() override;

private:
    bool initWithGame(std::shared_ptr<kvdm::Game> game, const gx::GXSize& viewSize, VRN::LibraryBase& library,
                      bool displayModeZero);
    void buildContents();
    void onRulesNotification(const VRN::Notification& notification);
    float rotationForRegionType(const kvdm::Region* region, const std::string& typeName);
    gx::GXSize scaledBoard() const;
    void placeLayer(TokenGroupLayer* layer, const kvdm::Region* region, bool standAlone);
    gx::GXNode* focusNode(const kvdm::Region* region, const std::string& typeName, const gx::GXPoint& at,
                          const gx::GXSize& size);
    void wireFocusNode(gx::extension::FocusableObject* object, const kvdm::Region* region, const std::string& typeName);

    std::shared_ptr<kvdm::Game> _game;
    std::unique_ptr<GameUIConfig> _config;
    std::unique_ptr<RegionHitDetector> _detector;
    std::unique_ptr<RegionHighlights> _highlights;
    std::unique_ptr<TokenGroupLayerManager> _manager;
    gx::GXNode* _contents = nullptr;
    gx::GXNode* _highlightNode = nullptr;
    gx::GXNode* _tokenNode = nullptr;
    gx::GXNode* _focusLayer = nullptr;
    gx::GXSize _boardSize;
    std::vector<std::unique_ptr<TokenGroupLayerMap>> _regionLayers;
    bool _following = false;
    PlayerRotation _rotation;
    TapHandler _tapHandler;
    FocusActivateHandler _activateHandler;
    std::function<std::vector<MapFocusTarget>()> _targetsProvider;
    gx::GXPoint _touchStartWorld;
};

} // namespace kvapp
