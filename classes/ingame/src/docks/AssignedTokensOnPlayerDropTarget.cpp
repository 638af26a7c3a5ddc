/*
 * Lets a dragged token group be dropped on a player's avatar frame, which asks the game to
 * redeploy the group's first token to that player. Enter, drop and cancel go through one shared
 * test of position and game rules. An accepted hover dims the group and starts a pulse on the
 * frame, and one shared restore step undoes both. The frame's resting scale is kept from the hover
 * until that restore, and a kept value of 0 means there is none.
 */
#include "kvingame/docks/AssignedTokensOnPlayerDropTarget.h"

#include "kvingame/docks/PlayerDockController.h"
#include "kvingame/pieces/TokenGroupLayer.h"

#include "kvdm/Game.h"
#include "kvdm/Location.h"

#include "gx/GXActionInterval.h"
#include "gx/GXPropertyActions.h"

#include <VRN/Exception.h>

#include <boost/log/trivial.hpp>

using namespace gx;

namespace kvapp {

namespace {
constexpr unsigned char kDimmed = 128;
}

bool AssignedTokensOnPlayerDropTarget::accepts(TokenGroupLayer* layer)
{
    GXNode* frame = _dock ? _dock->getAvatarFrame() : nullptr;
    kvdm::Game* game = _dock ? _dock->getGame() : nullptr;
    if (!layer || !frame || !frame->getParent() || !game || !_dock->getPlayer() || !layer->getFirstToken())
        return false;
    // The frame's bounding box is given in its parent's coordinates, so the group's world position
    // is brought into that space first.
    const GXPoint p = frame->getParent()->convertToNodeSpace(layer->getWorldPosition());
    if (!frame->boundingBox().containsPoint(p))
        return false;
    return game->canRedeployToken(layer->getFirstToken(), kvdm::Location::makePlayer(_dock->getPlayer()));
}

bool AssignedTokensOnPlayerDropTarget::tokenGroupDidEnter(TokenGroupLayer* layer)
{
    if (!accepts(layer))
        return false;
    layer->setGroupOpacity(kDimmed);
    GXNode* frame = _dock->getAvatarFrame();
    // The tag shows that a pulse is already running. Without this test a second enter would stack
    // another pulse and could save a scale read in mid-pulse.
    if (!frame->getActionByTag(kPulseTag)) {
        if (_savedScale == 0)
            _savedScale = frame->getScale();
        GXFiniteTimeAction* grow = GXScaleBy::create(0.25f, 1.2f);
        GXAction* pulse = GXRepeatForever::create(GXSequence::createWithTwoActions(grow, grow->reverse()));
        pulse->setTag(kPulseTag);
        frame->runAction(pulse);
    }
    if (layer->getDelegate())
        layer->getDelegate()->tokenGroupLayerHover(layer, kvdm::Location::makePlayer(_dock->getPlayer()), 2);
    return true;
}

void AssignedTokensOnPlayerDropTarget::_restore(TokenGroupLayer* layer)
{
    if (layer)
        layer->setGroupOpacity(255);
    GXNode* frame = _dock ? _dock->getAvatarFrame() : nullptr;
    if (!frame)
        return;
    // Stopping leaves the frame at whatever size the pulse had reached, so the saved scale is
    // written back afterwards.
    frame->stopActionByTag(kPulseTag);
    if (_savedScale != 0) {
        frame->setScale(_savedScale);
        _savedScale = 0;
    }
}

bool AssignedTokensOnPlayerDropTarget::tokenGroupDidExit(TokenGroupLayer* layer)
{
    _restore(layer);
    return false;
}

bool AssignedTokensOnPlayerDropTarget::tokenGroupDidDrop(TokenGroupLayer* layer)
{
    if (!accepts(layer))
        return false;
    _restore(layer);
    // Taking the group off its parent may give up the last reference to it, and its delegate is
    // still called after that.
    GXObjectPtr<TokenGroupLayer> keep(layer);
    const kvdm::Location to = kvdm::Location::makePlayer(_dock->getPlayer());
    kvdm::Game* game = _dock->getGame();
    try {
        if (!game->isReadyForAction() || !game->canRedeployToken(layer->getFirstToken(), to))
            return false;
        game->redeployToken(layer->getFirstToken(), to);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "AssignedTokensOnPlayerDropTarget - drop refused: " << e.message();
        return false;
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "AssignedTokensOnPlayerDropTarget - drop refused: " << e.what();
        return false;
    }
    layer->removeFromParentAndCleanup(true);
    if (layer->getDelegate())
        layer->getDelegate()->tokenGroupLayerDrop(layer, to, 2);
    return true;
}

bool AssignedTokensOnPlayerDropTarget::tokenGroupDidCancel(TokenGroupLayer* layer)
{
    if (!accepts(layer))
        return false;
    _restore(layer);
    return true;
}

} // namespace kvapp
