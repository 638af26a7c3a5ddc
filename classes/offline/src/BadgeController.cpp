/*
 * Shows a number on a badge, either drawn from an atlas of digits or set as label text, and hangs
 * such a badge centred on an owner node. The holder creates the badge and swaps it on each load;
 * the badge fills its own label container.
 */
#include "kvoffline/BadgeController.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXThread.h"

#include <cstdio>

namespace gx {
namespace extension {

BadgeController::BadgeController(const std::string& fontAtlas) : _rasterizer(fontAtlas, "%s.png") {}

BadgeController::~BadgeController()
{
    for (GXNode* node : {labelContainer, label, activeLabel, _numberNode})
        if (node)
            node->release();
}

GXObjectPtr<BadgeController> BadgeController::create(int value, const std::string& layoutName,
                                                     const std::string& fontAtlas, const std::string&)
{
    auto badge = GXObjectPtr<BadgeController>::adopt(new BadgeController(fontAtlas));
    badge->load(layoutName, false);
    // Zero is drawn like any other number; a negative value leaves the badge as its layout made
    // it.
    if (value >= 0)
        badge->setValue(value, true);
    return badge;
}

void BadgeController::_fillBindings(GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("labelContainer", &labelContainer);
    members->addMember("label", &label);
    members->addMember("activeLabel", &activeLabel);
}

void BadgeController::setValue(int value, bool rasterized)
{
    if (value < 0)
        return;
    if (!rasterized) {
        if (auto* text = dynamic_cast<GXLabelProtocol*>(label))
            text->setString(std::to_string(value).c_str());
        return;
    }
    if (!labelContainer)
        return;
    // The reference taken below keeps the old number alive through its removal, so it is released
    // only afterwards.
    if (_numberNode) {
        _numberNode->removeFromParentAndCleanup(true);
        _numberNode->release();
        _numberNode = nullptr;
    }
    _numberNode = _rasterizer.createNumberNode(value, labelContainer, 0.8f, 1.0f);
    if (_numberNode)
        _numberNode->retain();
}

BadgeHolder::BadgeHolder(GXNode* owner) { setOwner(owner); }

BadgeHolder::~BadgeHolder()
{
    // The task may run after the holder is gone, so it carries the badge and the owner itself and
    // never reads the holder.
    GXObjectPtr<BadgeController> badge = std::move(_badge);
    GXNode* owner = _owner;
    _owner = nullptr;
    // Nodes are touched on the main thread only.
    runInMainThread([badge, owner]() mutable {
        badge = nullptr;
        if (owner)
            owner->release();
    });
}

void BadgeHolder::setOwner(GXNode* owner)
{
    // Retained before the old owner is released: with the same node given again, the other order
    // could free it.
    if (owner)
        owner->retain();
    if (_owner)
        _owner->release();
    _owner = owner;
}

BadgeController* BadgeHolder::load(const std::string& layoutName, const std::string& spriteSheet,
                                   const std::string& fontText, int value)
{
    // The owner still holds the old root as a child; replacing _badge alone would leave two badges
    // on show.
    if (_badge && _badge->getRootNode())
        _badge->getRootNode()->removeFromParentAndCleanup(true);
    _badge = BadgeController::create(value, layoutName, spriteSheet, fontText);
    GXNode* root = _badge ? _badge->getRootNode() : nullptr;
    if (root && _owner) {
        root->ignoreAnchorPointForPosition(false);
        root->setAnchorPoint(GXPoint(0.5f, 0.5f));
        const GXSize size = _owner->getContentSize();
        root->setPosition(GXPoint(size.width / 2, size.height / 2));
        _owner->addChild(root);
    }
    return _badge.get();
}

} // namespace extension
} // namespace gx
