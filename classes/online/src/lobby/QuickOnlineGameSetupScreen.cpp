/*
 * Drives the setup screen for a quick online game, chiefly the slide that opens and closes its
 * settings area. Loading binds the layout's nodes, then _didLoad records the resting positions and
 * attaches the switch handler. When the switch changes, _showSettings works out start and end
 * points in _move, _settingsProgress applies them step by step, and _settingsMoved ends the slide.
 * The resting positions must be recorded before the first slide, because closing returns to them.
 * settingsShown gives the direction of the slide, and settingsAnimating bars a second one from
 * starting meanwhile.
 */
#include "kvonline/lobby/QuickOnlineGameSetupScreen.h"

#include "../mode/Pictures.h"

#include "kvoffline/ExpansionsPanelController.h"

#include "groundfloor/GXRadioButtonGroup.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXArray.h"
#include "gx/GXLambdaActions.h"
#include "gx/GXRGBAProtocol.h"

#include <algorithm>

namespace kvapp {

using online::releaseAll;

namespace {
constexpr float kSettingsSeconds = 0.25f;

void setOpacityOf(gx::GXNode* node, float value)
{
    // Null and nodes without an opacity fail the cast and are passed over. The clamp comes before
    // the conversion because a float outside 0 to 255 has no defined value as an unsigned char.
    if (auto* rgba = dynamic_cast<gx::GXRGBAProtocol*>(node))
        rgba->setOpacity(static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f)));
}

// The whole area fades: every coloured node of it.
void setTreeOpacity(gx::GXNode* node, float value)
{
    // A null root is accepted, so a layout without the area needs no check at the call.
    if (!node)
        return;
    setOpacityOf(node, value);
    if (gx::GXArray* children = node->getChildren())
        for (unsigned int i = 0; i < children->count(); ++i)
            setTreeOpacity(static_cast<gx::GXNode*>(children->objectAtIndex(i)), value);
}

// A node's bounding box in another node's space.
gx::GXRect boxIn(gx::GXNode* node, gx::GXNode* space)
{
    if (!node)
        return gx::GXRect();
    // The bounding box is given in the parent's space, so the conversion below starts from the
    // parent, not from the node. Without a parent, or when the parent is the wanted space, the box
    // is already the answer.
    const gx::GXRect box = node->boundingBox();
    gx::GXNode* parent = node->getParent();
    if (!parent || !space || parent == space)
        return box;
    // Two opposite corners are converted and then put in order, because a mirrored space can swap
    // them. Corners that arrive as (10, 40) and (30, 20) give origin (10, 20) and size 20 by 20.
    const gx::GXPoint a = space->convertToNodeSpace(parent->convertToWorldSpace(box.origin));
    const gx::GXPoint b = space->convertToNodeSpace(
        parent->convertToWorldSpace(gx::GXPoint(box.origin.x + box.size.width, box.origin.y + box.size.height)));
    return gx::GXRect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// Gives the start at t = 0 and the end at t = 1: from x 10 to x 30, t = 0.25 gives 15. It doesn't
// clamp t; _settingsProgress does that first.
gx::GXPoint lerp(const gx::GXPoint& from, const gx::GXPoint& to, float t) { return from + (to - from) * t; }
} // namespace

// Cross-fades the two pictures. At either end one is hidden outright and the other made fully
// opaque, which also wipes out what an earlier partial fade left; in between both are visible with
// opposite opacities.
void RabbitPair::setRabbitAmount(float x) const
{
    x = std::clamp(x, 0.0f, 1.0f);
    if (x <= 0) {
        online::showNode(on, false);
        online::showNode(off, true);
        setOpacityOf(off, 255);
    } else if (x >= 1) {
        online::showNode(off, false);
        online::showNode(on, true);
        setOpacityOf(on, 255);
    } else {
        online::showNode(on, true);
        online::showNode(off, true);
        // The product is cut to a whole number: x = 0.25 gives 63 for the lit picture and 191 for
        // the unlit one.
        setOpacityOf(on, static_cast<float>(static_cast<int>(x * 255)));
        setOpacityOf(off, static_cast<float>(static_cast<int>((1 - x) * 255)));
    }
}

