#pragma once
// The columns of the final scoring for a number of players: layout
// "EndOfGameScreenLayout_<n>" with the column containers
// "playerAnimContainer_1" to "playerAnimContainer_<n>".
//
// Contract:
// - play starts one column per result (at most n, in outcome order) with
//   the ratio of its score to the best score (1 when the best is 0 or the
//   player left; a left player's column is never mirrored), loops "falling
//   coins" meanwhile and, once every banner has landed, stops it, plays
//   "tatada", then "afterbattle", then loops "InGameMusic", and calls the
//   completion once.
// - A result without a column container, or more results than columns, is
//   logged and left out. The destructor stops "falling coins".
// - Main thread only.
#include "kvingame/endofgame/EndOfGameScreenPlayerAnimController.h"

#include "groundfloor/NodeController.h"

#include <functional>
#include <memory>
#include <vector>

namespace kvdm {
class EndOfGameOutcome;
class Player;
} // namespace kvdm

namespace kvapp {

class EndOfGameScreenLayout : public gx::extension::NodeController {
public:
    using Completion = std::function<void(EndOfGameScreenLayout*, bool)>;
    using AvatarLookup = std::function<std::shared_ptr<gx::extension::AvatarProfile>(const kvdm::Player&)>;

    static gx::GXObjectPtr<EndOfGameScreenLayout> create(int playerCount);
    ~EndOfGameScreenLayout() override;

    // The outcome must outlive the layout.
    void play(kvdm::Game* game, const std::shared_ptr<const kvdm::EndOfGameOutcome>& outcome,
              const AvatarLookup& avatars, Completion completion);
    void clearCompletion() { _completion = nullptr; }
    // Columns in outcome order; null where a result had no column.
    const std::vector<gx::GXObjectPtr<EndOfGameScreenPlayerAnimController>>& getColumns() const { return _columns; }

protected:
    void _fillBindings(gx::extension::GXBBindings& bindings) override;

private:
    explicit EndOfGameScreenLayout(int playerCount) : _playerCount(playerCount) {}
    void _onColumnLanded();
    void _playClosingSounds();

    int _playerCount;
    std::vector<gx::GXNode*> _containers;
    std::vector<gx::GXObjectPtr<EndOfGameScreenPlayerAnimController>> _columns;
    std::shared_ptr<const kvdm::EndOfGameOutcome> _outcome;
    int _pending = 0;
    Completion _completion;
};

} // namespace kvapp
