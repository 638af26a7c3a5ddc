// One entry of the pickers' column, and the coin stacks that fly between the
// picking player and the slots.
#include "kvingame/pickers/PickComboController.h"

#include "kvingame/core/GameScreen.h"
#include "kvingame/pieces/TokenGroupLayer.h"
#include "pieces/DockArt.h"

#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Tokens.h"

#include "gx/GXActionCamera.h"
#include "gx/GXArray.h"
#include "gx/GXActionEase.h"
#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLambdaActions.h"
#include "gx/GXPropertyActions.h"

#include <VRN/StringUtils.h>

#include <set>

namespace kvapp {

using Slot = PickComboController::ComboSlotController;

// The order matters: the containers and labels are bound while the layout loads, so the picture
// can only be built and fitted afterwards. If the picture or its container is missing, the slot is
// still returned, with its texts filled in but no picture and no extra touch areas.
gx::GXObjectPtr<Slot> Slot::create(const kvdm::RacePowerCombo* combo)
{
    auto slot = gx::GXObjectPtr<Slot>::adopt(new Slot());
    slot->combo = combo;
    slot->load("ComboSlotController");
    slot->comboLayer = RacePowerComboLayer::create(combo);
    if (slot->comboLayer && slot->comboLayerContainer) {
        slot->comboLayer->setAssignedName("comboLayer");
        const gx::GXSize area = slot->comboLayerContainer->getContentSize();
        const gx::GXSize size = slot->comboLayer->getContentSize();
        // The smaller of the two ratios keeps the whole picture inside its container without
        // distorting it. An area of 200 x 100 and a picture of 400 x 100 give min(0.5, 1) = 0.5,
        // so the picture fills the width and leaves room above and below.
        if (size.height > 0)
            slot->comboLayer->setScale(std::min(area.width / size.width, area.height / size.height));
        // The anchor must count for placing, or the centre point set below would be taken as the
        // position of the picture's corner.
        slot->comboLayer->ignoreAnchorPointForPosition(false);
        slot->comboLayer->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        slot->comboLayer->setPosition(gx::GXPoint(area.width / 2, area.height / 2));
        slot->comboLayerContainer->addChild(slot->comboLayer.get());
        // The combo's name and count beside its picture pick it too.
        slot->comboLayer->addTouchArea(slot->comboNameLabel);
        slot->comboLayer->addTouchArea(slot->tokenCountLabel);
    }
    slot->_showNameAndTokens();
    return slot;
}

// The banner's emblems alone do not say what a player picks between.
void Slot::_showNameAndTokens()
{
    // Without a combo the labels keep whatever text the layout gave them.
    if (!combo)
        return;
    // The labels are bound as plain nodes. The cast yields null both for an unbound label and for
    // a node of another kind, and either is skipped.
    if (auto* name = dynamic_cast<gx::GXLabelTTF*>(comboNameLabel))
        name->setString(RacePowerComboLayer::getComboName(*combo).c_str());
    if (auto* count = dynamic_cast<gx::GXLabelTTF*>(tokenCountLabel))
        count->setString(VRN::StringUtils::format(dockart::localized("ComboSlot_TokenCountFormat").c_str(),
                                                  combo->startingTokenCount())
                             .c_str());
}

Slot::~ComboSlotController()
{
    // The coin and picture layers are held by smart pointers and need no line here. The bound
    // nodes are raw pointers whose reference the slot gives back by hand, so a member added in
    // _fillBindings must also join the list below.
    tokenLayers.removeAll();
    powerTokenLayers.removeAll();
    for (gx::GXNode* node : {comboLayerContainer, coinsToWinLayerContainer, coinsToSpendLayerContainer, tokensContainer,
                             tokensPowerContainer, comboNameLabel, tokenCountLabel})
        if (node)
            node->release();
}

// Ties the names used in the layout to the members. A name that the layout lacks leaves its member
// unset, which is why the users of these nodes test them for null.
void Slot::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    m->addMember("comboLayerContainer", &comboLayerContainer);
    m->addMember("coinsToWinLayerContainer", &coinsToWinLayerContainer);
    m->addMember("coinsToSpendLayerContainer", &coinsToSpendLayerContainer);
    m->addMember("tokensContainer", &tokensContainer);
    m->addMember("tokensPowerContainer", &tokensPowerContainer);
    m->addMember("comboNameLabel", &comboNameLabel);
    m->addMember("tokenCountLabel", &tokenCountLabel);
}

