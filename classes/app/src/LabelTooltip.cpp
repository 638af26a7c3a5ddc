#include "kvapp/LabelTooltip.h"

#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXLayerColor.h"
#include "gx/GXScene.h"

#include <algorithm>

namespace kvapp {

namespace {
const float kPadding = 6.0f;
const int kTooltipZOrder = 0x7fffffff;
} // namespace

LabelTooltip::~LabelTooltip() { hide(); }

void LabelTooltip::show(const gx::GXPoint& point)
{
    hide();
    gx::GXScene* scene =
        gx::GXDirector::hasSharedInstance() ? gx::GXDirector::sharedDirector()->getRunningScene() : nullptr;
    gx::GXLabelTTF* label = scene ? gx::GXLabelTTF::create(_text.c_str(), "", 14) : nullptr;
    if (!label)
        return;
    const gx::GXSize text = label->getContentSize();
    _plate =
        gx::GXLayerColor::create(gx::gxColor4B{32, 24, 16, 230}, text.width + 2 * kPadding, text.height + 2 * kPadding);
    label->setAnchorPoint(gx::GXPoint(0, 0));
    label->setPosition(gx::GXPoint(kPadding, kPadding));
    _plate->addChild(label);
    const gx::GXSize win = gx::GXDirector::sharedDirector()->getWinSize();
    const gx::GXSize size = _plate->getContentSize();
    const float x = std::clamp(point.x, 0.0f, std::max(0.0f, win.width - size.width));
    const float y = std::clamp(point.y - size.height - 16.0f, 0.0f, std::max(0.0f, win.height - size.height));
    _plate->setPosition(gx::GXPoint(x, y));
    scene->addChild(_plate.get(), kTooltipZOrder);
}

void LabelTooltip::hide()
{
    if (_plate)
        _plate->removeFromParentAndCleanup(true);
    _plate = nullptr;
}

} // namespace kvapp
