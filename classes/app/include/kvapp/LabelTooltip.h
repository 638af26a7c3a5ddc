#pragma once
// The text tooltips' display on this platform: the text in a label on a dark
// plate, over the running scene, just below the pointer and kept inside the
// window. Installed as the engine's tooltip factory by the engine set-up step.
#include "gx/GXLayerColor.h"
#include "gx/GXTooltip.h"

#include <string>

namespace kvapp {

class LabelTooltip : public gx::ITextTooltipImpl {
public:
    ~LabelTooltip() override;
    void setText(const std::string& text) override { _text = text; }
    void show(const gx::GXPoint& point) override;
    void hide() override;
    gx::GXLayerColor* plate() const { return _plate.get(); }

private:
    std::string _text;
    gx::GXObjectPtr<gx::GXLayerColor> _plate;
};

} // namespace kvapp
