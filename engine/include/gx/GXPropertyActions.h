/*
 * Each action is made by a static create, is given its node in startWithTarget, and then changes
 * that node from update until the interval ends. No create takes a node, so anything relative to
 * the node's present state can be worked out only in startWithTarget, and update depends on it
 * having run. Move, jump and Bezier build the absolute "To" class on the relative "By" class and
 * inherit its update, while skew and scale derive the other way round. The two rotations are
 * independent of each other. Every action class overrides copyWithZone, so a subclass that adds
 * fields needs its own to keep its type and those fields in a copy.
 */
#pragma once
// Interval actions that change one node property over their duration:
// position (move, jump, Bezier), rotation, skew, scale, blink and a tween
// that feeds a value to the node under a key.

#include "gx/GXAction.h"
#include "gx/GXGeometry.h"

#include <string>

namespace gx {

// Keeps the last position it set apart from the starting one, so that movement from elsewhere can
// be told from its own. If it placed the node at (10, 0) and next finds it at (13, 0), the
// difference of (3, 0) is foreign and is what carryForward deals with.
class GXMoveBy : public GXActionInterval {
public:
    static GXMoveBy* create(float duration, const GXPoint& delta);
    bool initWithDuration(float duration, const GXPoint& delta);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    std::string description() override;

protected:
    // Adds whatever moved the node since this action last placed it.
    void carryForward();

