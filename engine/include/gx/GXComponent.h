/*
 * Gives a node a set of components found by name, held in a container built for that node. The
 * container keeps them in a dictionary and has entry points for enter, exit and the time step of
 * an update.
 */
#pragma once
// Named components that nodes carry and update with themselves.

#include "gx/GXObject.h"

#include <string>

namespace gx {

class GXDictionary;
class GXNode;

class GXComponent : public GXObject {
public:
    static GXComponent* create();
    void update(float) override {}
    virtual bool init() { return true; }
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void serialize(void*) {}
    virtual bool isEnabled() const { return m_bEnabled; }
    virtual void setEnabled(bool enabled) { m_bEnabled = enabled; }
    // Points into m_strName, so the result is good only until the name changes or the component is
    // destroyed.
    const char* getName() const { return m_strName.c_str(); }
    void setName(const std::string& name) { m_strName = name; }
    GXNode* getOwner() const { return m_pOwner; }
    void setOwner(GXNode* owner) { m_pOwner = owner; }

protected:
    // A plain pointer back to the node, null until setOwner is called, that does not keep the node
    // alive.
    GXNode* m_pOwner = nullptr;
    std::string m_strName;
    bool m_bEnabled = true;
};

class GXComponentContainer {
public:
    explicit GXComponentContainer(GXNode* node) : m_pOwner(node) {}
    virtual ~GXComponentContainer();
    virtual GXComponent* get(const char* name) const;
    virtual bool add(GXComponent* component);
    virtual bool remove(const char* name);
    virtual void removeAll();
    virtual void visit(float dt);
    bool isEmpty() const;
    void onEnter();
    void onExit();

private:
    // Null in a new container, so code that uses it must allow for there being no dictionary yet.
    GXDictionary* m_pComponents = nullptr;
    GXNode* m_pOwner;
};

} // namespace gx
