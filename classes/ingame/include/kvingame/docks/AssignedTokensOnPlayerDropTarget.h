#pragma once
// The drop target through which a token assigned to a player is dropped on
// that player's dock: the area is the dock's avatar frame; an accepted
// group dims and the frame pulses (action tag 101) until the drag ends.
//
// Contract: accepts only inside the avatar frame's box and when the rules
// allow the token to go to the player; the drop asks the rules again and a
// refusal (std::exception or VRN::Exception) is logged and declined. Owned
// by its dock. Main thread only.
#include "kvingame/map/TokenGroupLayerDropTarget.h"

namespace kvapp {

class PlayerDockController;

class AssignedTokensOnPlayerDropTarget : public TokenGroupLayerDropTarget {
public:
    static constexpr int kPulseTag = 101;

    explicit AssignedTokensOnPlayerDropTarget(PlayerDockController* dock) : _dock(dock) {}

    bool accepts(TokenGroupLayer* layer);
    bool tokenGroupDidEnter(TokenGroupLayer* layer) override;
    bool tokenGroupDidExit(TokenGroupLayer* layer) override;
    bool tokenGroupDidDrop(TokenGroupLayer* layer) override;
    bool tokenGroupDidCancel(TokenGroupLayer* layer) override;

private:
    void _restore(TokenGroupLayer* layer);

    PlayerDockController* _dock;
    float _savedScale = 0;
};

} // namespace kvapp
