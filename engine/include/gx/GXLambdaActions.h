/*
 * Each action takes its goal when it is initialised and is then driven by update with its
 * progress. Goals come either as plain values or as functions, which the action stores and so
 * keeps alive along with their captures. The anchor and resize actions also record a start state,
 * which they can read only once startWithTarget has given them a node, so that call must come
 * before the first update.
 */
#pragma once
// Interval actions used by the screens: progress functions, moves to a
// destination computed every frame, anchor-point moves and content resizes.

#include "gx/GXAction.h"
#include "gx/GXGeometry.h"
#include "gx/GXNode.h"
#include "gx/GXPropertyActions.h"

#include <functional>
#include <string>

namespace gx {

class GXLambdaAction : public GXActionInterval {
public:
    using ProgressFunction = std::function<void(float)>;
    static GXLambdaAction* create(float duration, ProgressFunction function);
    virtual bool initWithLambda(float duration, ProgressFunction function);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;

protected:
    // Held for the whole life of the action, so anything captured by reference or raw pointer has
    // to live at least as long.
    ProgressFunction m_function;
};

class GXMoveToDeffer : public GXMoveBy {
public:
    using DestinationFunction = std::function<GXPoint()>;
    static GXMoveToDeffer* create(float duration, DestinationFunction destination);
    // Hides any initWithDuration of the base classes, so on this type the name accepts a
    // destination function, not a fixed offset.
    bool initWithDuration(float duration, DestinationFunction destination);
    GXObject* copyWithZone(GXZone* zone) override;
    void update(float t) override;
    std::string description() override;

protected:
    GXPoint m_endPosition;
    DestinationFunction m_destination;
};

class GXMoveAnchorTo : public GXActionInterval {
public:
    static GXMoveAnchorTo* create(float duration, const GXPoint& anchor);
    bool initWithDuration(float duration, const GXPoint& anchor);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    std::string description() override;

protected:
    GXPoint m_endAnchor;
    GXPoint m_startAnchor;
    GXPoint m_delta;
};

// Keeps the same three points as GXMoveAnchorTo but overrides neither reverse nor description, so
// both come from the base classes.
class GXMoveAnchorPointTo : public GXActionInterval {
public:
    static GXMoveAnchorPointTo* create(float duration, const GXPoint& anchor);
    bool initWithDuration(float duration, const GXPoint& anchor);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    GXPoint m_endAnchor;
    GXPoint m_startAnchor;
    GXPoint m_delta;
};

class GXResizeTo : public GXActionInterval {
public:
    static GXResizeTo* create(float duration, const SizeAttributes& size);
    bool initWithDuration(float duration, const SizeAttributes& size);
    // A copy keeps the end attributes.
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    // Both ends are full SizeAttributes rather than a bare GXSize, so start and end are kept in
    // the same form.
    SizeAttributes m_endSize;
    SizeAttributes m_startSize;
};

} // namespace gx
