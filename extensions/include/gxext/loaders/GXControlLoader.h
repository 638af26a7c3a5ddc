#pragma once
// Layout loaders of the controls: the control base (abstract), the control
// button and the slider. Each passes every name it does not handle to its
// base loader; names nobody handles end in "Unexpected property".
//
// Contract:
// - Per-state button properties end in "|1" (Normal), "|2" (Highlighted)
//   or "|3" (Disabled).
// - A per-state setter that would get no sprite frame (missing image) is
//   not called; the missing frame is logged.
// - "gxControl" registers the resolved handler for its events; a callback
//   that did not resolve registers nothing.
#include "gxext/layout/GXNodeLoader.h"

namespace gx {
namespace extension {

enum class GXControlState : unsigned int;

class GXControlLoader : public GXNodeLoader {
protected:
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeInteger(GXNode* node, GXNode* parent, const std::string& name, int value,
                                 GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
    void onHandlePropTypeBlockGXControl(GXNode* node, GXNode* parent, const std::string& name,
                                        GXBControlCallback* value, GXBReader* reader) override;
};

class GXControlButtonLoader : public GXControlLoader {
public:
    static GXControlButtonLoader* create();
    // "title|3" → ("title", Disabled); false for a name without a state suffix.
    static bool splitStateName(const std::string& name, std::string& base, GXControlState& state);

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypePoint(GXNode* node, GXNode* parent, const std::string& name, GXPoint value,
                               GXBReader* reader) override;
    void onHandlePropTypeSize(GXNode* node, GXNode* parent, const std::string& name, GXSize value,
                              GXBReader* reader) override;
    void onHandlePropTypeFloatScale(GXNode* node, GXNode* parent, const std::string& name, float value,
                                    GXBReader* reader) override;
    void onHandlePropTypeFontTTF(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                 GXBReader* reader) override;
    void onHandlePropTypeColor3(GXNode* node, GXNode* parent, const std::string& name, gxColor3B value,
                                GXBReader* reader) override;
    void onHandlePropTypeSpriteFrame(GXNode* node, GXNode* parent, const std::string& name, GXSpriteFrame* value,
                                     GXBReader* reader) override;
    void onHandlePropTypeString(GXNode* node, GXNode* parent, const std::string& name, const std::string& value,
                                GXBReader* reader) override;
};

class GXControlSliderLoader : public GXControlLoader {
public:
    static GXControlSliderLoader* create();

protected:
    GXNode* createGXNode(GXNode* parent, GXBReader* reader) override;
    void onHandlePropTypeCheck(GXNode* node, GXNode* parent, const std::string& name, bool value,
                               GXBReader* reader) override;
    void onHandlePropTypeFloat(GXNode* node, GXNode* parent, const std::string& name, float value,
                               GXBReader* reader) override;
};

} // namespace extension
} // namespace gx
