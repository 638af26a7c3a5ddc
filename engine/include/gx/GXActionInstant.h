/*
 * Performs one-off effects on a node or calls back into game code. All classes derive from
 * GXActionInstant, so they are done at once and their effect sits in update, not spread over time.
 * The selector callbacks form a small family: GXCallFunc declares update and execute, and its
 * subclasses replace only execute to call with their own arguments.
 */
#pragma once
// Instant actions: visibility, placement and callbacks.

#include "gx/GXAction.h"
#include "gx/GXFileUtils.h"
#include "gx/GXGeometry.h"
#include "gx/GXNotificationCenter.h"

#include <functional>

namespace gx {

class GXShow : public GXActionInstant {
public:
    static GXShow* create();
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    GXObject* copyWithZone(GXZone* zone) override;
};

class GXHide : public GXActionInstant {
public:
    static GXHide* create();
    void update(float t) override;
    GXFiniteTimeAction* reverse() override;
    GXObject* copyWithZone(GXZone* zone) override;
};

// Declares no reverse of its own and so uses the one from GXActionInstant, unlike GXShow and
// GXHide. GXPlace does the same.
class GXToggleVisibility : public GXActionInstant {
public:
    static GXToggleVisibility* create();
    void update(float t) override;
    GXObject* copyWithZone(GXZone* zone) override;
};

class GXPlace : public GXActionInstant {
public:
    static GXPlace* create(const GXPoint& position);
    bool initWithPosition(const GXPoint& position);
    void update(float t) override;
    GXObject* copyWithZone(GXZone* zone) override;

private:
    GXPoint m_tPosition;
};

using SEL_CallFunc = void (GXObject::*)();
using SEL_CallFuncN = void (GXObject::*)(GXNode*);
using SEL_CallFuncND = void (GXObject::*)(GXNode*, void*);
// The cast turns a member pointer of a derived class into one of GXObject and rejects a method
// with the wrong parameters at compile time. It cannot check the object: calling the selector on a
// target that is not of the method's class is undefined behaviour.
#define gxcallfunc_selector(_S) static_cast<gx::SEL_CallFunc>(&_S)
#define gxcallfuncN_selector(_S) static_cast<gx::SEL_CallFuncN>(&_S)
#define gxcallfuncND_selector(_S) static_cast<gx::SEL_CallFuncND>(&_S)

class GXCallFunc : public GXActionInstant {
public:
    ~GXCallFunc() override;
    static GXCallFunc* create(GXObject* selectorTarget, SEL_CallFunc selector);
    static GXCallFunc* create(int scriptHandler);
    virtual bool initWithTarget(GXObject* selectorTarget);
    virtual void execute();
    void update(float t) override;
    GXObject* copyWithZone(GXZone* zone) override;
    GXObject* getTargetCallback() const { return m_pSelectorTarget; }
    void setTargetCallback(GXObject* selectorTarget);
    int getScriptHandler() const { return m_nScriptHandler; }

protected:
    GXObject* m_pSelectorTarget = nullptr;
    int m_nScriptHandler = 0;
    SEL_CallFunc m_pCallFunc = nullptr;
};

// TypeInfo is a second base and sits at another address than the GXObject part. Going from a
// GXObject pointer to TypeInfo therefore needs dynamic_cast; a C-style cast would keep the wrong
// address.
class GXCallFuncN : public GXCallFunc, public TypeInfo {
public:
    static GXCallFuncN* create(GXObject* selectorTarget, SEL_CallFuncN selector);
    // An overload, not an override, since the parameters differ. The using line below keeps the
    // one-argument form visible, which this declaration would otherwise hide.
    virtual bool initWithTarget(GXObject* selectorTarget, SEL_CallFuncN selector);
    using GXCallFunc::initWithTarget;
    void execute() override;
    GXObject* copyWithZone(GXZone* zone) override;
    long getClassTypeInfo() override;

protected:
    SEL_CallFuncN m_pCallFuncN = nullptr;
};

// Derives from GXCallFuncN, so a dynamic_cast to GXCallFuncN also succeeds for this class; test
// for the more derived type first.
class GXCallFuncND : public GXCallFuncN {
public:
    static GXCallFuncND* create(GXObject* selectorTarget, SEL_CallFuncND selector, void* data);
    virtual bool initWithTarget(GXObject* selectorTarget, SEL_CallFuncND selector, void* data);
    using GXCallFuncN::initWithTarget;
    void execute() override;
    GXObject* copyWithZone(GXZone* zone) override;
    long getClassTypeInfo() override;

private:
    SEL_CallFuncND m_pCallFuncND = nullptr;
    // An untyped pointer, which the action can neither free nor deep-copy. The caller must keep
    // the data alive until the callback has run and release it afterwards.
    void* m_pData = nullptr;
};

class GXCallFuncO : public GXCallFunc, public TypeInfo {
public:
    ~GXCallFuncO() override;
    static GXCallFuncO* create(GXObject* selectorTarget, SEL_CallFuncO selector, GXObject* object);
    virtual bool initWithTarget(GXObject* selectorTarget, SEL_CallFuncO selector, GXObject* object);
    using GXCallFunc::initWithTarget;
    void execute() override;
    GXObject* copyWithZone(GXZone* zone) override;
    long getClassTypeInfo() override;
    GXObject* getObject() const { return m_pObject; }
    void setObject(GXObject* object);

private:
    SEL_CallFuncO m_pCallFuncO = nullptr;
    GXObject* m_pObject = nullptr;
};

class GXCallLambda : public GXActionInstant {
public:
    static GXCallLambda* create(std::function<void()> function);
    virtual bool initWithLambda(std::function<void()> function);
    void update(float t) override;
    GXObject* copyWithZone(GXZone* zone) override;

private:
    // Whatever the lambda captured by reference or raw pointer must still exist when the action
    // runs, which may be many frames after creation if it waits in a sequence. Invoking an empty
    // function throws std::bad_function_call.
    std::function<void()> m_function;
};

// Class code: 0, then for every byte id = id * 16777619 XOR upper-case byte.
long getHashCodeByString(const char* text);

} // namespace gx
