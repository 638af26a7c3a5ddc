#include "kvingame/core/PlainChoiceLayer.h"

#include "pieces/DockArt.h"
#include "kvingame/core/GameScreen.h"

#include "gx/GXLabelTTF.h"
#include "gx/GXLayerColor.h"
#include "gxext/controls/GXControlButton.h"

#include <VRN/Exception.h>
#include <kvdm/ComboComponent.h>
#include <kvdm/Game.h>
#include <kvdm/GameBox.h>
#include <kvdm/GameState.h>

#include <boost/log/trivial.hpp>

namespace kvapp {

using kvdm::EPlayerState;

namespace {

constexpr float kPollSeconds = 0.2f;
constexpr float kButtonWidth = 300, kButtonHeight = 44, kGap = 8, kTitleHeight = 36;
constexpr std::size_t kMostChoices = 8;

std::string textOr(const std::string& key, const std::string& fallback)
{
    const std::string text = dockart::localized(key);
    return text.empty() ? fallback : text;
}

std::string powerName(const kvdm::Power& power)
{
    return textOr(power.getDynClass().name() + "_Name", power.getDynClass().name());
}

std::string regionName(const kvdm::Region& region)
{
    return region.name().empty() ? "region " + std::to_string(region.index()) : region.name();
}

void addCopies(kvdm::Game& game, std::vector<PlainChoiceLayer::Choice>& out)
{
    kvdm::GameState& g = game.getGameState();
    for (const kvdm::Power* power : g.gameBox().powers())
        if (power && g.canCopyPower(power))
            out.push_back({textOr("PlainChoice_Copy", "Copy") + " " + powerName(*power),
                           [power](kvdm::Game& on) { on.copyPower(power); }});
}

void addPayments(kvdm::Game& game, std::vector<PlainChoiceLayer::Choice>& out)
{
    kvdm::GameState& g = game.getGameState();
    const kvdm::Player* player = game.currentPlayer();
    for (int coins = 0; player && coins <= player->getCoins(); ++coins)
        if (g.canPayCoins(coins, kvdm::Location()))
            out.push_back({textOr("PlainChoice_Pay", "Pay") + " " + std::to_string(coins),
                           [coins](kvdm::Game& on) { on.payCoins(coins, kvdm::Location()); }});
}

void addAbandons(kvdm::Game& game, std::vector<PlainChoiceLayer::Choice>& out)
{
    kvdm::GameState& g = game.getGameState();
    const kvdm::Player* player = game.currentPlayer();
    if (!player)
        return;
    const kvdm::Location hand = kvdm::Location::makePlayerHand(player);
    for (const auto& record : g.regionStates())
        for (const kvdm::Token* token : record->tokens())
            if (game.canUseToken(token) && game.canRedeployToken(token, hand)) {
                const kvdm::Region* region = record->region();
                out.push_back({textOr("PlainChoice_Abandon", "Take back from") + " " +
                                   (region ? regionName(*region) : std::string("?")),
                               [token, hand](kvdm::Game& on) { on.redeployToken(token, hand); }});
                break;
            }
}

void addPlacements(kvdm::Game& game, std::vector<PlainChoiceLayer::Choice>& out)
{
    kvdm::GameState& g = game.getGameState();
    const kvdm::Player* player = game.currentPlayer();
    if (!player)
        return;
    for (const kvdm::Region* region : g.board().regions()) {
        const kvdm::Location to = kvdm::Location::makeRegion(region);
        for (const kvdm::Token* token : player->handTokens())
            if (game.canUseToken(token) && game.canRedeployToken(token, to)) {
                out.push_back({textOr("PlainChoice_Place", "Place on") + " " + regionName(*region),
                               [token, to](kvdm::Game& on) { on.redeployToken(token, to); }});
                break;
            }
    }
}

} // namespace

PlainChoiceLayer* PlainChoiceLayer::create(GameScreen* screen)
{
    auto* layer = new PlainChoiceLayer(screen);
    layer->init();
    layer->autorelease();
    layer->setAssignedName("plainChoicePanel");
    layer->setVisible(false);
    return layer;
}

std::vector<PlainChoiceLayer::Choice> PlainChoiceLayer::choicesFor(kvdm::Game& game)
{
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
        addAbandons(game, out);
        break;
    case EPlayerState::Redeploy:
    case EPlayerState::DefeatedRedeploy:
    case EPlayerState::BeforeEndConquer:
        if (!game.canFinishCurrentState())
            addPlacements(game, out);
        break;
    default:
        break;
    }
    return out;
}