gx::GXObjectPtr<QuickOnlineGameSetupScreen> QuickOnlineGameSetupScreen::create()
{
    auto screen = gx::GXObjectPtr<QuickOnlineGameSetupScreen>::adopt(new QuickOnlineGameSetupScreen());
    // Loading waits until the object is fully built, since virtual calls made from a base
    // constructor would not reach this class's overrides.
    screen->load("QuickOnlineGameSetupScreen", false);
    return screen;
}

QuickOnlineGameSetupScreen::QuickOnlineGameSetupScreen() : OnlineGameSetupScreenBase("QuickOnlineGameSetupScreen") {}

QuickOnlineGameSetupScreen::~QuickOnlineGameSetupScreen()
{
    // Ends a slide still under way before the nodes it moves are released.
    stopAllActions();
    // The handlers come off while the controllers are still at hand, so neither calls into a
    // screen that is being torn down.
    if (settingsSwitch)
        settingsSwitch->onValueChanged = nullptr;
    if (expansionsPanel)
        expansionsPanel->onSelectionChanged = nullptr;
    // The group is reached through a member that is released just below, so this has to come
    // first.
    if (auto* group = dynamic_cast<gx::extension::GXRadioButtonGroup*>(nbPlayersRadioButtonGroup))
        group->setSelectionHandler(nullptr);
    // Mirrors the table in _fillBindings. A node added there must be added here too, or its
    // reference is not given back.
    releaseAll({goButton, expansionsControllerHost, nbPlayersRadioButtonGroup, settings, separator, bottomPanel,
                reducedBottomZone, playControls, playControlsZoneDown, speedRabbit.off, speedRabbit.on, slowRabbit.off,
                slowRabbit.on, estimatedTimeToWaitTitle, estimatedTimeToWaitLabel});
}

void QuickOnlineGameSetupScreen::_fillBindings(gx::extension::GXBBindings& bindings)
{
    OnlineGameSetupScreenBase::_fillBindings(bindings);
    bindings.getSelectorResolver()->addSelector("onPlayClicked",
                                                gxcontrol_selector(QuickOnlineGameSetupScreen::onPlayClicked));
    auto* members = bindings.getMemberVariableAssigner();
    // The table holds the addresses of the members, so that loading can write into them. Later
    // code checks the nodes for null before using them directly, and new code should do the same.
    const std::pair<const char*, gx::GXNode**> nodes[] = {{"goButton", &goButton},
                                                          {"expansionsControllerHost", &expansionsControllerHost},
                                                          {"nbPlayersRadioButtonGroup", &nbPlayersRadioButtonGroup},
                                                          {"settings", &settings},
                                                          {"separator", &separator},
                                                          {"bottomPanel", &bottomPanel},
                                                          {"reducedBottomZone", &reducedBottomZone},
                                                          {"playControls", &playControls},
                                                          {"playControlsZoneDown", &playControlsZoneDown},
                                                          {"speedRabbitOff", &speedRabbit.off},
                                                          {"speedRabbitOn", &speedRabbit.on},
                                                          {"slowRabbitOff", &slowRabbit.off},
                                                          {"slowRabbitOn", &slowRabbit.on},
                                                          {"estimatedTimeToWaitTitle", &estimatedTimeToWaitTitle},
                                                          {"estimatedTimeToWaitLabel", &estimatedTimeToWaitLabel}};
    for (const auto& [name, member] : nodes)
        members->addMember(name, member);
    // The switch is embedded in this screen's layout, so it has to exist and add its bindings
    // while the screen's own are being gathered. _didLoad completes it afterwards and uses it
    // without a null check.
    settingsSwitch = gx::extension::ControlSwitchController::create("SettingsSwitch");
    settingsSwitch->prepareEmbeddedLoading(bindings);
}

