/*
 * Builds the banner that drops onto a player's column at the end of a game and reports when it has
 * landed. create picks the layout from the outcome and loads it, then hands the player to the base
 * controller. _didLoad fills the bound nodes from _result and _avatar, which is why the
 * constructor already takes both. fall stores the completion, plays the layout's timeline and
 * calls back once; without that timeline the call comes before fall returns. Callbacks reach the
 * banner through a shared sentinel, so one that arrives late finds nothing to touch.
 */
#include "kvingame/endofgame/EndOfGameScreenFallingBanner.h"

#include "pieces/DockArt.h"

#include "kvapp/ScoreLabelRasterizer.h"
#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Player.h"

#include "gx/GXDirector.h"
#include "gx/GXLabelTTF.h"
#include "gx/GXScene.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"
#include "gxext/controls/GXScale9Sprite.h"
#include "gxmanagers/AvatarManager.h"

#include <VRN/PlayerColor.h>
#include <VRN/StringUtils.h>

namespace kvapp {

namespace {

const char* const kFall = "FallingBannerAnimation";

// A null node and one that is not a sprite both come out of the cast as null and are passed over.
// A name without a frame leaves the picture the layout put there.
void showFrame(gx::GXNode* node, const std::string& name)
{
    auto* sprite = dynamic_cast<gx::GXSprite*>(node);
    if (!sprite)
        return;
    if (gx::GXSpriteFrame* frame = gx::GXSpriteFrame::spriteFrameWithName(name))
        sprite->setDisplayFrame(frame);
}

void setText(gx::GXNode* node, const std::string& text)
{
    if (auto* label = dynamic_cast<gx::GXLabelProtocol*>(node))
        label->setString(text.c_str());
}

} // namespace

EndOfGameScreenFallingBanner::EndOfGameScreenFallingBanner(const kvdm::PlayerOutcome& result,
                                                           std::shared_ptr<gx::extension::AvatarProfile> avatar)
    : _result(result), _avatar(std::move(avatar))
{}

EndOfGameScreenFallingBanner::~EndOfGameScreenFallingBanner()
{
    // The bound members are raw pointers holding one reference each, given back here. A member may
    // be null, hence the test.
    for (gx::GXNode* node : {_bannerInMotion, _stillBanner, _coloredMarker, _avatarPortrait, _playerName, _score,
                             _scorePlate, _rankingContainer, _manageBuddyButton, _buddyStateIndicator})
        if (node)
            node->release();
}

// Having left outweighs the ranking: a player who left with ranking 1 still gets the PlayerLeft
// layout. Of the others, ranking 1 alone gets the winner's.
const char* EndOfGameScreenFallingBanner::layoutFor(const kvdm::PlayerOutcome& result)
{
    if (result.hasLeft)
        return "EndOfGameFallingBannerPlayerLeft";
    return result.ranking == 1 ? "EndOfGameFallingBannerWinnerAnim" : "EndOfGameFallingBannerLoserAnim";
}

// An index outside 0 to 4 falls back to the first tint, so 7 gives {145, 169, 23}.
gx::gxColor3B EndOfGameScreenFallingBanner::scoreTint(int colorIndex)
{
    static const gx::gxColor3B tints[] = {{145, 169, 23}, {183, 17, 16}, {249, 180, 0}, {12, 110, 200}, {135, 6, 106}};
    return colorIndex >= 0 && colorIndex < 5 ? tints[colorIndex] : tints[0];
}

gx::GXObjectPtr<EndOfGameScreenFallingBanner>
EndOfGameScreenFallingBanner::create(kvdm::Game* game, const kvdm::PlayerOutcome& result,
                                     std::shared_ptr<gx::extension::AvatarProfile> avatar)
{
    auto banner = gx::GXObjectPtr<EndOfGameScreenFallingBanner>::adopt(
        new EndOfGameScreenFallingBanner(result, std::move(avatar)));
    banner->load(layoutFor(result), false);
    banner->setPlayer(game, nullptr, const_cast<kvdm::Player*>(result.player));
    return banner;
}

void EndOfGameScreenFallingBanner::_fillBindings(gx::extension::GXBBindings& bindings)
{
    PlayerController::_fillBindings(bindings);
    auto* members = bindings.getMemberVariableAssigner();
    members->addMember("bannerInMotion", &_bannerInMotion);
    members->addMember("stillBanner", &_stillBanner);
    members->addMember("coloredMarker", &_coloredMarker);
    members->addMember("avatarPortrait", &_avatarPortrait);
    members->addMember("playerName", &_playerName);
    members->addMember("score", &_score);
    members->addMember("scorePlate", &_scorePlate);
    members->addMember("rankingContainer", &_rankingContainer);
    members->addMember("manageBuddyButton", &_manageBuddyButton);
    members->addMember("buddyStateIndicator", &_buddyStateIndicator);
}

void EndOfGameScreenFallingBanner::_didLoad()
{
    // _fill works on nodes that exist once the layout is loaded, so it is called from here and not
    // from the constructor.
    PlayerController::_didLoad();
    _fill();
}

void EndOfGameScreenFallingBanner::_fill()
{
    const int ranking = static_cast<int>(_result.ranking);
    // Ranking 2 asks for End-banner-2-move.png while falling and End-banner-2.png at rest.
    showFrame(_bannerInMotion, VRN::StringUtils::format("End-banner-%d-move.png", ranking));
    showFrame(_stillBanner, VRN::StringUtils::format("End-banner-%d.png", ranking));
    // The colour is borrowed from the avatar profile, which _avatar keeps alive. Without a profile
    // it is null: the marker keeps the layout's picture and the score takes tint 0.
    const VRN::PlayerColor* color = _avatar ? _avatar->color : nullptr;
    if (color)
        showFrame(_coloredMarker, "End-banner-" + color->getName() + ".png");
    setText(_playerName, _result.player ? _result.player->name() : std::string());
    // The name is written in ink on the light pennants, in light on the dark ones.
    static const gx::gxColor3B pennants[] = {
        {240, 199, 94}, {201, 206, 214}, {201, 138, 75}, {138, 106, 61}, {110, 98, 89}};
    // Rankings count from 1 and the array from 0, so ranking 3 reads pennants[2], {201, 138, 75}.
    // A ranking outside 1 to 5 reads the first entry.
    const gx::gxColor3B pennant = pennants[ranking >= 1 && ranking <= 5 ? ranking - 1 : 0];
    const gx::gxColor3B ink{42, 33, 24}, light{255, 247, 230};
    // The ink wins a tie.
    if (auto* name = dynamic_cast<gx::GXLabelTTF*>(_playerName))
        name->setColor(dockart::contrastRatio(ink, pennant) >= dockart::contrastRatio(light, pennant) ? ink : light);
    setText(_score, std::to_string(_result.score));
    const gx::gxColor3B tint = scoreTint(color ? color->getIndex() : 0);
    if (auto* score = dynamic_cast<gx::GXLabelTTF*>(_score))
        score->setColor(tint);
    // The light tints read on the dark plate, the dark ones on the light plate.
    if (auto* plate = dynamic_cast<gx::extension::GXScale9Sprite*>(_scorePlate))
        if (gx::GXSpriteFrame* frame = dockart::frameNamed(dockart::plateFor(tint))) {
            // The size is taken before the frame changes and put back afterwards, so the plate
            // keeps the room the layout gave it whatever the new frame measures.
            const gx::GXSize size = plate->getContentSize();
            plate->setDisplayFrame(frame);
            plate->setPreferredSize(size);
        }
    if (_rankingContainer)
        ScoreLabelRasterizer().createNumberNode(ranking, _rankingContainer, 1.0f, 1.0f);
    if (_avatar && _avatarPortrait) {
        // The picture may arrive after the banner is gone. The lambda therefore holds its own
        // reference to the portrait node and does not capture this.
        gx::GXObjectPtr<gx::GXNode> portrait(_avatarPortrait);
        _avatar->requestAvatar(
            [portrait](std::shared_ptr<const gx::extension::AvatarProfile>, gx::GXSpriteFrame* frame,
                       const std::string&) {
                if (auto* sprite = dynamic_cast<gx::GXSprite*>(portrait.get()); sprite && frame)
                    sprite->setDisplayFrame(frame);
            },
            "avatars-round-mask.png", true);
    }
    for (gx::GXNode* hidden : {_manageBuddyButton, _buddyStateIndicator})
        if (hidden)
            hidden->setVisible(false);
}

void EndOfGameScreenFallingBanner::fall(Completion completion)
{
    _completion = std::move(completion);
    auto* manager = dynamic_cast<gx::extension::GXBAnimationManager*>(_rootNode->getUserObject());
    auto alive = sharedSentinel();
    // Both ways of landing end here. The sentinel's object is null once the banner is destroyed,
    // and an empty _completion means the landing was already reported.
    auto landed = [alive](const std::string&) {
        auto* self = alive->object ? static_cast<EndOfGameScreenFallingBanner*>(alive->object) : nullptr;
        if (!self || !self->_completion)
            return;
        // The completion is moved out and the member cleared before the call, so the callback can
        // start another fall or let go of the banner without being run twice.
        Completion completion = std::move(self->_completion);
        self->_completion = nullptr;
        completion(self, true);
    };
    if (!manager || manager->getSequenceId(kFall) < 0) {
        landed(kFall); // a banner without its fall lands at once
        return;
    }
    // The callback is registered before the timeline starts, so its end cannot be missed.
    _animationHandler.initWithAnimationManager(manager, nullptr);
    _animationHandler.setSequenceCallback(kFall, landed);
    manager->runAnimationsForSequenceNamedTweenDuration(kFall, 0.0f);
}

void EndOfGameScreenFallingBanner::showChatBubble(const std::string& text, int emoticon)
{
    gx::GXScene* scene = gx::GXDirector::sharedDirector()->getRunningScene();
    if (!scene || !_avatarPortrait)
        return;
    // The bounding box is in the parent's coordinates. Its middle is converted to world space
    // before it can be compared with the scene.
    gx::GXRect box = _avatarPortrait->boundingBox();
    gx::GXNode* parent = _avatarPortrait->getParent();
    gx::GXPoint middle = parent ? parent->convertToWorldSpace(gx::GXPoint(box.getMidX(), box.getMidY()))
                                : gx::GXPoint(box.getMidX(), box.getMidY());
    // In a scene 1000 wide, a portrait centred at 300 gets the left layout; one at exactly 500
    // gets the right one.
    const char* layout =
        middle.x < scene->getContentSize().width / 2 ? "ChatBubbleLeftController" : "ChatBubbleRightController";
    setChatBubble(ChatBubbleController::create(layout, scene, _avatarPortrait, text, emoticon));
}

} // namespace kvapp