namespace {

// A chip lying on a combo, fitted to the height of its place in the slot,
// its count small beside it; each type of chip in a box of its own, in a row.
void fitSlotChip(TokenGroupLayer* layer, float height)
{
    // The drawn size is taken to include the present token scale, so the correction multiplies
    // that scale and repeated calls settle. At scale 0.5 a chip drawn 40 high for a place of 20
    // gets 0.5 * 20 / 40 = 0.25; the next call finds it 20 high and changes nothing.
    const gx::GXSize drawn = layer->getTokenSize();
    if (drawn.height <= 0 || height <= 0)
        return;
    const float scale = layer->getTokenScale() * height / drawn.height;
    layer->setTokenScale(scale);
    layer->setCountLabelScale(0.4f);
    layer->setPosition(gx::GXPoint(height / 2, height / 2));
    // The square box gives the chip its width in the row, which rowOfChips reads afterwards.
    if (gx::GXNode* box = layer->getParent())
        box->setContentSize(gx::GXSize(height, height));
}

void rowOfChips(gx::GXNode* container)
{
    // Boxes are laid left to right in child order, each starting where the last one ended: three
    // boxes 30 wide land at 0, 30 and 60. A box still fading out is still a child, so it keeps its
    // place in the row.
    float x = 0;
    if (gx::GXArray* boxes = container->getChildren())
        for (gx::GXObject* object : *boxes) {
            auto* box = static_cast<gx::GXNode*>(object);
            box->setPosition(gx::GXPoint(x, 0));
            x += box->getContentSize().width;
        }
}

} // namespace

// Brings the shown chips in line with the given tokens, one layer per type: new types get a layer
// and a box, known types are updated in place, and types no longer present are taken out. The
// normal and the power chips have separate maps and containers, so a call touches only one of the
// two sets.
void Slot::refreshTokens(kvdm::Game* game, const kvdm::Tokens& tokens, bool animated, bool intoPowerContainer)
{
    TokenGroupLayerMap& layers = intoPowerContainer ? powerTokenLayers : tokenLayers;
    gx::GXNode* container = intoPowerContainer ? tokensPowerContainer : tokensContainer;
    if (!container)
        return;
    const float height = container->getContentSize().height;
    std::set<std::string> present;
    tokens.anyTypeGroup([&](const std::string& type, const kvdm::Tokens::List& group) {
        present.insert(type);
        TokenGroupLayer* layer = layers.find(type);
        const bool fresh = !layer;
        // The layer sits in a box of its own so that the row can move the box while the chip's own
        // position and scale stay free for fitting and animation.
        if (fresh) {
            layer = TokenGroupLayer::create(game, type);
            gx::GXNode* box = gx::GXNode::create();
            box->setAssignedName(intoPowerContainer ? "slotPowerTokens" : "slotTokens");
            box->addChild(layer);
            container->addChild(box);
            layers.add(layer);
        }
        layer->setTokens(group);
        fitSlotChip(layer, height);
        if (animated && fresh) {
            // Read after fitting and used as the end value of the pop-in. Fitting works through
            // the token scale, so this node scale can be animated without upsetting it. Chips
            // already shown get their new tokens without any animation.
            const float s = layer->getScale();
            layer->setScale(0.2f * s);
            layer->setGroupOpacity(0);
            layer->runAction(
                gx::GXSpawn::createWithTwoActions(gx::GXFadeIn::create(0.15f), gx::GXScaleTo::create(0.15f, s)));
        }
        // False keeps the walk going, so that each type is visited.
        return false;
    });
    // The names are collected first because removing entries during the walk would change the map
    // being walked.
    std::vector<std::string> gone;
    layers.any([&](TokenGroupLayer* layer) {
        if (!present.count(layer->getTypeName()))
            gone.push_back(layer->getTypeName());
        return false;
    });
    for (const std::string& type : gone) {
        // These two pointers keep the layer and its box alive once the map has let go. The type
        // leaves the map at once, even when the chip still has to fade, so if the same type comes
        // back meanwhile it gets a fresh layer instead of the vanishing one.
        gx::GXObjectPtr<TokenGroupLayer> layer(layers.find(type));
        gx::GXObjectPtr<gx::GXNode> box(layer->getParent());
        layers.remove(type, false);
        if (!animated) {
            if (box)
                box->removeFromParentAndCleanup(true);
            continue;
        }
        // The callback holds its own reference to the box and removes it only after the 0.15
        // second fade, taking the layer along.
        layer->runAction(gx::GXSequence::createWithTwoActions(
            gx::GXSpawn::createWithTwoActions(gx::GXFadeOut::create(0.15f),
                                              gx::GXScaleTo::create(0.15f, 0.2f * layer->getScale())),
            gx::GXCallLambda::create([box] {
                if (box)
                    box->removeFromParentAndCleanup(true);
            })));
    }
    // Done last, when new boxes have their size and the ones removed without animation are gone.
    rowOfChips(container);
}

