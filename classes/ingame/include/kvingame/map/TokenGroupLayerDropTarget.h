#pragma once
// What a place outside the map (a dock, a picker) offers a dragged token
// group: the token group layer manager asks every registered target while
// a layer is dragged. Each call answers whether the target took part; a
// target decides from the layer's position and the rules itself.
//
// A target that is a player's hand (a dock) also answers for the stacks it
// shows: a drag may start from them and come back to them, and the hand
// names its player and that player's colour. Other targets keep the
// defaults (no hand stacks, no player).
#include <cstddef>
#include <string>
#include <vector>

namespace kvdm {
class Player;
}

namespace kvapp {

class TokenGroupLayer;

class TokenGroupLayerDropTarget {
public:
    virtual ~TokenGroupLayerDropTarget() = default;
    // The layer moved over the target and it would accept it.
    virtual bool tokenGroupDidEnter(TokenGroupLayer* layer) = 0;
    // The layer left, or the drag ended elsewhere.
    virtual bool tokenGroupDidExit(TokenGroupLayer* layer) = 0;
    // True: the target took the layer (and did the action itself).
    virtual bool tokenGroupDidDrop(TokenGroupLayer* layer) = 0;
    virtual bool tokenGroupDidCancel(TokenGroupLayer* layer) = 0;

    // The stacks the hand shows, in its order.
    virtual std::vector<TokenGroupLayer*> handStacks() const { return {}; }
    // Whether the layer is one of the stacks of the hand.
    virtual bool holdsInHand(TokenGroupLayer*) const { return false; }
    // A drag starts on a hand stack: the stack leaves the hand keeping its
    // first `count` tokens; the rest stay in the hand as a new stack, which
    // is returned (null when the whole stack left).
    virtual TokenGroupLayer* detachDraggedTokens(TokenGroupLayer*, size_t) { return nullptr; }
    // A stack that left the hand comes back: it flies into its slot in
    // `seconds`, then the hand shows the rules' truth again.
    virtual void takeBackDraggedTokens(TokenGroupLayer*, float) {}
    // The player whose hand it is, and the name of that player's colour.
    virtual const kvdm::Player* getHandOwner() const { return nullptr; }
    virtual std::string getHandColorName() const { return {}; }
};

} // namespace kvapp
