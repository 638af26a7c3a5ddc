#pragma once
// Drag and drop of token groups: the delegate of every token group layer.
// A press on a stack lifts it (one token, or the whole stack when the layer
// has the whole-stack flag and the rules are in a conquest phase or let
// tokens move) into the drag node; moving it asks the drop targets and,
// over the map, whether the drop attacks the region under the pointer
// (attacksNow: only in a conquest step) or places a token there (OK
// highlight where the drop would act, KO where it would not); releasing it
// gives it to the target that accepts it, else attacks the region when the
// step and the rules allow it, else redeploys its first token there when
// allowed (one token per action, as from the docks), else the stack flies
// back: outside a conquest step a drop never attacks. A drag from a dock's
// hand takes the tokens out of the hand (the dock's detach) and, returned,
// flies them to their slot there.
//
// The keyboard does the same without a pointer: liftByKeyboard lifts a map
// stack where it stands; dropByKeyboard releases the lifted stack over a
// region, or, with none lifted, first lifts the first stack of the acting
// player's hand that the rules let act there; with none (the dock's hand
// not showing yet what the rules' hand holds), a token of the rules' hand
// that may be taken acts there as its drop would. A region where nothing
// of the hand can act (a target the rules took away since it was focused)
// says why, as a refused drop does; so does every drop that comes back
// without a reason of the rules (their answer changed, or they are busy).
//
// Contract:
// - The drop asks the rules again: an action that turned illegal since the
//   hover returns the stack; an exception of the rules (VRN::Exception or
//   std::exception) is logged and returns the stack, and nothing changes.
// - Over the region a map stack was lifted from, the stack is neither
//   refused nor lit: let go there, it goes back without a word.
// - A refused drop, a region refused while hovered, and a press on the
//   acting player's own tokens the rules keep where they are (a tap on the
//   hand, or a drag that could not begin, let go over a region) say why
//   next to the region: in the words of the race or power whose rule it is
//   (the screen's component controllers), else the rules' own reasons.
// - "TokenGroupLayerDidStartDrag", "TokenGroupLayerDidDrop" (with whether a
//   drop target took the layer) and "TokenGroupLayerDidCancelDrag" are
//   posted with the dragged layer as sender.
// - With owner corners on (off by default), a lifted race stack shows
//   "corner-tokenLeft_<colour>.png" or "corner-tokenRight_<colour>.png" in
//   the colour of the player who owns it (the colour name of the first drop
//   target that is that player's hand); no hand, no marker.
// - A lifted stack is named "liftedTokens" (UI map) until it lands, then
//   has its own name again.
// - Drop targets are not retained; remove them before they die.
// - Main thread only.
#include "kvingame/pieces/TokenGroupLayer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvdm {
class Region;
}

namespace kvapp {

class ComponentUIControllerManager;
class GameMap;
class TokenGroupLayerController;
class TokenGroupLayerDropTarget;

class TokenGroupLayerManager : public TokenGroupLayerDelegate {
public:
    enum class DropResult { None, Target, Attack, Redeploy, Returned };
    static constexpr float kLiftScale = 1.25f;
    static constexpr float kReturnSeconds = 0.25f;
    // Touch screens: the lifted stack stands this far above the finger.
    static constexpr float kFingerOffset = 48.0f;
    // (dragged layer, region under the pointer or null, tokens the attack
    // there would take; empty when it cannot attack there).
    using AttackPreview =
        std::function<void(TokenGroupLayer*, const kvdm::Region*, const std::vector<const kvdm::Token*>&)>;

    explicit TokenGroupLayerManager(GameMap* map);
    ~TokenGroupLayerManager() override;

    void addDropTarget(TokenGroupLayerDropTarget* target);
    void removeDropTarget(TokenGroupLayerDropTarget* target);
    // Without one, the first drag makes an empty node beside the map, above it.
    void setDragNode(gx::GXNode* node);
    void setComponentUIControllerManager(ComponentUIControllerManager* manager) { _components = manager; }
    void setAttackPreview(AttackPreview preview) { _preview = std::move(preview); }
    // Whether a layer may be dragged now (default: a local player's turn,
    // tokens the rules let the current player take).
    void setDragFilter(std::function<bool(TokenGroupLayer*)> filter) { _dragFilter = std::move(filter); }
    // Whether the screen lets a player act at all now (an animation may
    // hold it); asked before the filter. None: always.
    void setInputGate(std::function<bool()> gate) { _inputGate = std::move(gate); }
    void setOwnerCornersEnabled(bool enabled) { _ownerCorners = enabled; }
    bool areOwnerCornersEnabled() const { return _ownerCorners; }
    GameMap* getMap() const { return _map; }

