#pragma once
// The drop target through which a token is laid on a combo of a combo
// picker (the copycat token on the combo whose power it copies): the areas
// are the combo pictures of the picker's slots, the first slot containing
// the dragged stack wins; an accepted combo glows yellow-green until the
// drag leaves it, ends or is cancelled.
//
// Contract: accepts only over a slot's combo picture and when the rules
// allow the token to go to that combo's power. A drop asks the rules again;
// a copycat token copies the power (Game::copyPower), any other accepted
// token changes nothing in the game. A refusal (std::exception or
// VRN::Exception) is logged and declined. Owned by its picker. Main thread only.
#include "kvingame/map/TokenGroupLayerDropTarget.h"

namespace kvapp {

class PickComboController;
class RacePowerComboLayer;

class AssignedTokensOnComboDropTarget : public TokenGroupLayerDropTarget {
public:
    explicit AssignedTokensOnComboDropTarget(PickComboController* picker) : _picker(picker) {}

    bool accepts(TokenGroupLayer* layer);
    bool tokenGroupDidEnter(TokenGroupLayer* layer) override;
    bool tokenGroupDidExit(TokenGroupLayer* layer) override;
    bool tokenGroupDidDrop(TokenGroupLayer* layer) override;
    bool tokenGroupDidCancel(TokenGroupLayer* layer) override;
    RacePowerComboLayer* getHoveredCombo() const { return _hovered; }

private:
    void _restore();

    PickComboController* _picker;
    RacePowerComboLayer* _hovered = nullptr;
};

} // namespace kvapp
