// The combo details panel of the pickers.
#include "kvingame/ComboDetailsController.h"

#include "kvingame/RacePowerComboLayer.h"

#include "kvdm/RacePowerCombo.h"

#include "gx/GXSprite.h"

#include <VRN/Exception.h>

namespace kvapp {

// The game and the screen are stored before load, so code that runs during the load can already
// read them. Both are plain pointers that the panel doesn't release.
gx::GXObjectPtr<ComboDetailsController> ComboDetailsController::create(kvdm::Game* game, GameScreen* screen)
{
    auto panel = gx::GXObjectPtr<ComboDetailsController>::adopt(new ComboDetailsController());
    panel->_game = game;
    panel->_screen = screen;
    panel->load("ComboDetailsController");
    return panel;
}

ComboDetailsController::~ComboDetailsController()
{
    // Gives back the references held on the bound nodes. A node that was left null is skipped.
    for (Side* side : {&_left, &_right})
        for (gx::GXNode* node : {side->spriteContainer, side->webView, side->spinner, side->moreInfoButton})
            if (node)
                node->release();
}

void ComboDetailsController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    NodeController::_fillBindings(bindings);
    auto* m = bindings.getMemberVariableAssigner();
    // Both sides share one set of suffixes, so the names come out as leftSpriteContainer,
    // rightSpriteContainer and so on. They must match the names used in the layout.
    for (auto [prefix, side] : {std::pair<const char*, Side*>{"left", &_left}, {"right", &_right}}) {
        const std::string p(prefix);
        m->addMember(p + "SpriteContainer", &side->spriteContainer);
        m->addMember(p + "WebView", &side->webView);
        m->addMember(p + "Spinner", &side->spinner);
        m->addMember(p + "MoreInfoButton", &side->moreInfoButton);
    }
}

void ComboDetailsController::_didLoad()
{
    NodeController::_didLoad();
    for (Side* side : {&_left, &_right})
        for (gx::GXNode* node : {side->webView, side->spinner, side->moreInfoButton})
            if (node)
                node->setVisible(false);
}

// Compares by address, so the same combo passed again is not redrawn even if its contents changed.
// Null empties both sides.
void ComboDetailsController::setCombo(const kvdm::RacePowerCombo* combo)
{
    if (combo == _combo)
        return;
    _combo = combo;
    // The race picture goes left unless the layer reports power first, in which case the two sides
    // swap.
    const bool powerFirst = RacePowerComboLayer::isPowerThenRace(false);
    Side& raceSide = powerFirst ? _right : _left;
    Side& powerSide = powerFirst ? _left : _right;
    _load(raceSide, combo ? combo->race() : nullptr);
    _load(powerSide, combo ? combo->power() : nullptr);
}

void ComboDetailsController::_load(Side& side, const kvdm::ComboComponent* component)
{
    if (!side.spriteContainer)
        return;
    // Clearing comes before the early returns below, so a missing component or picture leaves the
    // side empty and not showing the previous combo.
    side.spriteContainer->removeAllChildrenWithCleanup(true);
    if (side.spinner)
        side.spinner->setVisible(false);
    if (!component)
        return;
    gx::GXObjectPtr<gx::GXSprite> picture = RacePowerComboLayer::createComponentSprite(*component, false);
    if (!picture)
        return;
    const gx::GXSize area = side.spriteContainer->getContentSize();
    // For a 200 by 100 area, a 400 by 400 picture gets min(0.5, 0.25) = 0.25, while a 100 by 50
    // one stays at 1. A picture without width or height skips the division.
    const gx::GXSize size = picture->getContentSize();
    // Pictures are drawn larger than the panel; they are fitted, never enlarged.
    if (size.width > 0 && size.height > 0)
        picture->setScale(std::min(1.0f, std::min(area.width / size.width, area.height / size.height)));
    // The anchor must count for the position here, so that the picture's middle lands on the
    // middle of the area.
    picture->ignoreAnchorPointForPosition(false);
    picture->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
    picture->setPosition(gx::GXPoint(area.width / 2, area.height / 2));
    side.spriteContainer->addChild(picture.get());
}

} // namespace kvapp