    TokenGroupLayer* getDraggedLayer() const { return _dragged; }
    // The stack the dragged tokens came from (it shows the rest meanwhile);
    // null when a dock's hand let its whole stack go.
    TokenGroupLayer* getSourceLayer() const { return _source; }
    const kvdm::Region* getHoveredRegion() const { return _hoveredRegion; }
    DropResult getLastDropResult() const { return _lastResult; }
    bool canDrag(TokenGroupLayer* layer);
    // The same without the input gate: whether the rules (or the filter) let the layer's tokens be taken at all.
    bool mayTake(TokenGroupLayer* layer);
    // How many tokens a drag of the layer lifts: all of a whole-stack layer
    // in a conquest phase or while tokens may move, else one.
    size_t liftCount(TokenGroupLayer* layer);

    // TokenGroupLayerDelegate
    gx::GXNode* getDragNode() override;
    void refreshTouchState(TokenGroupLayer* layer) override;
    bool tokenGroupLayerDragBegan(TokenGroupLayer* layer, const gx::GXPoint& point) override;
    void tokenGroupLayerDragMoved(TokenGroupLayer* layer, const gx::GXPoint& point) override;
    void tokenGroupLayerDragEnded(TokenGroupLayer* layer, const gx::GXPoint& point) override;
    void tokenGroupLayerDragCancelled(TokenGroupLayer* layer) override;
    void tokenGroupLayerTapped(TokenGroupLayer* layer, const gx::GXPoint& point) override;
    void tokenGroupLayerDragRefused(TokenGroupLayer* layer, const gx::GXPoint& point) override;
    void tokenGroupLayerHover(TokenGroupLayer* layer, const kvdm::Location& location, int code) override;
    void tokenGroupLayerDrop(TokenGroupLayer* layer, const kvdm::Location& location, int code) override;

    // Keyboard: false when a drag is under way or the layer may not be taken.
    bool liftByKeyboard(TokenGroupLayer* layer);
    // Keyboard: the result of the drop (None when no stack could be lifted).
    DropResult dropByKeyboard(const kvdm::Region* region);
    // The first stack of the acting player's hand that could act on the region, or null.
    TokenGroupLayer* handStackFor(const kvdm::Region* region);

    // The rules have moved on: the lifted stack's region is judged again
    // (highlight and words) where it hovers.
    void askAgain();
    // The hover step alone (hit test, attack plan, highlight); also the
    // benchmark's unit. Returns the region under the point.
    const kvdm::Region* hoverAt(const gx::GXPoint& point);

private:
    void hoverTargets(TokenGroupLayer* layer);
    void hoverRegion(const kvdm::Region* region);
    // Whether the region is where the dragged map stack was lifted from.
    bool isHome(const kvdm::Region* region) const;
    DropResult dropOnRegion(const kvdm::Token* token, const kvdm::Region* region);
    // No stack of the dock's hand could be lifted for the region: a token of the
    // rules' hand acts there when it may, else the region says why.
    DropResult actFromTheRulesHand(const kvdm::Region* region);
    // The dragged layer was let go over the region (null: nowhere).
    void releaseOverRegion(const kvdm::Region* region);
    bool canActOn(const kvdm::Token* token, const kvdm::Region* region);
    bool tryAction(const std::function<void()>& action);
    // The words of a refusal: the race's or power's own, else the rules' (none: the token may not be taken).
    std::string whyRefused(const kvdm::Token* token, const kvdm::Region* region);
    // Says why the acting player's tokens of the layer may not be taken, at
    // the region (none: the foot of the board); false when there is nothing to say.
    bool sayWhyNotTaken(TokenGroupLayer* layer, const kvdm::Region* region);
    // Says at the region why no stack of the acting player's hand can act there.
    void sayWhyTheHandCannotAct(const kvdm::Region* region);
    void returnToSource();
    void returnToHand();
    void finishDrag();
    // The drop target whose hand shows the layer, or null.
    TokenGroupLayerDropTarget* handOf(TokenGroupLayer* layer) const;
    void settleOn(const kvdm::Region* region);
    void markOwnerCorner(TokenGroupLayer* layer);

    GameMap* _map;
    ComponentUIControllerManager* _components = nullptr;
    gx::GXNode* _dragNode = nullptr; // retained
    std::vector<TokenGroupLayerDropTarget*> _targets;
    TokenGroupLayerDropTarget* _hoveredTarget = nullptr;
    AttackPreview _preview;
    std::function<bool(TokenGroupLayer*)> _dragFilter;
    std::function<bool()> _inputGate;
    bool _ownerCorners = false;

    // The drag in progress.
    TokenGroupLayer* _source = nullptr;         // retained: the stack it came from (none: a whole hand stack)
    TokenGroupLayerDropTarget* _hand = nullptr; // the hand it left
    TokenGroupLayer* _dragged = nullptr;        // retained
    std::string _draggedName;                   // its name before it was lifted ("liftedTokens" meanwhile)
    std::unique_ptr<TokenGroupLayerController> _controller;
    const kvdm::Region* _hoveredRegion = nullptr;
    unsigned _hoverKinds = 0;
    DropResult _lastResult = DropResult::None;
};

} // namespace kvapp