void QuickOnlineGameSetupScreen::_didLoad()
{
    OnlineGameSetupScreenBase::_didLoad();
    if (settings) {
        settings->setVisible(false);
        settings->ignoreAnchorPointForPosition(true);
    }
    if (auto* group = dynamic_cast<gx::extension::GXRadioButtonGroup*>(nbPlayersRadioButtonGroup))
        group->setSelectionHandler([](gx::extension::GXRadioButtonGroup*, gx::extension::GXControl*, bool) {});
    settingsSwitch->completeEmbeddedLoading();
    // On stands for settings hidden, which matches the area being hidden above. The value is set
    // before the handler is attached, so this first setting cannot start a slide.
    if (auto* control = settingsSwitch->getControlSwitch())
        control->setOn(true, false);
    // The handler keeps the sentinel instead of a plain pointer to the screen, and looks the
    // screen up at each call; once the screen has gone it does nothing.
    auto alive = sharedSentinel();
    settingsSwitch->onValueChanged = [alive](gx::extension::ControlSwitchController* which) {
        if (auto* screen = alive ? static_cast<QuickOnlineGameSetupScreen*>(alive->object) : nullptr)
            screen->_showSettings(!which->isOn());
    };
    // The resting positions are taken once, before anything has moved. Taken during or after a
    // slide, they would make closing stop at the wrong place.
    if (separator)
        separatorHome = separator->getPosition();
    if (bottomPanel)
        bottomPanelHome = bottomPanel->getPosition();
    if (playControls)
        playControlsHome = playControls->getPosition();
    for (gx::GXNode* lit : {speedRabbit.on, slowRabbit.on})
        if (lit)
            lit->ignoreAnchorPointForPosition(true);
    // The same state that _settingsProgress leaves at the end of closing: slow at 0, speed at 1.
    slowRabbit.setRabbitAmount(0);
    speedRabbit.setRabbitAmount(1);
    expansionsPanel = ExpansionsPanelController::create("NakedExpansionsPanelController", 4);
    if (expansionsPanel && expansionsControllerHost && expansionsPanel->getRootNode())
        expansionsControllerHost->addChild(expansionsPanel->getRootNode());
    if (expansionsPanel)
        expansionsPanel->onSelectionChanged = [](ExpansionsPanelController&) {};
    if (auto* control = dynamic_cast<gx::extension::GXControl*>(goButton))
        control->setEnabled(true);
    online::showNode(estimatedTimeToWaitTitle, false);
    online::showNode(estimatedTimeToWaitLabel, false);
}

// Finds a bound node by its layout name. An unknown name gives null, as does a listed node that
// was not bound. The pointer is lent: the screen keeps the reference.
gx::GXNode* QuickOnlineGameSetupScreen::getNode(const std::string& member) const
{
    const std::pair<const char*, gx::GXNode*> nodes[] = {{"goButton", goButton},
                                                         {"nbPlayersRadioButtonGroup", nbPlayersRadioButtonGroup},
                                                         {"settings", settings},
                                                         {"separator", separator},
                                                         {"bottomPanel", bottomPanel},
                                                         {"playControls", playControls},
                                                         {"playControlsZoneDown", playControlsZoneDown},
                                                         {"estimatedTimeToWaitTitle", estimatedTimeToWaitTitle},
                                                         {"estimatedTimeToWaitLabel", estimatedTimeToWaitLabel}};
    for (const auto& [name, node] : nodes)
        if (member == name)
            return node;
    return nullptr;
}

// No quick game request exists: the play button does nothing.
void QuickOnlineGameSetupScreen::onPlayClicked(gx::GXObject*, unsigned int) {}

// Falls back to 1 while there is no content, so a caller can multiply or divide by it.
float QuickOnlineGameSetupScreen::getOverallScale() { return getContent() ? getContent()->getScale() : 1.0f; }