void Slot::setColor(const gx::gxColor3B& color)
{
    // Tints whatever the slot shows at the moment; parts that do not exist yet are skipped and do
    // not pick the colour up later by themselves.
    if (comboLayer)
        comboLayer->setColor(color);
    // The texts fade with the banner (they are ink already: a tint would only darken them).
    for (gx::GXNode* node : {comboNameLabel, tokenCountLabel})
        if (auto* label = dynamic_cast<gx::GXLabelTTF*>(node))
            label->setOpacity(color.r);
    // Only the red channel serves as the texts' opacity above, which suits a grey tint: (128, 128,
    // 128) draws them at 128 of 255.
    for (CoinLayer* coin : {coinsToWinLayer.get(), coinsToSpendLayer.get()})
        if (coin)
            coin->setCoinColor(color);
    for (TokenGroupLayerMap* map : {&tokenLayers, &powerTokenLayers})
        map->any([&color](TokenGroupLayer* layer) {
            layer->setColor(color);
            return false;
        });
}

gx::GXRect Slot::getBounds() const
{
    // Joins the boxes of the picture and of the coins to spend, in the root node's space. With
    // boxes spanning 0 to 100 by 0 to 50 and 120 to 160 by 10 to 30, the result is 160 x 50 from
    // the origin. If neither container is bound, the rectangle stays as constructed.
    gx::GXRect bounds;
    bool first = true;
    for (gx::GXNode* node : {comboLayerContainer, coinsToSpendLayerContainer}) {
        if (!node)
            continue;
        gx::GXRect box = node->boundingBox();
        // One parent transform is applied, which covers a container lying directly under the root
        // or one level deeper.
        if (node->getParent() && node->getParent() != _rootNode)
            box = gx::GXRectApplyAffineTransform(box, node->getParent()->nodeToParentTransform());
        if (!first) {
            const float x0 = std::min(bounds.getMinX(), box.getMinX()), y0 = std::min(bounds.getMinY(), box.getMinY());
            const float x1 = std::max(bounds.getMaxX(), box.getMaxX()), y1 = std::max(bounds.getMaxY(), box.getMaxY());
            box = gx::GXRect(x0, y0, x1 - x0, y1 - y0);
        }
        bounds = box;
        first = false;
    }
    return bounds;
}

// ---------------------------------------------------------------- coin helpers

