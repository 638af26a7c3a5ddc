#pragma once
// The saved games of offline play: at most one file per kind ("Solo_",
// "F2F_", "PnP_", "Local_" + "SavedGame.pbbin" in the writable folder), each
// one serialised pb::Game. Offers the saved game of a kind when the player
// picks that mode, rebuilds it and shows its game screen once the rebuilt
// game has an active player.
//
// Contract:
// - Main thread only. Kinds outside 0 to 3 have no file: nothing is read,
//   written or removed for them.
// - saveGame writes a temporary file beside the target and renames it into
//   place, so an interrupted save keeps the previous one whole; a failed
//   write is logged and answered false.
// - offerResume reports (false, false) at once when there is no file. A file
//   is checked before it is offered (kvdm::Game::checkSavedGame, its kind's
//   play mode): a damaged one is never offered but renamed aside
//   ("<file>.unreadable", ...), logged and reported (false, true) with
//   wasFoundDamaged true. Any other file is offered in a box: "Resume"
//   rebuilds (checked again the same way; one that cannot be rebuilt reports
//   (false, true) and stays for the caller; a local-network save without a
//   positive version reports (false, false) and stays); "No" reports
//   (false, false) and removes the file. Escape (or the gamepad's
//   back button) answers nothing: the box closes, the file stays and only
//   onDismissed runs (when given).
#include "gx/GXObject.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvdm {
class Game;
}

namespace pb {
class Game;
}

namespace kvapp {

class SavedGamesManager {
public:
    // A fixed type: a caller's number outside the four (told as no save) is a value of it.
    enum EGameType : int { Solo = 0, F2F = 1, PnP = 2, Local = 3 };
    // (manager, type, resumed, failed)
    using ResumeCallback = std::function<void(SavedGamesManager*, EGameType, bool, bool)>;
    // Shows the screen of a rebuilt game; the default makes GameScreenFlow::createForGame under a page turn.
    using ScreenPresenter = std::function<void(const std::shared_ptr<kvdm::Game>&, EGameType)>;

    // The most a saved game takes: a five-player game with every expansion
    // saves under 2 KB, a local-network one adds its seats. A larger file is
    // not read (damaged).
    static constexpr std::size_t kMaxSavedGameBytes = 1024 * 1024;

    static SavedGamesManager& getInstance();
    // The names of the four files, as getSavedGamePath makes them.
    static std::vector<std::string> fileNames();
    // Registers them and their bound with gx::WrittenFiles: called once at start-up.
    static void registerWrittenFiles();

    std::string getSavedGamePath(int type) const;
    bool hasSavedGame(int type) const;
    bool saveGame(kvdm::Game& game, int type);
    void removeSavedGame(int type);
    void offerResume(int type, const ResumeCallback& callback, std::function<void()> onDismissed = nullptr);
    void resumeGame(int type, const ResumeCallback& callback);
    // Whether the last offer or resume of the kind found its file damaged
    // (and kept it aside).
    bool wasFoundDamaged(int type) const;

    void setScreenPresenter(ScreenPresenter presenter) { _presenter = std::move(presenter); }
    // Where the files live; the file utilities' writable path unless set.
    void setFolder(const std::string& folder) { _folder = folder; }
    // The game being rebuilt, until it is shown; tests read it.
    const std::shared_ptr<kvdm::Game>& getPendingGame() const;

    class Impl;

private:
    SavedGamesManager();
    ~SavedGamesManager();
    bool _showGameScreen(const std::shared_ptr<kvdm::Game>& game, EGameType type);
    enum class SaveCheck { Usable, NotResumable, Damaged };
    SaveCheck _checkSavedGame(int type, pb::Game& record, std::string& why) const;
    void _keepDamagedAside(int type, const std::string& why);

    gx::GXObjectPtr<Impl> _impl;
    ScreenPresenter _presenter;
    std::string _folder;
    bool _foundDamaged[4] = {false, false, false, false};
    friend class Impl;
};

} // namespace kvapp