void QuickOnlineGameSetupScreen::_showSettings(bool show)
{
    // A request during a slide, or for the state already reached, is dropped, so _move is not
    // rewritten while the running action reads it.
    if (settingsAnimating || show == settingsShown)
        return;
    settingsAnimating = true;
    // Changed at the start of the slide, not the end, because _settingsProgress reads it as the
    // direction.
    settingsShown = show;
    _move = Move();
    if (separator)
        _move.separatorFrom = separator->getPosition();
    if (bottomPanel)
        _move.bottomFrom = bottomPanel->getPosition();
    if (playControls)
        _move.controlsFrom = playControls->getPosition();
    if (show) {
        // Made visible now so that the fade-in can be seen. When closing, hiding waits for
        // _settingsMoved.
        online::showNode(settings, true);
        if (separator) {
            // The separator keeps its x and goes right below the settings: with their lower edge
            // at 300 and a separator 10 high, its y becomes 290.
            const gx::GXRect area = boxIn(settings, separator->getParent());
            _move.separatorTo =
                gx::GXPoint(separator->getPositionX(), area.origin.y - separator->getContentSize().height);
        }
        if (bottomPanel) {
            gx::GXNode* space = bottomPanel->getParent();
            const gx::GXRect area = boxIn(settings, space);
            const gx::GXRect reduced = boxIn(reducedBottomZone, space);
            const gx::GXRect panel = boxIn(bottomPanel, space);
            // The reduced strip's top meets the settings' bottom.
            const float lift = reduced.origin.y - panel.origin.y;
            // Say the settings' lower edge is at 300, the strip is 80 high and it starts 20 above
            // the panel's lower edge. The target is 300 - 80 - 20 = 200; a panel placed by its
            // lower edge then has its strip from 220 to 300.
            _move.bottomTo = gx::GXPoint(bottomPanelHome.x, area.origin.y - reduced.size.height - lift);
        }
        // The marker's position is used without conversion, so it must share a parent with the
        // controls. Without a marker the controls stay where they are.
        _move.controlsTo = playControlsZoneDown ? playControlsZoneDown->getPosition() : _move.controlsFrom;
    } else {
        _move.separatorTo = separatorHome;
        _move.bottomTo = bottomPanelHome;
        _move.controlsTo = playControlsHome;
    }
    auto alive = sharedSentinel();
    runAction(gx::GXSequence::createWithTwoActions(
        gx::GXLambdaAction::create(
            kSettingsSeconds,
            [alive](float t) {
                if (alive && alive->object)
                    static_cast<QuickOnlineGameSetupScreen*>(alive->object)->_settingsProgress(t);
            }),
        gx::GXCallLambda::create([alive] {
            if (alive && alive->object)
                static_cast<QuickOnlineGameSetupScreen*>(alive->object)->_settingsMoved();
        })));
}

void QuickOnlineGameSetupScreen::_settingsProgress(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    if (separator)
        separator->setPosition(lerp(_move.separatorFrom, _move.separatorTo, t));
    if (bottomPanel)
        bottomPanel->setPosition(lerp(_move.bottomFrom, _move.bottomTo, t));
    if (playControls)
        playControls->setPosition(lerp(_move.controlsFrom, _move.controlsTo, t));
    // Read after the separator has moved, so the parent's height follows it in the same step: a
    // separator at y 290 and 10 high gives 295.
    if (gx::GXNode* parent = bottomPanel ? bottomPanel->getParent() : nullptr) {
        const gx::GXRect line = boxIn(separator, parent);
        parent->setContentSize(gx::GXSize(parent->getContentSize().width, line.origin.y + line.size.height - 5));
    }
    // One t serves both directions. At t = 0.25, opening gives slow 0.25 and speed 0.75, closing
    // the reverse.
    slowRabbit.setRabbitAmount(settingsShown ? t : 1 - t);
    speedRabbit.setRabbitAmount(settingsShown ? 1 - t : t);
    setTreeOpacity(settings, static_cast<float>(static_cast<int>((settingsShown ? t : 1 - t) * 255)));
}

// Runs after the last step of the slide. Closed settings are hidden here, once they have faded,
// and open ones are set to full opacity. Clearing settingsAnimating comes last and lets
// _showSettings accept requests again.
void QuickOnlineGameSetupScreen::_settingsMoved()
{
    online::showNode(settings, settingsShown);
    if (settingsShown)
        setTreeOpacity(settings, 255);
    settingsAnimating = false;
}

} // namespace kvapp
