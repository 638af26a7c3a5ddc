#pragma once
// How text tooltips look: a panel loaded from the layout "textTooltip" with
// one label ("label"), sized to its text within the layout's width (longer
// texts wrap), placed at the pointer and kept inside the window, faded in
// and out over 0.2 s. registerFactory makes it the engine's tooltip display.
//
// Contract:
// - The margin is the root's custom property "marginSize" (a size text),
//   16 x 16 without it; the panel is the label's size plus the margin, at
//   most the layout's width.
// - show adds the panel to the running scene (z-order 100000) once; the
//   scale follows the scene's overall scale when it has one.
// - hide fades the panel out and takes it off the scene when the fade
//   ends, even though the engine destroys the implementation at once.
// - Main thread only.
#include "groundfloor/NodeController.h"

#include "gx/GXTooltip.h"

#include <memory>
#include <string>

namespace gx {

class TextTooltipImpl : public ITextTooltipImpl {
public:
    class Controller : public extension::NodeController {
    public:
        static GXObjectPtr<Controller> create();
        ~Controller() override;
        void setText(const std::string& text);
        void showAt(const GXPoint& point);
        void hide();
        GXNode* getLabel() const { return _label; }
        float getMaxWidth() const { return _maxWidth; }

    protected:
        Controller() = default;
        void _fillBindings(extension::GXBBindings& bindings) override;
        void _didLoad() override;

    private:
        GXNode* _label = nullptr;
        float _maxWidth = 0;
    };

    static std::unique_ptr<ITextTooltipImpl> create();
    static void registerFactory();

    ~TextTooltipImpl() override;
    void setText(const std::string& text) override;
    void show(const GXPoint& point) override;
    void hide() override;
    Controller* getController() const { return _controller; }

private:
    TextTooltipImpl() = default;
    Controller* _controller = nullptr; // one reference, released on the main thread
};

} // namespace gx
