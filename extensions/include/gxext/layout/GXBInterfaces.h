#pragma once
// What the layout reader asks of the objects around a load: binding named
// nodes to members, resolving callback names to handlers, hearing about
// loaded nodes, following asynchronous texture loads; and the codes stored
// in layout files.
//
// Contract:
// - A node or target object takes part when it implements one of these
//   interfaces itself (tested with dynamic_cast); otherwise the objects the
//   reader was given are asked, as each operation's comment says.
// - Handlers are member functions of the target object; callers invoke them
//   on that target only.
#include "gx/GXActionInstant.h"
#include "gx/GXGeometry.h"
#include "gx/GXMenuItem.h"
#include "gx/GXObject.h"

namespace gx {
class GXNode;
namespace extension {

class GXBValue;
class GXNodeLoader;

// A control handler takes the sender and the control event bits.
using SEL_GXControlHandler = void (GXObject::*)(GXObject*, unsigned int);
#define gxcontrol_selector(_S) static_cast<gx::extension::SEL_GXControlHandler>(&_S)

enum GXBTargetType { kGXBTargetTypeNone = 0, kGXBTargetTypeDocumentRoot = 1, kGXBTargetTypeOwner = 2 };

enum GXBPositionType {
    kGXBPositionTypeRelativeBottomLeft = 0,
    kGXBPositionTypeRelativeTopLeft = 1,
    kGXBPositionTypeRelativeTopRight = 2,
    kGXBPositionTypeRelativeBottomRight = 3,
    kGXBPositionTypePercent = 4,
    kGXBPositionTypeMultiplyResolution = 5
};

enum GXBSizeType {
    kGXBSizeTypeAbsolute = 0,
    kGXBSizeTypePercent = 1,
    kGXBSizeTypeRelativeContainer = 2,
    kGXBSizeTypeHorizontalPercent = 3,
    kGXBSizeTypeVerticalPercent = 4,
    kGXBSizeTypeMultiplyResolution = 5,
    kGXBSizeTypeWidthPercentHeightRatio = 6,
    kGXBSizeTypeHeightPercentWidthRatio = 7
};

enum GXBScaleType { kGXBScaleTypeAbsolute = 0, kGXBScaleTypeMultiplyResolution = 1 };

enum GXBEasingType {
    kGXBEasingTypeInstant = 0,
    kGXBEasingTypeLinear,
    kGXBEasingTypeCubicIn,
    kGXBEasingTypeCubicOut,
    kGXBEasingTypeCubicInOut,
    kGXBEasingTypeElasticIn,
    kGXBEasingTypeElasticOut,
    kGXBEasingTypeElasticInOut,
    kGXBEasingTypeBounceIn,
    kGXBEasingTypeBounceOut,
    kGXBEasingTypeBounceInOut,
    kGXBEasingTypeBackIn,
    kGXBEasingTypeBackOut,
    kGXBEasingTypeBackInOut
};

enum GXBPropertyType {
    kGXBPropTypePosition = 0,
    kGXBPropTypeSize,
    kGXBPropTypePoint,
    kGXBPropTypePointLock,
    kGXBPropTypeScaleLock,
    kGXBPropTypeDegrees,
    kGXBPropTypeInteger,
    kGXBPropTypeFloat,
    kGXBPropTypeFloatVar,
    kGXBPropTypeCheck,
    kGXBPropTypeSpriteFrame,
    kGXBPropTypeTexture,
    kGXBPropTypeByte,
    kGXBPropTypeColor3,
    kGXBPropTypeColor4FVar,
    kGXBPropTypeFlip,
    kGXBPropTypeBlendmode,
    kGXBPropTypeFntFile,
    kGXBPropTypeText,
    kGXBPropTypeFontTTF,
    kGXBPropTypeIntegerLabeled,
    kGXBPropTypeBlock,
    kGXBPropTypeAnimation,
    kGXBPropTypeGXBFile,
    kGXBPropTypeString,
    kGXBPropTypeBlockGXControl,
    kGXBPropTypeFloatScale,
    kGXBPropTypeFloatXY
};

enum GXBLoadPolicy {
    kGXBLoadPolicyUnset = 0,
    kGXBLoadPolicyIgnore = 1,
    kGXBLoadPolicyLoadNow = 2,
    kGXBLoadPolicyLoadAsync = 3
};

class GXBMemberVariableAssigner {
public:
    virtual ~GXBMemberVariableAssigner() = default;
    // True when the node was bound.
    virtual bool assignMemberVariable(GXObject* target, const char* memberName, GXNode* node) = 0;
    // True when the value was taken.
    virtual bool assignCustomProperty(GXObject*, const char*, GXBValue*) { return false; }
};

class GXBSelectorResolver {
public:
    virtual ~GXBSelectorResolver() = default;
    virtual SEL_MenuHandler resolveMenuItemSelector(GXObject* target, const char* name) = 0;
    virtual SEL_CallFuncN resolveCallFuncSelector(GXObject*, const char*) { return nullptr; }
    virtual SEL_GXControlHandler resolveControlSelector(GXObject* target, const char* name) = 0;
};

class GXNodeLoaderListener {
public:
    virtual ~GXNodeLoaderListener() = default;
    // Once per node, when its subtree is complete.
    virtual void onNodeLoaded(GXNode* node, GXNodeLoader* loader) = 0;
    // Called on a parent by the loaders before a child's stored position or size is made absolute.
    virtual void onChildPositionLoaded(GXNode*, GXNode*, const GXPoint&, int, const GXSize&, const std::string&) {}
    virtual void onChildSizeLoaded(GXNode*, GXNode*, const GXSize&, int, const GXSize&) {}
};

// Shared between a load, its reader and every pending asynchronous texture request.
class GXBAsyncTextureHandler {
public:
    virtual ~GXBAsyncTextureHandler() = default;
    virtual bool showWaitingScreen() { return false; }
    virtual void onTextureRequested() {}
    virtual void onTextureLoaded() {}
    virtual void onLoadingStarted() {}
    virtual void onLoadingFinished() {}

    bool isLoading = false;
    int pendingTextureCount = 0;
};

// What a Block property resolves to.
struct GXBMenuItemCallback {
    SEL_MenuHandler handler = nullptr;
    GXObject* target = nullptr;
};

// What a BlockGXControl property resolves to.
struct GXBControlCallback {
    SEL_GXControlHandler handler = nullptr;
    GXObject* target = nullptr;
    unsigned int controlEvents = 0;
};

} // namespace extension
} // namespace gx