void PickComboController::setCoinLayer(int count, gx::GXNode* container, gx::GXObjectPtr<CoinLayer>& member)
{
    // The old stack always goes first, so a count of zero or less, or a missing container, simply
    // clears the member.
    if (member) {
        member->removeFromParentAndCleanup(true);
        member = nullptr;
    }
    if (count <= 0 || !container)
        return;
    member = CoinLayer::create(count, 1);
    if (!member)
        return;
    member->ignoreAnchorPointForPosition(false);
    member->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    container->addChild(member.get());
    // The stack is fitted by height alone: one 60 high in a container 30 high is scaled by 0.5,
    // whatever its width.
    const gx::GXSize area = container->getContentSize();
    const float height = member->getContentSize().height;
    if (height > 0)
        member->setScale(area.height / height);
    member->setPosition(gx::GXPoint(area.width / 2, area.height / 2));
}

gx::AnimationPtr PickComboController::createCoinsToSpendAnimation(ComboSlotController* slot, int count, bool animated)
{
    // Without animation the stack is rebuilt for the given count at once. The empty pointer
    // returned here and below means there is nothing to play.
    if (!animated) {
        setCoinLayer(count, slot->coinsToSpendLayerContainer, slot->coinsToSpendLayer);
        if (slot->coinsToSpendLayer)
            slot->coinsToSpendLayer->setAssignedName("coinsToSpend");
        return {};
    }
    gx::GXNode* player = _playerController ? _playerController->getCoinTargetNode() : nullptr;
    // The stack is first laid at its resting place, so that position and scale can be noted as the
    // state to restore after the flight. With no player node to start from, it just stays there.
    if (count > 0 && !slot->coinsToSpendLayer) {
        setCoinLayer(count, slot->coinsToSpendLayerContainer, slot->coinsToSpendLayer);
        gx::GXObjectPtr<CoinLayer> coin = slot->coinsToSpendLayer;
        if (!coin || !player)
            return {};
        coin->setAssignedName("coinsToSpend");
        gx::GXObjectPtr<gx::GXNode> parent(coin->getParent());
        const gx::GXPoint position = coin->getPosition();
        const float scale = coin->getScale();
        // Starting at 180 degrees, the half turn ends at 360, so the stack lands facing front. On
        // landing it moves from the overlay back into its container; the captured pointers keep
        // both alive while it has no parent.
        return createCoinFlight(coin, player, parent.get(), true, 180, [coin, parent, position, scale] {
            coin->removeFromParentAndCleanup(false);
            coin->setScale(scale);
            coin->setPosition(position);
            parent->addChild(coin.get());
        });
    }
    if (count == 0 && slot->coinsToSpendLayer) {
        // The slot gives up the stack before the flight begins, so it already counts as empty and
        // can take a new one, while the local pointer and the flight keep the old one alive.
        gx::GXObjectPtr<CoinLayer> coin = slot->coinsToSpendLayer;
        slot->coinsToSpendLayer = nullptr;
        if (!player) {
            coin->removeFromParentAndCleanup(true);
            return {};
        }
        return createCoinFlight(coin, slot->coinsToSpendLayerContainer, player, true, 0,
                                [coin] { coin->removeFromParentAndCleanup(true); });
    }
    // Reached when a stack already lies there and the count is positive, or when there is neither
    // stack nor count: an animated call then leaves the slot as it is.
    return {};
}

