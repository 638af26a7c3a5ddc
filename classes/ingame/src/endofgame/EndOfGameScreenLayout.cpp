/*
 * Runs the end-of-game scene: one column of falling coins per result, then the closing sounds and
 * the caller's completion. play works out the best score, starts a column in each usable container
 * with its share of that score, and counts it in _pending. Landing columns lower the count through
 * _onColumnLanded, which at zero stops the coin sound, plays the fanfare and calls back. The
 * container slots are set up in _fillBindings, so the layout has to be loaded before play.
 */
#include "kvingame/endofgame/EndOfGameScreenLayout.h"

#include "kvdm/EndOfGameOutcome.h"
#include "kvdm/Player.h"

#include "gx/GXActionInstant.h"
#include "gx/GXActionInterval.h"

#include <VRN/StringUtils.h>
#include <sound/SoundManager.h>

#include <boost/log/trivial.hpp>

#include <algorithm>

namespace kvapp {

namespace {

const char* const kFallingCoins = "falling coins";

VRN::SoundManager* sounds() { return VRN::SoundManager::getInstance(); }

} // namespace

gx::GXObjectPtr<EndOfGameScreenLayout> EndOfGameScreenLayout::create(int playerCount)
{
    auto layout = gx::GXObjectPtr<EndOfGameScreenLayout>::adopt(new EndOfGameScreenLayout(playerCount));
    layout->load(VRN::StringUtils::format("EndOfGameScreenLayout_%d", playerCount), false);
    return layout;
}

EndOfGameScreenLayout::~EndOfGameScreenLayout()
{
    // The coin sound is a loop and would go on if the layout went away while coins still fall.
    sounds()->stop(kFallingCoins, VRN::SoundManager::kDefaultCategory, false);
    for (gx::GXNode* container : _containers)
        if (container)
            container->release();
}

void EndOfGameScreenLayout::_fillBindings(gx::extension::GXBBindings& bindings)
{
    // The vector gets its final size before the addresses of its elements are handed out; resizing
    // it afterwards would leave the bindings pointing at freed memory. Layout names count from 1,
    // so container 1 fills _containers[0].
    _containers.assign(static_cast<std::size_t>(std::max(0, _playerCount)), nullptr);
    auto* members = bindings.getMemberVariableAssigner();
    for (int i = 1; i <= _playerCount; ++i)
        members->addIndexedMember("playerAnimContainer", i, &_containers[static_cast<std::size_t>(i - 1)]);
}

void EndOfGameScreenLayout::play(kvdm::Game* game, const std::shared_ptr<const kvdm::EndOfGameOutcome>& outcome,
                                 const AvatarLookup& avatars, Completion completion)
{
    _outcome = outcome;
    _completion = std::move(completion);
    const auto& results = outcome->results();
    sounds()->playLoop(kFallingCoins, VRN::SoundManager::kDefaultCategory, false);
    // With scores 60 and 45 the best is 60 and the ratios are 1 and 0.75. Players who left count
    // towards the best too.
    float best = -1.0f;
    for (const auto& result : results)
        best = std::max(best, static_cast<float>(result->score));

    _columns.assign(results.size(), nullptr);
    _pending = 0;
    // Each column's callback holds the layout and the layout holds its columns. The circle opens
    // when a column lands, because it then clears its completion.
    gx::GXObjectPtr<EndOfGameScreenLayout> keep(this);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const kvdm::PlayerOutcome& result = *results[i];
        gx::GXNode* container = i < _containers.size() ? _containers[i] : nullptr;
        if (!container || !result.player) {
            BOOST_LOG_TRIVIAL(error) << "EndOfGameScreenLayout::play - no column for result " << i + 1 << " of "
                                     << results.size() << " in a layout for " << _playerCount;
            continue;
        }
        auto avatar = avatars ? avatars(*result.player) : nullptr;
        _columns[i] = EndOfGameScreenPlayerAnimController::create(game, result, avatar, _rootNode);
        float ratio = 1.0f;
        // A mirrored container is turned back for a player who left: a scale of -1 becomes 1. The
        // ratio stays 1, so that timeline runs uncut.
        if (result.hasLeft) {
            if (container->getScaleX() < 0)
                container->setScaleX(-container->getScaleX());
        } else if (best > 0) {
            ratio = static_cast<float>(result.score) / best;
        }
        ++_pending;
        _columns[i]->start(container, ratio,
                           [keep](EndOfGameScreenPlayerAnimController*, bool) { keep->_onColumnLanded(); });
    }
    // With no column started nothing would ever land, so the ending is triggered by hand.
    if (_pending == 0)
        _onColumnLanded();
}

void EndOfGameScreenLayout::_onColumnLanded()
{
    if (--_pending > 0)
        return;
    // Called with nothing pending, the decrement gives -1; the count goes back to 0.
    _pending = 0;
    sounds()->stop(kFallingCoins, VRN::SoundManager::kDefaultCategory, false);
    _playClosingSounds();
    if (_completion) {
        Completion completion = std::move(_completion);
        _completion = nullptr;
        completion(this, true);
    }
}

void EndOfGameScreenLayout::_playClosingSounds()
{
    // The value play returns serves as the delay to the next sound. With 2 seconds for the fanfare
    // and 3 for the cheer, the music loop starts after 5.
    const float fanfare = sounds()->play("tatada", VRN::SoundManager::kDefaultCategory, false, false);
    gx::GXNode* root = _rootNode;
    auto* cheer = gx::GXCallLambda::create([root] {
        const float after = sounds()->play("afterbattle", VRN::SoundManager::kDefaultCategory, true, false);
        root->runAction(gx::GXSequence::createWithTwoActions(
            gx::GXDelayTime::create(after), gx::GXCallLambda::create([] {
                sounds()->playLoop("InGameMusic", VRN::SoundManager::kMusicCategory, true);
            })));
    });
    // The actions live on the root node: gone with it, they never outlive what they touch.
    _rootNode->runAction(gx::GXSequence::createWithTwoActions(gx::GXDelayTime::create(fanfare), cheer));
}

} // namespace kvapp
