#pragma once
// One game offered on the local network, as a cell of the set-up screen's
// list: a banner with the host's name, scaled up and backed while selected.
//
// Contract:
// - create(game) loads "JoinableGameCell"; the label's loaded text is the
//   format of the host's name (one "%s"); a game without identifier shows
//   the bare host name, and so does a format without exactly one "%s".
// - The host's name is shown sanitised as every peer's name is
//   (VRN/PeerName.h): valid UTF-8 of at most 64 characters.
#include "groundfloor/GXLoadableTableViewCell.h"

#include <memory>
#include <string>

namespace VRN {
class LocalServerInfo;
}

namespace kvapp {

class JoinableGameCell : public gx::extension::GXLoadableTableViewCell {
public:
    static JoinableGameCell* create(std::shared_ptr<const VRN::LocalServerInfo> game);
    ~JoinableGameCell() override;

    void setPeer(std::shared_ptr<const VRN::LocalServerInfo> game);
    const std::shared_ptr<const VRN::LocalServerInfo>& getGame() const { return _game; }
    std::string getLabelText() const;
    void didChangeSelection(bool animated);
    void onSelectionChanged(bool animated) override { didChangeSelection(animated); }

protected:
    JoinableGameCell() = default;
    void _fillBindings(gx::extension::GXBBindings& bindings) override;
    void onLayoutLoaded(gx::GXNode* root) override;

private:
    std::shared_ptr<const VRN::LocalServerInfo> _game;
    gx::GXNode* selectionBackground = nullptr;
    gx::GXNode* banner = nullptr;
    gx::GXNode* label = nullptr;
    std::string _labelTemplate;
};

} // namespace kvapp
