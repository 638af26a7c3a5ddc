/*
 * Works out why a token may not be dropped on a region and shows the reason as a small tip over
 * the board. refusalOf asks the game first and returns an empty string when the drop is allowed;
 * otherwise it picks a reason, leaving conquests to conquestRefusal. Smaller functions answer for
 * lifting a token, an empty hand and a failure with no known reason. showRefusalTip hangs the text
 * beside the map in a node that is found again by its name, so no pointer to it is kept here.
 */
#include "kvingame/map/DropRefusal.h"

#include "kvingame/map/GameMap.h"

#include "kvingame/pieces/RacePowerComboLayer.h"
#include "pieces/DockArt.h"

#include "kvdm/Board.h"
#include "kvdm/ComboComponent.h"
#include "kvdm/Game.h"
#include "kvdm/GameState.h"
#include "kvdm/Location.h"
#include "kvdm/Player.h"
#include "kvdm/RacePowerCombo.h"
#include "kvdm/Token.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXImage.h"
#include "gx/GXLabelTTF.h"
#include "gxext/controls/GXScale9Sprite.h"

#include <VRN/Exception.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace kvapp {

namespace {

std::string said(const std::string& key, const char* fallback) { return dockart::localized(key, fallback); }

template <class... Values>
std::string said(const std::string& key, const char* fallback, const Values&... values)
{
    return dockart::localizedFormat(key, fallback, values...);
}

std::string nameOf(const kvdm::ComboComponent* component)
{
    return component ? RacePowerComboLayer::getComponentName(*component) : std::string();
}

bool isWater(const kvdm::Region* region)
{
    return region->terrain() == kvdm::Region::Sea || region->terrain() == kvdm::Region::Lake;
}

// The part of the combo whose rule forbids the region (water without one).
const kvdm::ComboComponent* forbidder(kvdm::GameState& g, const kvdm::RacePowerCombo& combo, const kvdm::Region* region)
{
    // Race, power and copied power are asked in that order, and the first to forbid the region is
    // the one named. Parts the combo lacks are null and skipped. A null result sends
    // conquestRefusal to its general wording.
    for (const kvdm::ComboComponent* part : {static_cast<const kvdm::ComboComponent*>(combo.race()),
                                             static_cast<const kvdm::ComboComponent*>(combo.power()),
                                             static_cast<const kvdm::ComboComponent*>(combo.getCopiedPower())}) {
        if (!part)
            continue;
        bool forbidden = false;
        part->filterForbiddenRegion(g, region, forbidden);
        if (forbidden)
            return part;
    }
    return nullptr;
}

// Several reasons can hold at once, and the order of the tests decides which one the player reads:
// ownership and bans on the region come before peace, cost and reach. The result is empty only
// when there is no active combo or current player, and refusalOf then uses its plain text.
std::string conquestRefusal(kvdm::Game& game, kvdm::GameState& g, const kvdm::Token* token, const kvdm::Region* region)
{
    kvdm::RacePowerCombo* combo = g.activeCombo();
    kvdm::Player* player = game.currentPlayer();
    if (!combo || !player)
        return {};
    if (g.occupyingCombo(region) == combo)
        return said("DropRefused_OwnRegion", "You hold this region already: troops move between your regions "
                                             "once the conquests are over.");
    if (combo->filterForbiddenRegion(g, region)) {
        if (const kvdm::ComboComponent* part = forbidder(g, *combo, region))
            return said("DropRefused_ForbiddenFormat", "%1% may not enter this region.", nameOf(part));
        return isWater(region) ? said("DropRefused_Water", "The sea and the lakes cannot be conquered.")
                               : said("DropRefused_Forbidden", "Your race may not enter this region.");
    }
    const kvdm::Tokens& there = g.regionTokens(region);
    for (const kvdm::Token* t : there)
        if (t && t->makesRegionImmune(g, region)) {
            // A protecting token without an owner yields an empty name, which selects the wording
            // that names nobody.
            const std::string protector = nameOf(t->owner());
            return protector.empty() ? said("DropRefused_Immune", "Nothing can attack this region.")
                                     : said("DropRefused_ImmuneFormat",
                                            "This region is protected by %1%: it cannot be attacked.", protector);
        }
    if (kvdm::RacePowerCombo* defender = g.comboOfTokens(there)) {
        // Peace applies only while neither combo is in decline and the player has a diplomat token
        // among the assigned ones.
        if (defender->hasDiplomatRule() && !defender->isInDecline() && !combo->isInDecline() &&
            player->assignedTokens().anyOf([](const kvdm::Token* t) { return t->isDiplomatToken(); }))
            return said("DropRefused_Peace", "You are at peace with this player this turn.");
        const int cost = defender->addAttackCoinCost(g);
        // Having exactly the cost is enough: at a cost of 3, a player with 2 coins is refused here
        // and one with 3 goes on to the next test.
        if (cost > player->getCoins())
            return said("DropRefused_CostFormat", "Attacking these troops costs %1% coins; you have %2%.",
                        std::to_string(cost), std::to_string(player->getCoins()));
    }
    if (!combo->canReachRegion(g, region)) {
        // A combo without a race counts as holding nothing, just like one with no race tokens on
        // the board.
        const bool holdsNone = !combo->race() || g.raceTokensOnBoard(combo->race()) == 0;
        return holdsNone ? said("DropRefused_FirstOnEdge", "Your first conquest must be a region on the board's edge.")
                         : said("DropRefused_OutOfReach", "Out of reach: conquer next to a region you hold.");
    }
    if (token && !token->isRaceToken())
        return said("DropRefused_TokenFormat", "%1% cannot go there now.", nameOf(token->owner()));
    // Reached by elimination, not by counting tokens: a new conquest rule needs its own test
    // above, or its refusals will be explained as a lack of tokens.
    return said("DropRefused_NotEnough", "Not enough tokens in your hand to conquer this region.");
}

constexpr const char* kTipName = "dropRefusal";
constexpr float kTipWidth = 300, kTipHeight = 60, kTipPadding = 10;
constexpr int kTipFontSize = 16, kTipMinimumFontSize = 14;
constexpr const char* kTipFont = "DejaVuSans.ttf";

// As tall as the words need at the tip's font: a long reason is never cut.
float tipHeightFor(const std::string& text)
{
    gx::GXSize measured;
    int fitted = 0;
    // The text wraps at 280, the tip's width less both paddings. A measured height of 52.3 gives
    // 53 + 20 + 4 = 77, while a single line of 19 gives 43 and is raised to the minimum of 60.
    gx::GXImage::calculateStringSize(text.c_str(), kTipFont, kTipFontSize, measured, fitted, kTipFontSize,
                                     int(kTipWidth - 2 * kTipPadding), 0);
    // A line's worth of slack: the text is drawn at the window's scale, measured at the board's.
    return std::max(kTipHeight, std::ceil(measured.height) + 2 * kTipPadding + 4);
}

gx::GXNode* tipOf(GameMap& map)
{
    gx::GXNode* frame = map.getParent();
    gx::GXArray* children = frame ? frame->getChildren() : nullptr;
    if (children)
        for (gx::GXObject* child : *children)
            if (auto* node = static_cast<gx::GXNode*>(child); node->getAssignedName() == kTipName)
                return node;
    return nullptr;
}

gx::GXNode* makeTip(const std::string& text)
{
    const float height = tipHeightFor(text);
    gx::GXNode* tip = gx::GXNode::create();
    tip->setAssignedName(kTipName);
    tip->setContentSize(gx::GXSize(kTipWidth, height));
    // The position names the middle of the tip's top edge; the limits in showRefusalTip are worked
    // out for this anchor.
    tip->setAnchorPoint(gx::GXPoint(0.5f, 1));
    tip->ignoreAnchorPointForPosition(false);
    if (auto* plate = gx::extension::GXScale9Sprite::createWithSpriteFrame(dockart::frameNamed("ui-panel.png"))) {
        plate->setInsetLeft(14);
        plate->setInsetTop(14);
        plate->setInsetRight(14);
        plate->setInsetBottom(16);
        plate->setPreferredSize(gx::GXSize(kTipWidth, height));
        plate->setAnchorPoint(gx::GXPoint(0, 0));
        plate->setPosition(gx::GXPoint(0, 0));
        tip->addChild(plate);
    }
    if (auto* label = gx::GXLabelTTF::create(text.c_str(), kTipFont, kTipFontSize,
                                             gx::GXSize(kTipWidth - 2 * kTipPadding, height - 2 * kTipPadding),
                                             gx::kGXTextAlignmentCenter, gx::kGXVerticalTextAlignmentCenter)) {
        label->setMinimumFontSize(kTipMinimumFontSize);
        label->setColor(gx::gxColor3B{42, 33, 24});
        label->setAnchorPoint(gx::GXPoint(0.5f, 0.5f));
        label->setPosition(gx::GXPoint(kTipWidth / 2, height / 2));
        tip->addChild(label);
    }
    return tip;
}

} // namespace

