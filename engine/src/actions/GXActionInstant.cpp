/*
 * Carries out actions that do their whole work in a single update and ignore the time passed in:
 * showing, hiding, toggling or placing a node, and calling back into code or script. Callback
 * actions retain the object they call, and the ones built on member function pointers run through
 * execute, which the variants replace to pass different arguments. Copying goes down the class
 * chain with a zone that holds the new object, so each level fills in its own part of the same
 * instance.
 */
#include "gx/GXActionInstant.h"
#include "gx/GXNode.h"

#include <cctype>
#include <cstdint>
#include <typeinfo>

namespace gx {

namespace {
// The new object goes to the autorelease pool, so a caller that wants to keep it has to retain it.
template <class T>
T* make() {
    auto* a = new T();
    a->autorelease();
    return a;
}

// A subclass passes its own new object in through the zone, and it is reused here. The cast trusts
// that this object really is a T. Otherwise a new one is made, whose reference belongs to the
// caller.
template <class T>
T* copyTarget(GXZone* zone) {
    return zone && zone->m_pCopyObject ? static_cast<T*>(zone->m_pCopyObject) : new T();
}

template <class T>
void copyInstantInto(GXActionInstant* self, T* copy) {
    GXZone zone(copy);
    // The class name in the call switches off virtual dispatch. A plain call would land in the
    // subclass's copyWithZone, which called this helper, and never end.
    self->GXActionInstant::copyWithZone(&zone);
}

// A null node tells the script that no node comes with the call. With no script engine set,
// nothing happens.
void notifyScript(GXCallFunc* action, GXNode* node) {
    if (GXScriptEngineProtocol* e = GXScriptEngineManager::sharedManager()->getScriptEngine())
        e->executeCallFuncActionEvent(action, node);
}
} // namespace

// Letters are raised to upper case first, so "ab" and "AB" give the same value, 0x41006611. The
// multiplication wraps at 32 bits by design of the unsigned type, and null or empty text gives 0.
long getHashCodeByString(const char* text) {
    std::uint32_t h = 0;
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values.
    for (const char* p = text; p && *p; ++p)
        h = (h * 16777619u) ^ static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(*p)));
    return static_cast<long>(h);
}

GXShow* GXShow::create() { return make<GXShow>(); }
void GXShow::update(float) {
    if (m_pTarget) m_pTarget->setVisible(true);
}
GXFiniteTimeAction* GXShow::reverse() { return GXHide::create(); }
GXObject* GXShow::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXShow>(zone);
    copyInstantInto(this, c);
    return c;
}

GXHide* GXHide::create() { return make<GXHide>(); }
void GXHide::update(float) {
    if (m_pTarget) m_pTarget->setVisible(false);
}
GXFiniteTimeAction* GXHide::reverse() { return GXShow::create(); }
GXObject* GXHide::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXHide>(zone);
    copyInstantInto(this, c);
    return c;
}

GXToggleVisibility* GXToggleVisibility::create() { return make<GXToggleVisibility>(); }
void GXToggleVisibility::update(float) {
    // The result depends on the state at that moment, so running this action twice restores the
    // node's visibility.
    if (m_pTarget) m_pTarget->setVisible(!m_pTarget->isVisible());
}
GXObject* GXToggleVisibility::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXToggleVisibility>(zone);
    copyInstantInto(this, c);
    return c;
}

GXPlace* GXPlace::create(const GXPoint& position) {
    auto* p = new GXPlace();
    p->initWithPosition(position);
    p->autorelease();
    return p;
}
bool GXPlace::initWithPosition(const GXPoint& position) {
    m_tPosition = position;
    return true;
}
void GXPlace::update(float) {
    if (m_pTarget) m_pTarget->setPosition(m_tPosition);
}
GXObject* GXPlace::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXPlace>(zone);
    copyInstantInto(this, c);
    c->initWithPosition(m_tPosition);
    return c;
}

// --- callbacks ---

GXCallFunc::~GXCallFunc() {
    // The action owns its script handler and gives it back when it dies, if an engine is still
    // there.
    if (m_nScriptHandler)
        if (GXScriptEngineProtocol* e = GXScriptEngineManager::sharedManager()->getScriptEngine())
            e->removeScriptHandler(m_nScriptHandler);
    if (m_pSelectorTarget) m_pSelectorTarget->release();
}

// The target is retained for the life of the action. A target that in turn retains this action
// forms a cycle that reference counting does not free.
GXCallFunc* GXCallFunc::create(GXObject* selectorTarget, SEL_CallFunc selector) {
    auto* c = new GXCallFunc();
    c->initWithTarget(selectorTarget);
    c->m_pCallFunc = selector;
    c->autorelease();
    return c;
}

GXCallFunc* GXCallFunc::create(int scriptHandler) {
    auto* c = new GXCallFunc();
    c->m_nScriptHandler = scriptHandler;
    c->autorelease();
    return c;
}

bool GXCallFunc::initWithTarget(GXObject* selectorTarget) {
    setTargetCallback(selectorTarget);
    return true;
}

void GXCallFunc::setTargetCallback(GXObject* selectorTarget) {
    if (selectorTarget == m_pSelectorTarget) return;
    // Retain comes before release, since dropping the old target could destroy the last other
    // owner of the new one. Null clears the target.
    if (selectorTarget) selectorTarget->retain();
    if (m_pSelectorTarget) m_pSelectorTarget->release();
    m_pSelectorTarget = selectorTarget;
}

void GXCallFunc::execute() {
    // Both the function and the object are needed; with either missing the call is skipped.
    if (m_pCallFunc && m_pSelectorTarget) (m_pSelectorTarget->*m_pCallFunc)();
    if (m_nScriptHandler) notifyScript(this, nullptr);
}

