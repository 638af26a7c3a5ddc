/*
 * Polls the game and, while a local human player owes the rules an answer, shows a panel with one
 * button for each listed answer. refresh collects the answers and the question, condenses them
 * into a signature and rebuilds the buttons only when that signature changes. Each answer carries
 * its label, a closure that makes the move and, where it concerns a region, that region. Pressing
 * a button runs the closure and refreshes at once, as one move may lead to another question.
 * Pointer and focus events pass through _light, which keeps at most one region lit, recorded in
 * _lit.
 */
#include "kvingame/core/PlainChoiceLayer.h"

#include "pieces/DockArt.h"
#include "kvingame/core/GameScreen.h"
#include "kvingame/pieces/RacePowerComboLayer.h"

#include "gx/GXLabelTTF.h"
#include "gxext/controls/GXControlButton.h"
#include "gxext/controls/GXScale9Sprite.h"

#include <VRN/Exception.h>
#include <kvdm/Board.h>
#include <kvdm/ComboComponent.h>
#include <kvdm/Game.h>
#include <kvdm/GameBox.h>
#include <kvdm/GameState.h>
#include <kvdm/Player.h>
#include <kvdm/RacePowerCombo.h>

#include <boost/format.hpp>
#include <boost/log/trivial.hpp>

#include <map>

