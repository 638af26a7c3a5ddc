/*
 * Plays one player's column: coins rain into a heap that grows with the score, then the banner
 * drops on top of it. start creates the banner, runs the rain and either lets it finish or
 * schedules a cut at the time stopTime derives from the ratio. The rain's end, the cut and skip
 * all lead to _showBanner, which acts once and forwards the banner's landing to the completion.
 * The ratio is kept in _ratio, because the cut and skip both set the heap to the step it stands
 * for.
 */
#include "kvingame/endofgame/EndOfGameScreenPlayerAnimController.h"

#include "kvdm/EndOfGameOutcome.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXSprite.h"
#include "gx/GXSpriteFrame.h"

#include <VRN/StringUtils.h>

#include <cmath>

namespace kvapp {

namespace {
const char* const kRain = "MainAnimation";
constexpr int kStopActionTag = 0x656f67; // the scheduled cut of the rain
} // namespace

EndOfGameScreenPlayerAnimController::EndOfGameScreenPlayerAnimController(
    kvdm::Game* game, const kvdm::PlayerOutcome& result, std::shared_ptr<gx::extension::AvatarProfile> avatar,
    gx::GXNode* bannerParent)
    : _game(game), _result(result), _avatar(std::move(avatar)), _bannerParent(bannerParent)
{}

EndOfGameScreenPlayerAnimController::~EndOfGameScreenPlayerAnimController()
{
    if (_coinHeap)
        _coinHeap->release();
}

gx::GXObjectPtr<EndOfGameScreenPlayerAnimController>
EndOfGameScreenPlayerAnimController::create(kvdm::Game* game, const kvdm::PlayerOutcome& result,
                                            std::shared_ptr<gx::extension::AvatarProfile> avatar,
                                            gx::GXNode* bannerParent)
{
    auto column = gx::GXObjectPtr<EndOfGameScreenPlayerAnimController>::adopt(
        new EndOfGameScreenPlayerAnimController(game, result, std::move(avatar), bannerParent));
    column->load(result.hasLeft ? "EndOfGamePlayerLeftAnim" : "EndOfGameCoinsAnim", false);
    return column;
}

void EndOfGameScreenPlayerAnimController::_fillBindings(gx::extension::GXBBindings& bindings)
{
    auto* members = bindings.getMemberVariableAssigner();
    members->addArrayMember("fallingCoin", &_fallingCoins);
    members->addMember("coinHeap", &_coinHeap);
}

// Three steps make a stage, and stages count down as the heap grows: n = 1 gives 5-1, n = 3 gives
// 5-3 and n = 4 gives 4-1. For n = 0 the name is coin-step_6-3.png. Adding 2 instead of
// subtracting 1 keeps the unsigned value from wrapping at 0.
std::string EndOfGameScreenPlayerAnimController::heapFrameName(unsigned n)
{
    const int stage = 6 - static_cast<int>(std::ceil(n / 3.0));
    const int step = static_cast<int>((n + 2) % 3) + 1;
    return VRN::StringUtils::format("coin-step_%d-%d.png", stage, step);
}

// A negative result tells start to let the rain run to its end. Otherwise the ratio is rounded
// down to a whole heap step and the cut falls a thirtieth of a second before that step's time.
// With no step reached, as at ratio 0, the cut comes at about 0.967 seconds.
float EndOfGameScreenPlayerAnimController::stopTime(float ratio, float duration)
{
    if (ratio >= 1.0f)
        return -1.0f;
    const unsigned n = static_cast<unsigned>(std::max(0.0f, ratio) * kHeapSteps);
    const float at = n > 0 ? n * duration / kHeapSteps : 1.0f;
    return at - 1.0f / 30.0f;
}

void EndOfGameScreenPlayerAnimController::start(gx::GXNode* container, float ratio, Completion completion)
{
    // Completion, ratio and banner are set before the rain is looked at, since a column without it
    // calls _showBanner inside this method.
    _completion = std::move(completion);
    _ratio = ratio;
    _banner = EndOfGameScreenFallingBanner::create(_game, _result, _avatar);
    _rootNode->ignoreAnchorPointForPosition(true);
    _rootNode->setPosition(gx::GXPoint(0, 0));
    container->addChild(_rootNode);

    auto* manager = dynamic_cast<gx::extension::GXBAnimationManager*>(_rootNode->getUserObject());
    const int rain = manager ? manager->getSequenceId(kRain) : -1;
    auto alive = sharedSentinel();
    // The timeline and the action can fire after the column is gone. They ask the sentinel for it
    // and get null in that case.
    auto self = [alive] {
        return alive->object ? static_cast<EndOfGameScreenPlayerAnimController*>(alive->object) : nullptr;
    };
    if (rain < 0) {
        _showBanner(true); // a column without its rain drops the banner at once
        return;
    }
    manager->runAnimationsForSequenceIdTweenDuration(rain, 0.0f, 1.0f);
    const float cut = stopTime(ratio, manager->getSequence(rain)->getDuration());
    // A full score needs no cut, so the end of the timeline itself brings the banner.
    if (cut < 0.0f) {
        _animationHandler.initWithAnimationManager(manager, nullptr);
        _animationHandler.setSequenceCallback(kRain, [self](const std::string&) {
            if (auto* column = self())
                column->_showBanner(true);
        });
        return;
    }
    auto* stop = gx::GXSequence::createWithTwoActions(gx::GXDelayTime::create(std::max(0.0f, cut)),
                                                      gx::GXCallLambda::create([self] {
                                                          if (auto* column = self()) {
                                                              // The rain is stopped first; a timeline still
                                                              // running could change the heap's picture again.
                                                              column->_cutRain();
                                                              // Cut before its first steps, the rain's heap would
                                                              // still show coins for a score of 0.
                                                              column->_showScoreHeap();
                                                              column->_showBanner(true);
                                                          }
                                                      }));
    stop->setTag(kStopActionTag);
    _rootNode->runAction(stop);
}

void EndOfGameScreenPlayerAnimController::_cutRain()
{
    // Cleaning the column up stops its timeline and the scheduled cut.
    _rootNode->cleanup();
    // The fades start after the cleanup, which would otherwise stop them along with the rest.
    for (const auto& coin : _fallingCoins)
        coin->runAction(gx::GXSequence::createWithTwoActions(gx::GXFadeOut::create(0.15f), gx::GXHide::create()));
}

// Does nothing before start has made the banner or once the banner is on its way. The cleanup also
// cancels a cut still waiting, and the completion gets false to tell that the rain did not run its
// course.
void EndOfGameScreenPlayerAnimController::skip()
{
    if (_bannerStarted || !_banner)
        return;
    _cutRain();
    _showScoreHeap();
    _showBanner(false);
}

void EndOfGameScreenPlayerAnimController::_showScoreHeap()
{
    // Rounded down as in stopTime, so the picture agrees with the moment of the cut. The clamp
    // keeps the step between 0 and kHeapSteps.
    const unsigned n = static_cast<unsigned>(std::max(0.0f, std::min(_ratio, 1.0f)) * kHeapSteps);
    if (auto* heap = dynamic_cast<gx::GXSprite*>(_coinHeap))
        if (gx::GXSpriteFrame* frame = gx::GXSpriteFrame::spriteFrameWithName(heapFrameName(n)))
            heap->setDisplayFrame(frame);
}

void EndOfGameScreenPlayerAnimController::_showBanner(bool animatedToEnd)
{
    if (_bannerStarted)
        return;
    // Set before anything else, because a banner without its timeline lands inside the fall call
    // below.
    _bannerStarted = true;
    gx::GXRect box = _coinHeap ? _coinHeap->boundingBox() : gx::GXRect();
    if (_coinHeap && _coinHeap->getParent()) {
        // The heap and the banner have different parents, so both ends of the heap's top edge go
        // through world space into _bannerParent's coordinates.
        gx::GXPoint corner = _bannerParent->convertToNodeSpace(
            _coinHeap->getParent()->convertToWorldSpace(gx::GXPoint(box.origin.x, box.origin.y + box.size.height)));
        gx::GXPoint far = _bannerParent->convertToNodeSpace(_coinHeap->getParent()->convertToWorldSpace(
            gx::GXPoint(box.origin.x + box.size.width, box.origin.y + box.size.height)));
        box = gx::GXRect(corner.x, corner.y, far.x - corner.x, 0);
    }
    gx::GXNode* root = _banner->getRootNode();
    root->ignoreAnchorPointForPosition(false);
    // The banner stands with its bottom centre on the middle of that edge. For a top edge from
    // (200, 180) to (300, 180) that is (250, 180).
    root->setAnchorPoint(gx::GXPoint(0.5f, 0.0f));
    root->setPosition(gx::GXPoint(box.origin.x + box.size.width / 2, box.origin.y));
    _bannerParent->addChild(root);
    auto alive = sharedSentinel();
    _banner->fall([alive, animatedToEnd](EndOfGameScreenFallingBanner*, bool) {
        auto* column = alive->object ? static_cast<EndOfGameScreenPlayerAnimController*>(alive->object) : nullptr;
        if (!column || !column->_completion)
            return;
        // Moved out and cleared before the call, so the landing is reported once even if the
        // callback lets go of the column.
        Completion completion = std::move(column->_completion);
        column->_completion = nullptr;
        completion(column, animatedToEnd);
    });
}

} // namespace kvapp