    GXPoint m_positionDelta;
    GXPoint m_startPosition;
    GXPoint m_previousPosition;
};

// Declares neither update nor reverse, so both come from GXMoveBy and work on the fields inherited
// from it. Only the destination is added here; the distance to it is unknown until startWithTarget
// supplies the node.
class GXMoveTo : public GXMoveBy {
public:
    static GXMoveTo* create(float duration, const GXPoint& position);
    // Not marked virtual or override: it hides the GXMoveBy method with the same parameters. A
    // call through a GXMoveBy pointer runs the base version, which knows nothing of m_endPosition.
    bool initWithDuration(float duration, const GXPoint& position);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    std::string description() override;

protected:
    GXPoint m_endPosition;
};

class GXJumpBy : public GXActionInterval {
public:
    static GXJumpBy* create(float duration, const GXPoint& delta, float height, unsigned int jumps);
    bool initWithDuration(float duration, const GXPoint& delta, float height, unsigned int jumps);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;

protected:
    GXPoint m_startPosition;
    GXPoint m_delta;
    float m_height = 0;
    unsigned int m_nJumps = 0;
    // Plays the same part as in GXMoveBy, but this class does not derive from it and so has no
    // carryForward to call.
    GXPoint m_previousPosition;
};

// Has no fields and no init of its own, so the position given to create has to travel in what
// GXJumpBy stores until startWithTarget can relate it to the node.
class GXJumpTo : public GXJumpBy {
public:
    static GXJumpTo* create(float duration, const GXPoint& position, float height, int jumps);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
};

// The end point is declared first, so a brace initializer lists the end position before the two
// control points.
struct _gxBezierConfig {
    GXPoint endPosition;
    GXPoint controlPoint_1;
    GXPoint controlPoint_2;
};

class GXBezierBy : public GXActionInterval {
public:
    static GXBezierBy* create(float duration, const _gxBezierConfig& config);
    bool initWithDuration(float duration, const _gxBezierConfig& config);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;

protected:
    _gxBezierConfig m_sConfig;
    GXPoint m_startPosition;
    GXPoint m_previousPosition;
};

// Inherits update and reverse from GXBezierBy, and these see m_sConfig, not m_sToConfig.
class GXBezierTo : public GXBezierBy {
public:
    static GXBezierTo* create(float duration, const _gxBezierConfig& config);
    bool initWithDuration(float duration, const _gxBezierConfig& config);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;

protected:
    // Held separately from the inherited m_sConfig, so the points asked for need not be
    // overwritten when the curve is set up for a particular node.
    _gxBezierConfig m_sToConfig;
};

class GXRotateTo : public GXActionInterval {
public:
    static GXRotateTo* create(float duration, float angle);
    static GXRotateTo* create(float duration, float angleX, float angleY);
    virtual bool initWithDuration(float duration, float angleX, float angleY);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    float m_fDstAngleX = 0, m_fStartAngleX = 0, m_fDiffAngleX = 0;
    float m_fDstAngleY = 0, m_fStartAngleY = 0, m_fDiffAngleY = 0;
};

class GXRotateBy : public GXActionInterval {
public:
    static GXRotateBy* create(float duration, float angle);
    static GXRotateBy* create(float duration, float angleX, float angleY);
    bool initWithDuration(float duration, float angleX, float angleY);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;

protected:
    float m_fAngleX = 0, m_fStartAngleX = 0;
    float m_fAngleY = 0, m_fStartAngleY = 0;
};

// Declares no reverse, unlike GXSkewBy below.
class GXSkewTo : public GXActionInterval {
public:
    static GXSkewTo* create(float duration, float skewX, float skewY);
    virtual bool initWithDuration(float duration, float skewX, float skewY);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    float m_fSkewX = 0, m_fSkewY = 0;
    float m_fStartSkewX = 0, m_fStartSkewY = 0;
    float m_fEndSkewX = 0, m_fEndSkewY = 0;
    float m_fDeltaX = 0, m_fDeltaY = 0;
};

class GXSkewBy : public GXSkewTo {
public:
    static GXSkewBy* create(float duration, float deltaSkewX, float deltaSkewY);
    // A true override, unlike the init methods of GXMoveTo and GXBezierTo, so a call through a
    // GXSkewTo pointer also ends up here.
    bool initWithDuration(float duration, float deltaSkewX, float deltaSkewY) override;
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    GXFiniteTimeAction* reverse() override;
};

class GXScaleTo : public GXActionInterval {
public:
    static GXScaleTo* create(float duration, float scale);
    static GXScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithDuration(float duration, float scaleX, float scaleY);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;

protected:
    float m_fStartScaleX = 0, m_fStartScaleY = 0;
    float m_fEndScaleX = 0, m_fEndScaleY = 0;
    float m_fDeltaX = 0, m_fDeltaY = 0;
};

// Reuses the init, update and fields of GXScaleTo. A factor becomes an end scale only once the
// starting scale is known, hence the own startWithTarget: factor 2 on a node scaled 1.5 means an
// end scale of 3.
class GXScaleBy : public GXScaleTo {
public:
    static GXScaleBy* create(float duration, float factor);
    static GXScaleBy* create(float duration, float factorX, float factorY);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    GXFiniteTimeAction* reverse() override;
};

// The one action here that overrides stop, since a blink may be halted at any point of its on and
// off cycle.
class GXBlink : public GXActionInterval {
public:
    static GXBlink* create(float duration, unsigned int blinks);
    bool initWithDuration(float duration, unsigned int blinks);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    void update(float t) override;
    void stop() override;
    GXFiniteTimeAction* reverse() override;

protected:
    unsigned int m_nTimes = 0;
    bool m_bOriginalState = false;
};

// Implemented by nodes that a GXActionTween runs on.
class GXActionTweenDelegate {
public:
    // The delegate is not itself a node, so a class that wants tweened values derives from both a
    // node type and this one.
    virtual ~GXActionTweenDelegate() = default;
    // The key names the value being changed, which lets one node serve several tweens and tell
    // them apart.
    virtual void applyTweenValue(float value, const std::string& key) = 0;
};

class GXActionTween : public GXActionInterval {
public:
    static GXActionTween* create(float duration, const std::string& key, float from, float to);
    bool initWithDuration(float duration, const std::string& key, float from, float to);
    GXObject* copyWithZone(GXZone* zone) override;
    void startWithTarget(GXNode* target) override;
    // A node that is not a GXActionTweenDelegate receives nothing.
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;

protected:
    std::string m_strKey;
    float m_fFrom = 0, m_fTo = 0, m_fDelta = 0;
};

} // namespace gx