void hideRefusalTip(GameMap& map)
{
    if (gx::GXNode* tip = tipOf(map))
        tip->removeFromParentAndCleanup(true);
}

void showRefusalTip(GameMap& map, const kvdm::Region* region, const std::string& text, float seconds)
{
    // The old tip goes before the checks, so an empty text simply clears it and two tips do not
    // pile up.
    hideRefusalTip(map);
    gx::GXNode* frame = map.getParent();
    gx::GXNode* board = map.getMapContainer();
    if (text.empty() || !frame || !board)
        return;
    gx::GXNode* tip = makeTip(text);
    const gx::GXSize room = frame->getContentSize();
    // Under the region (the dragged stack stands over it), kept inside the
    // board's frame; without one, at the foot of the board.
    gx::GXPoint at = region ? frame->convertToNodeSpace(board->convertToWorldSpace(map.getHighlightPosition(region)))
                            : gx::GXPoint(room.width / 2, 0);
    // Half the tip's width is kept free on each side: in a frame 1000 wide, x stays within 150 and
    // 850. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow, when the frame is narrower than the tip.
    at.x = std::clamp(at.x, kTipWidth / 2, std::max(kTipWidth / 2, room.width - kTipWidth / 2));
    const float height = tip->getContentSize().height;
    // The tip hangs down from its position, so y is at least its height. Without a region y starts
    // at 0, drops to -40 and is raised to the height, which rests the tip on the frame's lower
    // edge.
    at.y = std::clamp(at.y - 40, height, std::max(height, room.height));
    tip->setPosition(at);
    frame->addChild(tip, 1000);
    // With zero or negative seconds the tip stays until hideRefusalTip or the next showRefusalTip
    // removes it.
    if (seconds > 0)
        tip->runAction(gx::GXSequence::createWithTwoActions(
            gx::GXDelayTime::create(seconds),
            gx::GXCallLambda::create([tip] { tip->removeFromParentAndCleanup(true); })));
}