namespace kvapp {

using kvdm::EPlayerState;

namespace {

constexpr float kPollSeconds = 0.2f;
constexpr float kButtonWidth = 300, kButtonHeight = 44, kGap = 8, kPadding = 16;
constexpr float kAskerHeight = 28, kQuestionHeight = 64;
constexpr std::size_t kMostChoices = 8;

// An empty lookup result counts as a missing translation.
std::string textOr(const std::string& key, const std::string& fallback)
{
    const std::string text = dockart::localized(key);
    return text.empty() ? fallback : text;
}

// boost::format throws when a translation is malformed or its placeholders do not match the single
// value, for instance when it also contains %2%. The built-in fallback is then used, so it must
// itself hold exactly one placeholder.
std::string formatted(const std::string& key, const std::string& fallback, const std::string& value)
{
    try {
        return (boost::format(textOr(key, fallback)) % value).str();
    } catch (const std::exception&) {
        return (boost::format(fallback) % value).str();
    }
}

std::string powerName(const kvdm::Power& power) { return RacePowerComboLayer::getComponentName(power); }

std::string terrainOnly(const kvdm::Region& region) { return PlainChoiceLayer::terrainName(region); }

// The closures keep a bare pointer to the power but receive the game as an argument, so they must
// not be run after the game that owns the power is gone.
void addCopies(kvdm::Game& game, std::vector<PlainChoiceLayer::Choice>& out)
{
    kvdm::GameState& g = game.getGameState();
    for (const kvdm::Power* power : g.gameBox().powers())
        if (power && g.canCopyPower(power))
            out.push_back({formatted("PlainChoice_CopyFormat", "Copy %1%", powerName(*power)),
                           [power](kvdm::Game& on) { on.copyPower(power); }});
}

// Tries every amount from zero up to all the player's coins and keeps those the rules accept. With
// 3 coins, and only 0 and 3 accepted, the answers are "Pay nothing" and "Pay 3 coins".
void addPayments(kvdm::Game& game, std::vector<PlainChoiceLayer::Choice>& out)
{
    kvdm::GameState& g = game.getGameState();
    const kvdm::Player* player = game.currentPlayer();
    for (int coins = 0; player && coins <= player->getCoins(); ++coins)
        if (g.canPayCoins(coins, kvdm::Location()))
            out.push_back({coins == 0 ? textOr("PlainChoice_PayNothing", "Pay nothing")
                                      : formatted(coins == 1 ? "PlainChoice_PayOneFormat" : "PlainChoice_PayFormat",
                                                  coins == 1 ? "Pay %1% coin" : "Pay %1% coins", std::to_string(coins)),
                           [coins](kvdm::Game& on) { on.payCoins(coins, kvdm::Location()); }});
}

// Offers each region once, however many of its tokens could return to the hand. One press takes
// back one token, and the refresh that follows asks again if more are needed.
void addAbandons(kvdm::Game& game, const PlainChoiceLayer::RegionNamer& name,
                 std::vector<PlainChoiceLayer::Choice>& out)
{
    kvdm::GameState& g = game.getGameState();
    const kvdm::Player* player = game.currentPlayer();
    if (!player)
        return;
    const kvdm::Location hand = kvdm::Location::makePlayerHand(player);
    for (const auto& record : g.regionStates())
        for (const kvdm::Token* token : record->tokens())
            if (const kvdm::Region* region = record->region();
                region && game.canUseToken(token) && game.canRedeployToken(token, hand)) {
                // The question says what the answer does: the answer names the region.
                out.push_back(
                    {name(*region), [token, hand](kvdm::Game& on) { on.redeployToken(token, hand); }, region});
                // The first token that passes both checks stands for the whole region; without the
                // break there would be a button for each token.
                break;
            }
}

// The counterpart of addAbandons, from hand to board. Four usable hand tokens and two open regions
// give two answers, not eight, since the first token that fits a region is enough.
void addPlacements(kvdm::Game& game, const PlainChoiceLayer::RegionNamer& name,
                   std::vector<PlainChoiceLayer::Choice>& out)
{
    kvdm::GameState& g = game.getGameState();
    const kvdm::Player* player = game.currentPlayer();
    if (!player)
        return;
    for (const kvdm::Region* region : g.board().regions()) {
        const kvdm::Location to = kvdm::Location::makeRegion(region);
        for (const kvdm::Token* token : player->handTokens())
            if (game.canUseToken(token) && game.canRedeployToken(token, to)) {
                out.push_back({name(*region), [token, to](kvdm::Game& on) { on.redeployToken(token, to); }, region});
                break;
            }
    }
}

// Answers that would read alike are told apart by a number.
void numberLookAlikes(std::vector<PlainChoiceLayer::Choice>& choices)
{
    // The totals must be complete before any label changes, so that the first of several equal
    // labels is numbered too. "Forest", "Hills", "Forest" become "Forest (1)", "Hills", "Forest
    // (2)".
    std::map<std::string, int> seen, total;
    for (const auto& choice : choices)
        ++total[choice.label];
    for (auto& choice : choices)
        if (total[choice.label] > 1)
            choice.label += " (" + std::to_string(++seen[choice.label]) + ")";
}

// The part of the active combo that puts the question.
const kvdm::ComboComponent* askerOf(kvdm::GameState& g)
{
    const kvdm::RacePowerCombo* combo = g.activeCombo();
    if (!combo)
        return nullptr;
    // The order decides who is named when several parts qualify: race, then power, then copied
    // power. Absent parts are null and skipped.
    const kvdm::ComboComponent* parts[] = {combo->race(), combo->power(), combo->getCopiedPower()};
    const auto first = [&](const std::function<bool(const kvdm::ComboComponent&)>& asks) {
        for (const kvdm::ComboComponent* part : parts)
            if (part && asks(*part))
                return part;
        return static_cast<const kvdm::ComboComponent*>(nullptr);
    };
    const kvdm::ComboComponent* asker = nullptr;
    switch (g.playerState()) {
    case EPlayerState::Copy:
    case EPlayerState::CopyOrDecline:
        asker = first([](const kvdm::ComboComponent& c) { return c.copiesPowers(); });
        break;
    case EPlayerState::MercenaryAfterFailedReinforcement:
        asker = first([](const kvdm::ComboComponent& c) { return c.mayPayForReinforcement(); });
        break;
    case EPlayerState::BeforeDecline:
        // The flag starts as false, so a part that leaves it alone is not taken for the asker.
        asker = first([&g](const kvdm::ComboComponent& c) {
            bool asks = false;
            c.checkDeclineCondition(g, asks);
            return asks;
        });
        break;
    case EPlayerState::Redeploy:
    case EPlayerState::DefeatedRedeploy:
    case EPlayerState::BeforeEndConquer:
        // The sense is reversed: the flag starts as true, and the part that turns it false is the
        // one holding up the turn.
        asker = first([&g](const kvdm::ComboComponent& c) {
            bool canFinish = true;
            c.checkFinishState(g, canFinish);
            return !canFinish;
        });
        break;
    default:
        break;
    }
    // States without a test of their own, such as MustAbandon, and tests that no part passes fall
    // back to the race, which may itself be null.
    return asker ? asker : combo->race();
}

// The cases must stay in step with questionFallback, or a missing translation would show the text
// of another question.
const char* questionKey(EPlayerState state)
{
    switch (state) {
    case EPlayerState::Copy:
    case EPlayerState::CopyOrDecline:
        return "PlainChoice_AskCopy";
    case EPlayerState::MercenaryAfterFailedReinforcement:
        return "PlainChoice_AskPay";
    case EPlayerState::MustAbandon:
        return "PlainChoice_AskAbandon";
    case EPlayerState::BeforeDecline:
        return "PlainChoice_AskBeforeDecline";
    default:
        return "PlainChoice_AskPlace";
    }
}

const char* questionFallback(EPlayerState state)
{
    switch (state) {
    case EPlayerState::Copy:
    case EPlayerState::CopyOrDecline:
        return "Which power does it copy this turn?";
    case EPlayerState::MercenaryAfterFailedReinforcement:
        return "The reinforcement die fell short. Pay coins to win this conquest anyway?";
    case EPlayerState::MustAbandon:
        return "Your hand must hold more tokens. Take one back from which region?";
    case EPlayerState::BeforeDecline:
        return "Before your race goes into decline, take a token back. From which region?";
    default:
        return "Your tokens must be placed before the turn can end. Place one on:";
    }
}

// The focus and the pointer both light the region an answer names.
class ChoiceButton : public gx::extension::GXControlButton {
public:
    static ChoiceButton* create(std::function<void(bool)> pointedAt)
    {
        auto* button = new ChoiceButton(std::move(pointedAt));
        return gx::gxKeepIfInitialised(button, button->init());
    }
    void onMouseEnter(const gx::GXPoint& point) override
    {
        GXControlButton::onMouseEnter(point);
        if (_pointedAt)
            _pointedAt(true);
    }
    void onMouseExit(const gx::GXPoint& point) override
    {
        GXControlButton::onMouseExit(point);
        if (_pointedAt)
            _pointedAt(false);
    }

private:
    explicit ChoiceButton(std::function<void(bool)> pointedAt) : _pointedAt(std::move(pointedAt))
    {
        // These callbacks call _pointedAt without testing it, so they are installed only when it
        // is set; calling an empty std::function would throw.
        if (_pointedAt) {
            setFocusGainedCallback([this] { _pointedAt(true); });
            setFocusLostCallback([this] { _pointedAt(false); });
        }
    }
    std::function<void(bool)> _pointedAt;
};

gx::GXLabelTTF* boxLabel(const std::string& text, const char* font, float size, float height)
{
    gx::GXLabelTTF* label = gx::GXLabelTTF::create(text.c_str(), font, size, gx::GXSize(kButtonWidth, height),
                                                   gx::kGXTextAlignmentLeft, gx::kGXVerticalTextAlignmentCenter);
    if (label)
        label->setColor(gx::gxColor3B{42, 33, 24});
    return label;
}

} // namespace

// The terrain's number forms the translation key and also indexes the names, so their order must
// match the enum. Terrain 1 looks up "Terrain_1" and falls back to "Forest"; 12 is out of range
// and falls back to "Region".
std::string PlainChoiceLayer::terrainName(const kvdm::Region& region)
{
    static const char* const names[] = {"Farmland", "Forest", "Hills", "Swamp", "Mountains",
                                        "Sea",      "River",  "Peak",  "Chasm", "Lake"};
    const int terrain = static_cast<int>(region.terrain());
    const std::string fallback = terrain >= 0 && terrain < 10 ? names[terrain] : "Region";
    return textOr("Terrain_" + std::to_string(terrain), fallback);
}

// The new layer is autoreleased, so the caller has to add it to a parent or retain it. It stays
// invisible until refresh finds something to ask.
PlainChoiceLayer* PlainChoiceLayer::create(GameScreen* screen)
{
    auto* layer = new PlainChoiceLayer(screen);
    layer->init();
    layer->autorelease();
    layer->setAssignedName("plainChoicePanel");
    layer->setVisible(false);
    return layer;
}

// An empty result means there is nothing to ask in this state, and refresh then hides the panel.
std::vector<PlainChoiceLayer::Choice> PlainChoiceLayer::choicesFor(kvdm::Game& game, const RegionNamer& namer)
{
    // Without a namer, regions are called by terrain alone, so several of one kind differ only by
    // number.
    const RegionNamer name = namer ? namer : RegionNamer(terrainOnly);
    std::vector<Choice> out;
    switch (game.getGameState().playerState()) {
    case EPlayerState::Copy:
    case EPlayerState::CopyOrDecline:
        addCopies(game, out);
        break;
    case EPlayerState::MercenaryAfterFailedReinforcement:
        addPayments(game, out);
        break;
    case EPlayerState::MustAbandon:
    case EPlayerState::BeforeDecline:
        addAbandons(game, name, out);
        break;
    case EPlayerState::Redeploy:
    case EPlayerState::DefeatedRedeploy:
    case EPlayerState::BeforeEndConquer:
        // Placements are listed only while the state cannot be finished. As soon as it can, the
        // list is empty and the panel goes away.
        if (!game.canFinishCurrentState())
            addPlacements(game, name, out);
        break;
    default:
        break;
    }
    numberLookAlikes(out);
    return out;
}

PlainChoiceLayer::Question PlainChoiceLayer::questionFor(kvdm::Game& game)
{
    kvdm::GameState& g = game.getGameState();
    const kvdm::ComboComponent* asker = askerOf(g);
    const EPlayerState state = g.playerState();
    return {asker ? RacePowerComboLayer::getComponentName(*asker) : std::string(),
            textOr(questionKey(state), questionFallback(state))};
}

// Terrain and place on the board, as a player looks for it.
std::string PlainChoiceLayer::_regionName(const kvdm::Region& region) const
{
    const std::string terrain = terrainName(region);
    const gx::GXPoint at = _screen ? _screen->regionPlaceOnBoard(&region) : gx::GXPoint(-1, -1);
    // A negative coordinate means the place is unknown, so only the terrain is named.
    if (at.x < 0 || at.y < 0)
        return terrain;
    static const char* const places[] = {"top left", "top",         "top right", "left",        "middle",
                                         "right",    "bottom left", "bottom",    "bottom right"};
    // The coordinates are fractions of the board, with y counted from the top, and are cut into
    // thirds. A region at (0.8, 0.5) gets column 2 and row 1, so place 5, "right".
    const int column = at.x < 1.0f / 3 ? 0 : at.x < 2.0f / 3 ? 1 : 2;
    const int row = at.y < 1.0f / 3 ? 0 : at.y < 2.0f / 3 ? 1 : 2;
    const int place = row * 3 + column;
    const std::string where = textOr("BoardPlace_" + std::to_string(place), places[place]);
    try {
        return (boost::format(textOr("PlainChoice_RegionFormat", "%1%, %2%")) % terrain % where).str();
    } catch (const std::exception&) {
        return terrain + ", " + where;
    }
}

void PlainChoiceLayer::onEnter()
{
    GXNode::onEnter();
    schedule(gxschedule_selector(PlainChoiceLayer::refresh), kPollSeconds);
}

void PlainChoiceLayer::onExit()
{
    unschedule(gxschedule_selector(PlainChoiceLayer::refresh));
    // The light belongs to the screen, not to this layer, so it would stay on after the panel has
    // gone.
    _light(_lit, false);
    GXNode::onExit();
}

// Runs on the timer and straight after an answer. Whatever the rules throw ends in an empty list
// and a hidden panel instead of escaping into the scheduler.
void PlainChoiceLayer::refresh(float)
{
    const std::shared_ptr<kvdm::Game> game = _screen ? _screen->getGame() : nullptr;
    std::vector<Choice> choices;
    Question question;
    std::string signature;
    try {
        kvdm::Player* player = game ? game->currentPlayer() : nullptr;
        // A non-null player implies both a game and a screen, so the later conditions may
        // dereference them. That is why the player is tested first.
        if (player && _screen->isUserInteractionEnabled() && game->isLocalPlayerTurn() && !game->isBot(*player) &&
            game->isReadyForAction()) {
            choices = choicesFor(*game, [this](const kvdm::Region& region) { return _regionName(region); });
            if (!choices.empty())
                question = questionFor(*game);
            // Seat, state and asker are included because two different questions can offer the
            // same labels. Outside the local player's turn the signature stays empty.
            signature = std::to_string(player->seat()) + "/" +
                        std::to_string(static_cast<int>(game->getGameState().playerState())) + "/" + question.asker;
            for (const Choice& choice : choices)
                signature += "/" + choice.label;
        }
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "PlainChoiceLayer - the rules could not list the answers: " << e.what();
        choices.clear();
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "PlainChoiceLayer - the rules could not list the answers: " << e.message();
        choices.clear();
    }
    // The cut comes after the signature was built, so a change among the answers left out still
    // causes a rebuild.
    if (choices.size() > kMostChoices)
        choices.resize(kMostChoices);
    // Visibility has to be settled before the list is moved into _choices below.
    setVisible(!choices.empty());
    if (signature != _signature) {
        _signature = signature;
        _choices = std::move(choices);
        _question = std::move(question);
        _rebuild();
    } else if (isVisible()) {
        // The window may have changed since.
        _place(getContentSize().width, getContentSize().height);
    }
}

// Switching a region on puts out the previous one. Switching off counts only for the region now
// lit: if B gains the focus before A reports losing it, the late message from A is ignored and B
// stays lit.
void PlainChoiceLayer::_light(const kvdm::Region* region, bool on)
{
    if (!_screen)
        return;
    if (on) {
        if (_lit && _lit != region)
            _screen->lightRegionForChoice(_lit, false);
        _lit = region;
        if (region)
            _screen->lightRegionForChoice(region, true);
    } else if (region && region == _lit) {
        _screen->lightRegionForChoice(region, false);
        _lit = nullptr;
    }
}

void PlainChoiceLayer::_rebuild()
{
    // Done before the buttons go, since a removed button may never report that the pointer or
    // focus has left it.
    _light(_lit, false);
    removeAllChildrenWithCleanup(true);
    if (_choices.empty())
        return;
    const float width = kButtonWidth + 2 * kPadding;
    const float header = (_question.asker.empty() ? 0 : kAskerHeight) + kQuestionHeight;
    // Every button brings a gap except the last, hence the subtraction. Three answers with an
    // asker give 16 + 92 + 3 * 52 - 8 + 16 = 272.
    const float height = kPadding + header + _choices.size() * (kButtonHeight + kGap) - kGap + kPadding;
    setContentSize(gx::GXSize(width, height));
    _place(width, height);
    if (auto* panel = gx::extension::GXScale9Sprite::createWithSpriteFrame(dockart::frameNamed("ui-panel.png"))) {
        panel->setInsetLeft(20);
        panel->setInsetTop(20);
        panel->setInsetRight(20);
        panel->setInsetBottom(24);
        panel->setPreferredSize(gx::GXSize(width, height));
        panel->setAnchorPoint(gx::GXPoint(0, 0));
        panel->setPosition(gx::GXPoint(0, 0));
        addChild(panel);
    }
    // y is the top edge of the next item and moves downwards. At height 272 with an asker, it goes
    // from 256 to 228 and 164, and the three buttons are centred at 142, 90 and 38, leaving the 16
    // of padding below.
    float y = height - kPadding;
    if (!_question.asker.empty()) {
        if (gx::GXLabelTTF* asker = boxLabel(_question.asker, "DejaVuSans-Bold.ttf", 20, kAskerHeight)) {
            asker->setAnchorPoint(gx::GXPoint(0, 1));
            asker->setPosition(gx::GXPoint(kPadding, y));
            asker->setAssignedName("plainChoiceAsker");
            addChild(asker);
        }
        // Moves on even if the label could not be made, so the rows still agree with the computed
        // height.
        y -= kAskerHeight;
    }
    if (gx::GXLabelTTF* text = boxLabel(_question.text, "DejaVuSans.ttf", 16, kQuestionHeight)) {
        text->setAnchorPoint(gx::GXPoint(0, 1));
        text->setPosition(gx::GXPoint(kPadding, y));
        text->setAssignedName("plainChoiceQuestion");
        addChild(text);
    }
    y -= kQuestionHeight;
    for (std::size_t i = 0; i < _choices.size(); ++i) {
        const kvdm::Region* region = _choices[i].region;
        // An answer without a region passes an empty function, so its button lights nothing.
        ChoiceButton* button =
            ChoiceButton::create(region ? std::function<void(bool)>([this, region](bool on) { _light(region, on); })
                                        : std::function<void(bool)>());
        if (!button)
            continue;
        button->setBackgroundSpriteFrameForAllStates(dockart::frameNamed("ui-button-secondary.png"));
        button->setTitleTTFForState("DejaVuSans-Bold.ttf", gx::extension::GXControlState::Normal);
        button->setTitleTTFSizeForState(16, gx::extension::GXControlState::Normal);
        button->setTitleColorForState(gx::gxColor3B{42, 33, 24}, gx::extension::GXControlState::Normal);
        button->setTitleForAllStates(_choices[i].label);
        button->setPreferredSize(gx::GXSize(kButtonWidth, kButtonHeight));
        button->setZoomOnTouchDown(false);
        // The tag is the index by which _onChoice finds the answer, so _choices must not be
        // reordered without rebuilding the buttons.
        button->setTag(static_cast<int>(i));
        button->setAssignedName("plainChoice_" + std::to_string(i));
        button->setPosition(gx::GXPoint(width / 2, y - kButtonHeight / 2));
        button->addTarget(this, gxcontrol_selector(PlainChoiceLayer::_onChoice),
                          gx::extension::GXControlEvent::TouchUpInside);
        addChild(button);
        y -= kButtonHeight + kGap;
    }
}

// Over the board, on the half away from the regions the answers name.
void PlainChoiceLayer::_place(float width, float height)
{
    gx::GXNode* parent = getParent();
    if (!parent)
        return;
    const gx::GXSize size = parent->getContentSize();
    gx::GXRect area(0, 0, size.width, size.height);
    // Both corners of the map go through world space into the parent's coordinates, so the panel
    // follows a moved or scaled map. Without a map, the whole parent serves as the area.
    if (gx::GXNode* map = _screen->getMapContainer(); map && map->getParent()) {
        const gx::GXRect box = map->boundingBox();
        const gx::GXPoint low = parent->convertToNodeSpace(map->getParent()->convertToWorldSpace(box.origin));
        const gx::GXPoint high = parent->convertToNodeSpace(map->getParent()->convertToWorldSpace(
            gx::GXPoint(box.origin.x + box.size.width, box.origin.y + box.size.height)));
        area = gx::GXRect(low.x, low.y, high.x - low.x, high.y - low.y);
    }
    // Each region votes for its half of the board. With x at 0.7, 0.8 and 0.2 the sum is 1, so the
    // panel goes left; a tie, or no regions at all, puts it on the right.
    int right = 0;
    for (const Choice& choice : _choices)
        if (choice.region)
            right += _screen->regionPlaceOnBoard(choice.region).x >= 0.5f ? 1 : -1;
    const float margin = 12;
    const float x = right > 0 ? area.origin.x + margin : area.origin.x + area.size.width - width - margin;
    // Centres the panel vertically but keeps the margin below it. A panel 272 high in an area of
    // 600 sits 164 up; in an area of 250 the centred offset would be -11, so 12 is used.
    const float y = area.origin.y + std::max(margin, (area.size.height - height) / 2);
    setPosition(gx::GXPoint(std::max(0.0f, x), std::max(0.0f, y)));
}

void PlainChoiceLayer::_onChoice(gx::GXObject* sender, unsigned int)
{
    auto* button = dynamic_cast<gx::GXNode*>(sender);
    const std::shared_ptr<kvdm::Game> game = _screen ? _screen->getGame() : nullptr;
    if (!button || !game || button->getTag() < 0 || static_cast<std::size_t>(button->getTag()) >= _choices.size())
        return;
    dockart::playSound("ButtonClick");
    // A copy keeps the closure alive even if _choices is replaced while it runs.
    const std::function<void(kvdm::Game&)> answer = _choices[static_cast<std::size_t>(button->getTag())].answer;
    try {
        // Checked again because the game may have moved on since the last poll. This return also
        // skips the refresh below and leaves the change to the next poll.
        if (!game->isReadyForAction() || !game->isLocalPlayerTurn())
            return;
        answer(*game);
    } catch (const VRN::Exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "PlainChoiceLayer - the rules refused: " << e.message();
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "PlainChoiceLayer - the rules refused: " << e.what();
    }
    // Asked again at once: the answer may have changed the question.
    _signature.clear();
    // With the stored signature emptied, the next non-empty one forces a rebuild even if all
    // labels read the same, so the buttons get closures for the tokens that are usable now.
    refresh();
}

} // namespace kvapp
