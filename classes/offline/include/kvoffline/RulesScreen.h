#pragma once
// The rules screen: a book opens, then the rules browser (the compendium's
// TOC and pages with the five section buttons) takes its place, centred in
// the layout's host node, on the game rules section.
//
// Contract:
// - Layout "RulesScreen" (or the one given): members "content",
//   "rulesControllerHost" and every node named "animatedBook"; the layout's
//   "Default Timeline" is the opening animation.
// - The browser is made when the screen has entered and shown when the
//   opening animation has finished, centred in the host and shrunk to fit it
//   (again after every resize); it is released with the screen.
// - A click on the section's title picture opens the section's first page.
// - Going back (Escape or the Back button) cross-fades to the main screen.
#include "kvingame/panels/RulesController.h"

#include "kvapp/Screen.h"

#include <string>
#include <vector>

namespace kvapp {

class RulesScreen : public gx::extension::Screen {
public:
    static gx::GXObjectPtr<RulesScreen> create(const std::string& layoutName = "RulesScreen");
    ~RulesScreen() override;

    void onEnterTransitionDidFinish() override;
    RulesController* getRulesController() const { return _rulesController.get(); }

protected:
    RulesScreen();
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _onNodeLoaded(gx::GXNode* root) override;
    void _onEnterAnimationFinished() override;
    void _performBack(const std::error_code& error) override;
    void onSizeChanged(const gx::GXSize& oldSize) override;

private:
    void _fitBrowser(float);
    void _makeTitleClickable(gx::GXNode* title);
    gx::GXNode* _rulesControllerHost = nullptr;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _animatedBook;
    gx::GXObjectPtr<RulesController> _rulesController;
};

} // namespace kvapp
