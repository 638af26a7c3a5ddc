/*
 * Shows a short instruction at the top of the board while a local human player has a step that
 * promptFor has words for. While the layer is on stage, a timer calls refresh, which reads the
 * player state, turns it into text and compares that with _shown. A changed text rebuilds the
 * child nodes; the position is worked out again on each poll that shows something. Since the layer
 * polls, a prompt can trail the game by about one interval.
 */
#include "kvingame/core/StepPromptLayer.h"

#include "pieces/DockArt.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/core/PlainChoiceLayer.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "gx/GXLabelTTF.h"
#include "gxext/controls/GXScale9Sprite.h"

#include <kvdm/ComboComponent.h>
#include <kvdm/Game.h>
#include <kvdm/GameState.h>
#include <kvdm/Player.h>
#include <kvdm/RacePowerCombo.h>

#include <VRN/Exception.h>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

namespace kvapp {

using kvdm::EPlayerState;

namespace {

constexpr float kPromptPollSeconds = 0.2f;
constexpr float kPromptWidth = 520, kPromptHeight = 64, kPromptPadding = 12;

std::string promptText(const std::string& key, const char* fallback, const std::string& who)
{
    // Tries the localized text, then the built-in one. boost::format throws on a malformed pattern
    // or when the pattern takes no argument, so a translation that lost its %1% falls through to
    // the fallback. If both fail, the fallback comes back raw, with its placeholder still in it.
    const std::string format = dockart::localized(key);
    for (const std::string& f : {format.empty() ? std::string(fallback) : format, std::string(fallback)})
        try {
            return (boost::format(f) % who).str();
        } catch (const std::exception&) {}
    return fallback;
}

// The part of the combo that rolls before each conquest.
const kvdm::ComboComponent* dieRoller(const kvdm::RacePowerCombo& combo)
{
    // The first match wins, in the order race, power, copied power; null parts are skipped. The
    // casts give the braced list a single pointer type.
    for (const kvdm::ComboComponent* part : {static_cast<const kvdm::ComboComponent*>(combo.race()),
                                             static_cast<const kvdm::ComboComponent*>(combo.power()),
                                             static_cast<const kvdm::ComboComponent*>(combo.getCopiedPower())})
        if (part && part->rollsDieBeforeConquest())
            return part;
    return nullptr;
}

} // namespace

StepPromptLayer* StepPromptLayer::create(GameScreen* screen)
{
    auto* layer = new StepPromptLayer(screen);
    layer->init();
    layer->autorelease();
    layer->setAssignedName("stepPrompt");
    // Hidden until refresh finds something to say.
    layer->setVisible(false);
    return layer;
}

std::string StepPromptLayer::promptFor(kvdm::Game& game)
{
    kvdm::GameState& g = game.getGameState();
    switch (g.playerState()) {
    case EPlayerState::DefeatedRedeploy: {
        // The player being prompted is the one who lost the region, so the name comes from the
        // active player instead. Without one, the name is left blank.
        const kvdm::Player* attacker = g.activePlayer();
        return promptText("StepPrompt_DefeatedRedeployFormat",
                          "%1% took a region from you. Place the tokens that came back to your hand on your "
                          "regions, then press Done.",
                          attacker ? attacker->name() : std::string());
    }
    case EPlayerState::RollOrDecline: {
        const kvdm::RacePowerCombo* combo = g.activeCombo();
        const kvdm::ComboComponent* part = combo ? dieRoller(*combo) : nullptr;
        return promptText("StepPrompt_RollDieFormat",
                          "%1%: a die is rolled before each conquest and helps it. Press Roll die, or go into "
                          "decline.",
                          part ? RacePowerComboLayer::getComponentName(*part) : std::string());
    }
    default:
        // An empty text means no prompt, and refresh hides the layer on it.
        return {};
    }
}

void StepPromptLayer::onEnter()
{
    GXNode::onEnter();
    schedule(gxschedule_selector(StepPromptLayer::refresh), kPromptPollSeconds);
}

void StepPromptLayer::onExit()
{
    unschedule(gxschedule_selector(StepPromptLayer::refresh));
    GXNode::onExit();
}

void StepPromptLayer::refresh(float)
{
    // The local shared_ptr keeps the game alive for the whole refresh.
    const std::shared_ptr<kvdm::Game> game = _screen ? _screen->getGame() : nullptr;
    std::string prompt;
    try {
        kvdm::Player* player = game ? game->currentPlayer() : nullptr;
        // The null test must come first, because isBot dereferences the player. A non-null player
        // also implies a non-null _screen, as the game came from it. While PlainChoiceLayer has
        // choices to offer, this prompt stays away.
        if (player && _screen->isUserInteractionEnabled() && game->isLocalPlayerTurn() && !game->isBot(*player) &&
            game->isReadyForAction() && PlainChoiceLayer::choicesFor(*game).empty())
            prompt = promptFor(*game);
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "StepPromptLayer - the rules could not say the step: " << e.what();
        // A failed query counts as no prompt: the layer hides, and the next poll tries again.
        prompt.clear();
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "StepPromptLayer - the rules could not say the step: " << e.message();
        prompt.clear();
    }
    setVisible(!prompt.empty());
    // Nodes are rebuilt only for a new text, not five times a second. _shown is set first because
    // _rebuild reads the text from it.
    if (prompt != _shown) {
        _shown = prompt;
        _rebuild();
    }
    if (isVisible())
        _place();
}

void StepPromptLayer::_rebuild()
{
    removeAllChildrenWithCleanup(true);
    if (_shown.empty())
        return;
    setContentSize(gx::GXSize(kPromptWidth, kPromptHeight));
    if (auto* plate = gx::extension::GXScale9Sprite::createWithSpriteFrame(dockart::frameNamed("ui-panel.png"))) {
        plate->setInsetLeft(20);
        plate->setInsetTop(20);
        plate->setInsetRight(20);
        plate->setInsetBottom(24);
        plate->setPreferredSize(gx::GXSize(kPromptWidth, kPromptHeight));
        plate->setAnchorPoint(gx::GXPoint(0, 0));
        plate->setPosition(gx::GXPoint(0, 0));
        addChild(plate);
    }
    // The text box is the plate less the padding on both sides: 520 - 24 = 496 wide and 64 - 24 =
    // 40 high. The label is added after the plate so that it draws on top, and it is still made
    // when there is no plate.
    if (auto* label =
            gx::GXLabelTTF::create(_shown.c_str(), "DejaVuSans.ttf", 16,
                                   gx::GXSize(kPromptWidth - 2 * kPromptPadding, kPromptHeight - 2 * kPromptPadding),
                                   gx::kGXTextAlignmentCenter, gx::kGXVerticalTextAlignmentCenter)) {
        label->setMinimumFontSize(14);
        label->setColor(gx::gxColor3B{42, 33, 24});
        label->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        label->setPosition(gx::GXPoint(kPromptWidth / 2, kPromptHeight / 2));
        addChild(label);
    }
}

// At the top of the board, in the middle (the window may have changed since).
void StepPromptLayer::_place()
{
    gx::GXNode* parent = getParent();
    gx::GXNode* map = _screen ? _screen->getMapContainer() : nullptr;
    if (!parent)
        return;
    // Without a map on stage, the parent's whole area is used.
    gx::GXRect area(0, 0, parent->getContentSize().width, parent->getContentSize().height);
    if (map && map->getParent()) {
        const gx::GXRect box = map->boundingBox();
        // The map's box is in its own parent's space. Both corners go through world space into
        // this layer's parent's space, so any scaling between the two is counted in the size as
        // well.
        const gx::GXPoint low = parent->convertToNodeSpace(map->getParent()->convertToWorldSpace(box.origin));
        const gx::GXPoint high = parent->convertToNodeSpace(map->getParent()->convertToWorldSpace(
            gx::GXPoint(box.origin.x + box.size.width, box.origin.y + box.size.height)));
        area = gx::GXRect(low.x, low.y, high.x - low.x, high.y - low.y);
    }
    // For an area at (100, 50) of 800 x 600, x is 100 + (800 - 520) / 2 = 240 and y is 50 + 600 -
    // 64 - 12 = 574, which leaves a gap of 12 above the strip. An area narrower than the strip
    // gives a negative offset, so it overhangs equally on both sides.
    setPosition(gx::GXPoint(area.origin.x + (area.size.width - kPromptWidth) / 2,
                            area.origin.y + area.size.height - kPromptHeight - 12));
}

} // namespace kvapp