void PlainChoiceLayer::onEnter()
{
    GXNode::onEnter();
    schedule(gxschedule_selector(PlainChoiceLayer::refresh), kPollSeconds);
}

void PlainChoiceLayer::onExit()
{
    unschedule(gxschedule_selector(PlainChoiceLayer::refresh));
    GXNode::onExit();
}

void PlainChoiceLayer::refresh(float)
{
    const std::shared_ptr<kvdm::Game> game = _screen ? _screen->getGame() : nullptr;
    std::vector<Choice> choices;
    std::string signature;
    try {
        kvdm::Player* player = game ? game->currentPlayer() : nullptr;
        if (player && _screen->isUserInteractionEnabled() && game->isLocalPlayerTurn() && !game->isBot(*player) &&
            game->isReadyForAction()) {
            choices = choicesFor(*game);
            signature = std::to_string(player->seat()) + "/" +
                        std::to_string(static_cast<int>(game->getGameState().playerState()));
            for (const Choice& choice : choices)
                signature += "/" + choice.label;
        }
    } catch (const std::exception& e) {
        BOOST_LOG_TRIVIAL(warning) << "PlainChoiceLayer - the rules could not list the answers: " << e.what();
        choices.clear();
    }
    if (choices.size() > kMostChoices)
        choices.resize(kMostChoices);
    setVisible(!choices.empty());
    if (signature == _signature)
        return;
    _signature = signature;
    _choices = std::move(choices);
    _rebuild();
}

void PlainChoiceLayer::_rebuild()
{
    removeAllChildrenWithCleanup(true);
    if (_choices.empty())
        return;
    const float height = kTitleHeight + _choices.size() * (kButtonHeight + kGap) + kGap;
    const float width = kButtonWidth + 2 * kGap;
    setContentSize(gx::GXSize(width, height));
    const gx::GXSize screen = _screen->getContentSize();
    setPosition(gx::GXPoint(screen.width - width - 24, (screen.height - height) / 2));
    if (auto* back = gx::GXLayerColor::create(gx::gxColor4B{43, 29, 20, 220}, width, height))
        addChild(back);
    if (auto* title =
            gx::GXLabelTTF::create(textOr("PlainChoice_Title", "Your choice").c_str(), "DejaVuSans-Bold.ttf", 18)) {
        title->setColor(gx::gxColor3B{255, 247, 230});
        title->setPosition(gx::GXPoint(width / 2, height - kTitleHeight / 2));
        addChild(title);
    }
    for (std::size_t i = 0; i < _choices.size(); ++i) {
        gx::extension::GXControlButton* button = gx::extension::GXControlButton::create();
        if (!button)
            continue;
        button->setBackgroundSpriteFrameForAllStates(dockart::frameNamed("ui-button-secondary.png"));
        button->setTitleTTFForState("DejaVuSans-Bold.ttf", gx::extension::GXControlState::Normal);
        button->setTitleTTFSizeForState(16, gx::extension::GXControlState::Normal);
        button->setTitleColorForState(gx::gxColor3B{42, 33, 24}, gx::extension::GXControlState::Normal);
        button->setTitleForAllStates(_choices[i].label);
        button->setPreferredSize(gx::GXSize(kButtonWidth, kButtonHeight));
        button->setZoomOnTouchDown(false);
        button->setTag(static_cast<int>(i));
        button->setAssignedName("plainChoice_" + std::to_string(i));
        button->setPosition(
            gx::GXPoint(width / 2, height - kTitleHeight - i * (kButtonHeight + kGap) - kButtonHeight / 2));
        button->addTarget(this, gxcontrol_selector(PlainChoiceLayer::_onChoice),
                          gx::extension::GXControlEvent::TouchUpInside);
        addChild(button);
    }
}

void PlainChoiceLayer::_onChoice(gx::GXObject* sender, unsigned int)
{
    auto* button = dynamic_cast<gx::GXNode*>(sender);
    const std::shared_ptr<kvdm::Game> game = _screen ? _screen->getGame() : nullptr;
    if (!button || !game || button->getTag() < 0 || static_cast<std::size_t>(button->getTag()) >= _choices.size())
        return;
    dockart::playSound("ButtonClick");
    const std::function<void(kvdm::Game&)> answer = _choices[static_cast<std::size_t>(button->getTag())].answer;
    try {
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
    refresh();
}

} // namespace kvapp
