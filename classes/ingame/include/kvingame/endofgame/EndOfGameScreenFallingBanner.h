#pragma once
// The banner that falls onto a player's coin heap at the end of the game:
// ranking pennant, colour marker, portrait, name, score and ranking number.
//
// Contract:
// - create loads "EndOfGameFallingBannerPlayerLeft" for a player who left,
//   "EndOfGameFallingBannerWinnerAnim" for ranking 1, else
//   "EndOfGameFallingBannerLoserAnim", and fills it from the result and the
//   avatar profile (colour, portrait; none gives the first colour's tint and
//   the placeholder portrait); the score sits on the light or the dark
//   plate, whichever its tint reads on best.
// - fall runs "FallingBannerAnimation"; the completion runs once, when it ends.
// - The buddy controls stay hidden. Main thread only.
#include "kvingame/docks/PlayerController.h"

#include <functional>
#include <memory>

namespace gx {
namespace extension {
class AvatarProfile;
}
} // namespace gx

namespace kvdm {
struct PlayerOutcome;
}

namespace kvapp {

class EndOfGameScreenFallingBanner : public PlayerController {
public:
    using Completion = std::function<void(EndOfGameScreenFallingBanner*, bool)>;

    static gx::GXObjectPtr<EndOfGameScreenFallingBanner> create(kvdm::Game* game, const kvdm::PlayerOutcome& result,
                                                                std::shared_ptr<gx::extension::AvatarProfile> avatar);
    ~EndOfGameScreenFallingBanner() override;

    static const char* layoutFor(const kvdm::PlayerOutcome& result);
    // The score tint of a colour index (the first one outside 0 to 4).
    static gx::gxColor3B scoreTint(int colorIndex);

    void fall(Completion completion);
    void setCompletion(Completion completion) { _completion = std::move(completion); }

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void _didLoad() override;
    void showChatBubble(const std::string& text, int emoticon) override;

private:
    EndOfGameScreenFallingBanner(const kvdm::PlayerOutcome& result,
                                 std::shared_ptr<gx::extension::AvatarProfile> avatar);
    void _fill();

    const kvdm::PlayerOutcome& _result;
    std::shared_ptr<gx::extension::AvatarProfile> _avatar;
    gx::GXNode* _bannerInMotion = nullptr;
    gx::GXNode* _stillBanner = nullptr;
    gx::GXNode* _coloredMarker = nullptr;
    gx::GXNode* _avatarPortrait = nullptr;
    gx::GXNode* _playerName = nullptr;
    gx::GXNode* _score = nullptr;
    gx::GXNode* _scorePlate = nullptr; // under the score, chosen so that its tint reads
    gx::GXNode* _rankingContainer = nullptr;
    gx::GXNode* _manageBuddyButton = nullptr;
    gx::GXNode* _buddyStateIndicator = nullptr;
    Completion _completion;
};

} // namespace kvapp
