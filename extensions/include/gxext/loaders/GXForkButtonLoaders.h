#pragma once
// Layout loaders of the fork's buttons: the generic button (state nodes from
// its children, duplicated states, zoom and rollover flags, click and down
// handlers resolved on the layout's owner) and the enhanced control button
// (title wrapping, alpha hit test, title label styles, insets and the
// localised title).
//
// Contract:
// - Every name a loader does not handle goes to its base loader.
// - "duplicateState:N" = M makes the node of state M the node of state N
//   too when the button has finished loading (a state M without a node
//   clears N); the map is emptied for the next button.
// - "selectorOnClick" / "selectorOnDown" register the handler the reader's
//   selector resolver gives for the owner (TouchUpInside / TouchDown);
//   without an owner, a resolver or a handler nothing is registered.
// - A colour, size or rectangle text that does not decode is logged and the
//   property skipped; the rest of the layout loads.
#include "gxext/loaders/GXControlLoader.h"

#include <map>

namespace gx {
namespace extension {

class GXGenericButtonLoader : public GXControlLoader {
public:
    static GXGenericButtonLoader* create();
    void finishLoadingNode(GXNode* node) override;

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;

private:
    std::map<int, int> _duplicateStates;
};

class GXEnhancedControlButtonLoader : public GXControlButtonLoader {
public:
    static GXEnhancedControlButtonLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
};

} // namespace extension
} // namespace gx
