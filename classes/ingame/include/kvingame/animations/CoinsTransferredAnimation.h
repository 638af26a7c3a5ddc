#pragma once
// Coins one player pays another (powers that take coins on a conquest), as
// an item of the game screen's animation queue: a bronze coin with the
// amount flies from the payer's dock to the receiver's, through the region
// where it happened, pulsing and flipping on the way.
//
// Contract:
// - The animation finishes as soon as the coin is launched; the queue goes
//   on while the coin flies (1.25 s) and the coin clears itself when it
//   lands.
// - A player without a dock, or a screen without an overlay, launches no
//   coin; the animation still finishes.
// - Main thread only; the screen outlives the coin.
#include "kvingame/pieces/CoinLayer.h"

#include "gx/GXAnimationQueue.h"

namespace kvdm {
class Player;
class Region;
} // namespace kvdm

namespace kvapp {

class GameScreen;

class CoinsTransferredAnimation : public gx::SequenceAnimation {
public:
    static gx::GXObjectPtr<CoinsTransferredAnimation> create(GameScreen* screen, const kvdm::Player* receiver,
                                                             const kvdm::Player* payer, int amount,
                                                             const kvdm::Region* region);
    void start() override;

    // The coin while it flies; null before the launch and after the landing.
    CoinLayer* getCoin() const { return _coin.get(); }
    int getAmount() const { return _amount; }

private:
    CoinsTransferredAnimation(GameScreen* screen, const kvdm::Player* receiver, const kvdm::Player* payer, int amount,
                              const kvdm::Region* region)
        : _screen(screen), _receiver(receiver), _payer(payer), _amount(amount), _region(region)
    {}
    void _launchCoin();

    GameScreen* _screen;
    const kvdm::Player* _receiver;
    const kvdm::Player* _payer;
    int _amount;
    const kvdm::Region* _region;
    gx::GXObjectPtr<CoinLayer> _coin;
};

} // namespace kvapp
