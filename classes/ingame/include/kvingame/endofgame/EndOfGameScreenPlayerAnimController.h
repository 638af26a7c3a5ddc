#pragma once
// One player's column of the final scoring: coins rain onto a heap whose
// height is the player's score against the best score, then the player's
// banner falls onto the heap.
//
// Contract:
// - The layout is "EndOfGamePlayerLeftAnim" for a player who left, else
//   "EndOfGameCoinsAnim": timeline "MainAnimation", members "fallingCoin"
//   (any number) and "coinHeap".
// - start runs "MainAnimation"; at a ratio of 1 or more it plays whole,
//   otherwise it is cut at n × duration / 15 (1 s when n is 0) less 1/30 s,
//   n being the integer part of ratio × 15, and the heap then shows n (as
//   after a skip). Then the banner falls onto the middle of the heap's top,
//   in the banner parent.
// - skip cuts the rain at once, shows the heap of n ("coin-step_<stage>-
//   <step>.png", stage 6 - ceil(n / 3), step ((n + 2) mod 3) + 1) and drops
//   the banner. The completion runs once, when the banner has landed: true
//   after a whole rain, false after a skip.
// - Main thread only; nothing runs once the controller is gone.
#include "kvingame/endofgame/EndOfGameScreenFallingBanner.h"

#include "groundfloor/NodeController.h"

#include <functional>
#include <memory>
#include <vector>

namespace kvapp {

class EndOfGameScreenPlayerAnimController : public gx::extension::NodeController {
public:
    using Completion = std::function<void(EndOfGameScreenPlayerAnimController*, bool)>;
    static constexpr int kHeapSteps = 15;

    static gx::GXObjectPtr<EndOfGameScreenPlayerAnimController>
    create(kvdm::Game* game, const kvdm::PlayerOutcome& result, std::shared_ptr<gx::extension::AvatarProfile> avatar,
           gx::GXNode* bannerParent);
    ~EndOfGameScreenPlayerAnimController() override;

    // The heap picture of n coin steps out of 15.
    static std::string heapFrameName(unsigned n);
    // When the rain of a timeline of that duration is cut for a ratio; negative: never.
    static float stopTime(float ratio, float duration);

    void start(gx::GXNode* container, float ratio, Completion completion);
    void skip();
    void clearCompletion() { _completion = nullptr; }
    bool hasBannerStarted() const { return _bannerStarted; }
    EndOfGameScreenFallingBanner* getBanner() const { return _banner.get(); }
    gx::GXNode* getCoinHeap() const { return _coinHeap; }

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    EndOfGameScreenPlayerAnimController(kvdm::Game* game, const kvdm::PlayerOutcome& result,
                                        std::shared_ptr<gx::extension::AvatarProfile> avatar, gx::GXNode* bannerParent);
    void _cutRain();
    void _showScoreHeap();
    void _showBanner(bool animatedToEnd);

    kvdm::Game* _game;
    const kvdm::PlayerOutcome& _result;
    std::shared_ptr<gx::extension::AvatarProfile> _avatar;
    float _ratio = 0.0f;
    std::vector<gx::GXObjectPtr<gx::GXNode>> _fallingCoins;
    gx::GXNode* _coinHeap = nullptr;
    gx::GXNode* _bannerParent;
    gx::GXObjectPtr<EndOfGameScreenFallingBanner> _banner;
    bool _bannerStarted = false;
    Completion _completion;
};

} // namespace kvapp