std::string takingRefusalOf(kvdm::Game& game, const kvdm::Token* token)
{
    try {
        // Empty means the token may be lifted, or that there is none. An exception from the game
        // falls through to the refusal below, so it counts as a no.
        if (!token || game.canUseToken(token))
            return {};
    } catch (const std::exception&) {
    } catch (const VRN::Exception&) {}
    return said("DropRefused_NotNow", "These tokens cannot move now.");
}

std::string unexplainedRefusal(kvdm::Game& game)
{
    bool busy = false;
    try {
        // If this throws, busy stays false and the plain wording is used.
        busy = !game.isReadyForAction();
    } catch (const std::exception&) {
    } catch (const VRN::Exception&) {}
    return busy ? said("DropRefused_NotNow", "These tokens cannot move now.")
                : said("DropRefused_Plain", "The rules do not let these tokens go there now.");
}

std::string emptyHandRefusal(kvdm::Game& game)
{
    if (game.getGameState().isInConquestPhase())
        return said("DropRefused_NotEnough", "Not enough tokens in your hand to conquer this region.");
    return unexplainedRefusal(game);
}

bool attacksNow(kvdm::Game& game, const kvdm::Token* token, const kvdm::Region* region)
{
    return game.getGameState().isInConquestPhase() && game.canAttackRegion(token, region, nullptr);
}

std::string refusalOf(kvdm::Game& game, const kvdm::Token* token, const kvdm::Region* region)
{
    if (!token || !region)
        return {};
    // Built before the try block so that the handlers can return it too.
    const std::string plain = said("DropRefused_Plain", "The rules do not let these tokens go there now.");
    try {
        kvdm::GameState& g = game.getGameState();
        // Empty means the drop is allowed, either as an attack or as a redeployment. This must
        // come first, since the tests below only look for a reason and do not establish that the
        // drop was refused.
        if (attacksNow(game, token, region) || game.canRedeployToken(token, kvdm::Location::makeRegion(region)))
            return {};
        if (!game.canUseToken(token))
            return said("DropRefused_NotNow", "These tokens cannot move now.");
        if (g.isInConquestPhase()) {
            const std::string why = conquestRefusal(game, g, token, region);
            return why.empty() ? plain : why;
        }
        kvdm::RacePowerCombo* combo = g.activeCombo();
        if (combo && g.occupyingCombo(region) != combo)
            return said("DropRefused_OnlyYours", "The conquests are over: tokens go to regions you hold.");
        if (combo && combo->race())
            return said("DropRefused_RaceFormat", "%1% cannot place tokens there now.", nameOf(combo->race()));
        return plain;
    } catch (const std::exception&) {
        return plain;
    } catch (const VRN::Exception&) {
        return plain;
    }
}

} // namespace kvapp