namespace {

// A node's bounding box in the space of another node.
gx::GXRect boxIn(gx::GXNode* node, gx::GXNode* space)
{
    gx::GXRect box = node->boundingBox();
    if (gx::GXNode* parent = node->getParent()) {
        // Two opposite corners go through world space into the target space. A turned overlay can
        // swap them, hence the minimum and the absolute difference: after a half turn, corners
        // (10, 10) and (30, 20) become (-10, -10) and (-30, -20), giving origin (-30, -20) and
        // size 20 x 10. This is exact for turns by multiples of 90 degrees.
        const gx::GXPoint a = space->convertToNodeSpace(parent->convertToWorldSpace(box.origin));
        const gx::GXPoint b = space->convertToNodeSpace(
            parent->convertToWorldSpace(gx::GXPoint(box.origin.x + box.size.width, box.origin.y + box.size.height)));
        box = gx::GXRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    return box;
}

} // namespace

gx::AnimationPtr PickComboController::createCoinFlight(const gx::GXObjectPtr<CoinLayer>& coin, gx::GXNode* fromNode,
                                                       gx::GXNode* toNode, bool flip, float startAngle,
                                                       std::function<void()> completion)
{
    // The animation may start later than it is created, so it holds references to the controller
    // and to both end nodes.
    gx::GXObjectPtr<PickComboController> self(this);
    gx::GXObjectPtr<gx::GXNode> from(fromNode), to(toNode);
    return gx::LambdaAnimation::createLambda(
        [self, coin, from, to, flip, startAngle, completion](const gx::AnimationPtr& animation) {
            // The overlay is looked up when the flight starts, so it follows the player shown
            // then; without one, the plain overlay serves.
            kvdm::Player* current = self->_shownPlayer();
            gx::GXNode* overlay = self->_screen && current
                                      ? self->_screen->orientOverlayNodeForPlayer(*current)
                                      : (self->_screen ? self->_screen->getOverlayNode() : nullptr);
            // With no overlay, or with an end no longer in the scene, the flight is skipped, but
            // the completion still runs and the animation still finishes, so the stack reaches its
            // final state and nobody waits in vain.
            if (!overlay || !from->getParent() || !to->getParent()) {
                if (completion)
                    completion();
                animation->finish();
                return;
            }
            // The stack must leave its old parent before the overlay can take it. In the overlay
            // it can cross from one container to another.
            coin->removeFromParentAndCleanup(false);
            overlay->addChild(coin.get(), 50);
            const float naturalWidth = coin->getContentSize().width;
            auto progress = [coin, from, to, naturalWidth](float t) {
                gx::GXNode* space = coin->getParent();
                if (!space || naturalWidth <= 0)
                    return;
                // Both ends are measured anew at each step, so the flight follows nodes that move
                // meanwhile. The width runs between the smaller sides of the two boxes: from 40 x
                // 60 to 100 x 20 it goes from 40 to 20 and is 30 halfway, which for a natural
                // width of 60 means scale 0.5.
                const gx::GXRect src = boxIn(from.get(), space), dst = boxIn(to.get(), space);
                const float width =
                    (1 - t) * std::min(src.size.width, src.size.height) + t * std::min(dst.size.width, dst.size.height);
                coin->setScale(width / naturalWidth);
                coin->setPosition(gx::GXPoint((1 - t) * src.getMidX() + t * dst.getMidX(),
                                              (1 - t) * src.getMidY() + t * dst.getMidY()));
            };
            // Puts the stack at its start right away; otherwise it could be drawn in the overlay
            // with the position and scale of its old parent.
            progress(0);
            gx::GXFiniteTimeAction* move = gx::GXEaseBounceOut::create(gx::GXLambdaAction::create(0.2f, progress));
            if (flip) {
                // The half turn about the vertical axis lasts as long as the move and runs beside
                // it, so both end together.
                gx::kmVec3 axis{0, 1, 0};
                move = gx::GXSpawn::createWithTwoActions(
                    move, gx::GXRotateCamera::create(0.2f, axis, 0, startAngle, startAngle + 180));
            }
            // The sequence keeps the animation alive until the landing. The completion runs before
            // finish, so whatever waits for the animation finds the stack already in its final
            // place.
            gx::AnimationPtr held = animation;
            coin->runAction(gx::GXSequence::createWithTwoActions(move, gx::GXCallLambda::create([completion, held] {
                                                                     if (completion)
                                                                         completion();
                                                                     held->finish();
                                                                 })));
        },
        [coin](const gx::AnimationPtr&) { coin->removeFromParentAndCleanup(true); }, false);
}

} // namespace kvapp