void GXCallFunc::update(float) { execute(); }

GXObject* GXCallFunc::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXCallFunc>(zone);
    copyInstantInto(this, c);
    c->initWithTarget(m_pSelectorTarget);
    c->m_pCallFunc = m_pCallFunc;
    if (m_nScriptHandler > 0) {
        GXScriptEngineProtocol* e = GXScriptEngineManager::sharedManager()->getScriptEngine();
        // The copy asks for a handler of its own, because each action removes its handler on
        // destruction and a shared one would vanish with the first of them. With no engine the
        // number is carried over.
        c->m_nScriptHandler = e ? e->reallocateScriptHandler(m_nScriptHandler) : m_nScriptHandler;
    }
    return c;
}

GXCallFuncN* GXCallFuncN::create(GXObject* selectorTarget, SEL_CallFuncN selector) {
    auto* c = new GXCallFuncN();
    c->initWithTarget(selectorTarget, selector);
    c->autorelease();
    return c;
}

bool GXCallFuncN::initWithTarget(GXObject* selectorTarget, SEL_CallFuncN selector) {
    GXCallFunc::initWithTarget(selectorTarget);
    m_pCallFuncN = selector;
    return true;
}

void GXCallFuncN::execute() {
    if (m_pCallFuncN && m_pSelectorTarget) (m_pSelectorTarget->*m_pCallFuncN)(m_pTarget);
    if (m_nScriptHandler) notifyScript(this, m_pTarget);
}

GXObject* GXCallFuncN::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXCallFuncN>(zone);
    GXZone z(c);
    // The new zone holds c, so the base copy writes the target and script handler into this object
    // instead of creating a plain GXCallFunc.
    GXCallFunc::copyWithZone(&z);
    c->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    return c;
}

long GXCallFuncN::getClassTypeInfo() {
    // Computed on the first call and then kept. The text of typeid names differs between
    // compilers, so the value should not be saved or sent elsewhere.
    static const long id = getHashCodeByString(typeid(GXCallFuncN).name());
    return id;
}

GXCallFuncND* GXCallFuncND::create(GXObject* selectorTarget, SEL_CallFuncND selector, void* data) {
    auto* c = new GXCallFuncND();
    c->initWithTarget(selectorTarget, selector, data);
    c->autorelease();
    return c;
}

bool GXCallFuncND::initWithTarget(GXObject* selectorTarget, SEL_CallFuncND selector, void* data) {
    GXCallFunc::initWithTarget(selectorTarget);
    m_pCallFuncND = selector;
    // The data pointer is stored as it is, neither retained nor freed, so what it points to has to
    // outlive this action and its copies.
    m_pData = data;
    return true;
}

void GXCallFuncND::execute() {
    if (m_pCallFuncND && m_pSelectorTarget) (m_pSelectorTarget->*m_pCallFuncND)(m_pTarget, m_pData);
}

GXObject* GXCallFuncND::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXCallFuncND>(zone);
    GXZone z(c);
    GXCallFunc::copyWithZone(&z);
    c->initWithTarget(m_pSelectorTarget, m_pCallFuncND, m_pData);
    return c;
}

long GXCallFuncND::getClassTypeInfo() {
    static const long id = getHashCodeByString(typeid(GXCallFuncND).name());
    return id;
}

GXCallFuncO::~GXCallFuncO() {
    if (m_pObject) m_pObject->release();
}

GXCallFuncO* GXCallFuncO::create(GXObject* selectorTarget, SEL_CallFuncO selector, GXObject* object) {
    auto* c = new GXCallFuncO();
    c->initWithTarget(selectorTarget, selector, object);
    c->autorelease();
    return c;
}

bool GXCallFuncO::initWithTarget(GXObject* selectorTarget, SEL_CallFuncO selector, GXObject* object) {
    GXCallFunc::initWithTarget(selectorTarget);
    // Unlike the raw data of GXCallFuncND, the argument object is retained, and the destructor
    // releases it.
    setObject(object);
    m_pCallFuncO = selector;
    return true;
}

void GXCallFuncO::setObject(GXObject* object) {
    if (object == m_pObject) return;
    if (object) object->retain();
    if (m_pObject) m_pObject->release();
    m_pObject = object;
}

void GXCallFuncO::execute() {
    if (m_pCallFuncO && m_pSelectorTarget) (m_pSelectorTarget->*m_pCallFuncO)(m_pObject);
}

GXObject* GXCallFuncO::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXCallFuncO>(zone);
    GXZone z(c);
    GXCallFunc::copyWithZone(&z);
    c->initWithTarget(m_pSelectorTarget, m_pCallFuncO, m_pObject);
    return c;
}

long GXCallFuncO::getClassTypeInfo() {
    static const long id = getHashCodeByString(typeid(GXCallFuncO).name());
    return id;
}

GXCallLambda* GXCallLambda::create(std::function<void()> function) {
    auto* c = new GXCallLambda();
    c->initWithLambda(std::move(function));
    c->autorelease();
    return c;
}

bool GXCallLambda::initWithLambda(std::function<void()> function) {
    m_function = std::move(function);
    return true;
}

void GXCallLambda::update(float) {
    // Calling an empty std::function throws, so an unset one is skipped.
    if (m_function) m_function();
}

GXObject* GXCallLambda::copyWithZone(GXZone* zone) {
    auto* c = copyTarget<GXCallLambda>(zone);
    copyInstantInto(this, c);
    // The function object is copied: values captured by copy are duplicated, while captured
    // pointers and references still lead to the same things.
    c->initWithLambda(m_function);
    return c;
}

} // namespace gx
