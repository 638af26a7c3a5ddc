/*
 * Lets the player drag a stack of tokens onto a combo in the picker, which counts as a move onto
 * that combo's power. accepts finds the combo under the stack, keeps it in _hovered and asks the
 * game whether the move is allowed; enter, drop and cancel all build on it. The enter handler
 * lights the combo, and _restore puts the glow out and forgets it. A drop is checked afresh and
 * then reported to the layer's delegate.
 */
#include "kvingame/pickers/AssignedTokensOnComboDropTarget.h"

#include "kvingame/pickers/PickComboController.h"
#include "kvingame/pieces/RacePowerComboLayer.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include <VRN/Exception.h>

#include <boost/log/trivial.hpp>

using namespace gx;

namespace kvapp {

namespace {
const gxColor4B kGlowColour{197, 243, 37, 255};
constexpr int kOutsideMap = 2;

void glow(RacePowerComboLayer* combo, bool on)
{
    if (!combo)
        return;
    combo->setShadowColor(on ? kGlowColour : kComboShadowColor);
    combo->setShadowOffset(on ? GXPoint(0, 0) : kComboShadowOffset);
}

// A state replaced as a whole frees its combos before the picker's refresh, which waits in the animation
// queue: a slot naming a combo no longer in the pile is not read.
bool inPile(kvdm::Game& game, const kvdm::RacePowerCombo* combo)
{
    // Only addresses are compared, so a pointer to a freed combo is not followed.
    for (const auto& current : game.getGameState().pile())
        if (current.get() == combo)
            return true;
    return false;
}
} // namespace

bool AssignedTokensOnComboDropTarget::accepts(TokenGroupLayer* layer)
{
    kvdm::Game* game = _picker ? _picker->getGame() : nullptr;
    if (!layer || !game || !layer->getFirstToken())
        return false;
    const GXPoint world = layer->getWorldPosition();
    const auto slots = _picker->getSlots(); // a copy: a refresh may rebuild them
    RacePowerComboLayer* found = nullptr;
    for (const auto& slot : slots) {
        RacePowerComboLayer* combo = slot ? slot->comboLayer.get() : nullptr;
        if (!combo || !combo->getParent() || !combo->getCombo() || !inPile(*game, combo->getCombo()))
            continue;
        // The stack's position is tested in the combo's own space, where its box runs from 0 to
        // the content size whatever its scale on screen. The edges count as inside, and the first
        // match wins.
        const GXPoint local = combo->convertToNodeSpace(world);
        const GXSize size = combo->getContentSize();
        if (local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height) {
            found = combo;
            break;
        }
    }
    if (!found)
        return false;
    // Set before the rules are asked, so it names the combo under the stack even when the move is
    // refused.
    _hovered = found;
    try {
        return game->canRedeployToken(layer->getFirstToken(), kvdm::Location::makePower(found->getCombo()->power()));
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "AssignedTokensOnComboDropTarget - " << e.message();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "AssignedTokensOnComboDropTarget - " << e.what();
    }
    return false;
}

bool AssignedTokensOnComboDropTarget::tokenGroupDidEnter(TokenGroupLayer* layer)
{
    // accepts may change _hovered, so the old combo is kept to put its glow out.
    RacePowerComboLayer* before = _hovered;
    const bool accepted = accepts(layer);
    // The glow follows the combo under the stack.
    if (before && before != _hovered)
        glow(before, false);
    if (accepted)
        glow(_hovered, true);
    return accepted;
}

void AssignedTokensOnComboDropTarget::_restore()
{
    glow(_hovered, false);
    _hovered = nullptr;
}

bool AssignedTokensOnComboDropTarget::tokenGroupDidExit(TokenGroupLayer*)
{
    _restore();
    return false;
}

bool AssignedTokensOnComboDropTarget::tokenGroupDidDrop(TokenGroupLayer* layer)
{
    if (!accepts(layer)) {
        _restore();
        return false;
    }
    // The removal below can drop the last other reference, and the delegate still gets the layer
    // after it.
    GXObjectPtr<TokenGroupLayer> keep(layer);
    kvdm::Game* game = _picker->getGame();
    const kvdm::RacePowerCombo* combo = _hovered->getCombo();
    const kvdm::Location to = kvdm::Location::makePower(combo->power());
    const kvdm::Token* token = layer->getFirstToken();
    try {
        // Asked again: the state may have changed since the hover.
        if (token->isCopycatToken()) {
            // The throw lands in the handler below, so this refusal takes the same way out as an
            // error from copyPower.
            if (!game->isReadyForAction() || !game->canRedeployToken(token, to))
                throw VRN::Exception("the power cannot be copied now");
            game->copyPower(combo->power());
        }
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "AssignedTokensOnComboDropTarget - drop refused: " << e.message();
        _restore();
        return false;
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "AssignedTokensOnComboDropTarget - drop refused: " << e.what();
        _restore();
        return false;
    }
    layer->removeFromParentAndCleanup(true);
    // Apart from the copied power this method changes nothing in the game itself; the delegate
    // gets the layer and its new location.
    if (layer->getDelegate())
        layer->getDelegate()->tokenGroupLayerDrop(layer, to, kOutsideMap);
    _restore();
    return true;
}

bool AssignedTokensOnComboDropTarget::tokenGroupDidCancel(TokenGroupLayer* layer)
{
    const bool accepted = accepts(layer);
    _restore();
    return accepted;
}

} // namespace kvapp
