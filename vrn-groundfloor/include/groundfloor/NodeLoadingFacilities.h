#pragma once
// Binding a class to its layout file: the tables a class fills before each
// load (named nodes to members, callback names to handlers), the load itself
// with the theme variant of the file, and the handler that lets a load finish
// only when its asynchronously loaded textures have arrived.
//
// Contract:
// - load(layoutName, reload) reads the layout named after the class through a
//   GXBReader over the shared node-loader library, with the owner from
//   getOwner and the director's window size. It throws VRN::Exception
//   "Error when loading <file>" when the reader gives no node; the class then
//   receives nothing.
// - The user default "currentThemeName" picks "<layout>_<theme>.gxbi" when
//   that file is in the search paths; a theme with other characters than
//   letters, digits, "_" and "-" is ignored and the plain file is read.
// - Binding tables live for one load; names that nothing registered are
//   skipped silently. Members retain the nodes they hold.
// - Main thread only.
#include "gxext/layout/GXBInterfaces.h"

#include "gx/GXNode.h"
#include "gx/GXObject.h"
#include "gx/GXProfiling.h"

#include <VRN/VRNObject.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gx {
namespace extension {

class MemberVariableAssigner : public GXBMemberVariableAssigner {
public:
    class Member {
    public:
        virtual ~Member() = default;
        virtual void assign(GXNode* node) = 0;
        virtual void reset() = 0;
    };

    void addMember(const std::string& name, GXNode** target);
    void addArrayMember(const std::string& name, std::vector<GXObjectPtr<GXNode>>* target);
    // Binds the layout name "<baseName>_<index>".
    void addIndexedMember(const std::string& baseName, int index, GXNode** target);
    void resetMembers();
    // Every layout name something was registered for, sorted.
    std::vector<std::string> memberNames() const;

    bool assignMemberVariable(GXObject* target, const char* memberName, GXNode* node) override;

private:
    std::map<std::string, std::vector<std::unique_ptr<Member>>> _members;
};

// Holds one node in a controller's GXNode* member, retained.
class GXNodePtrMember : public MemberVariableAssigner::Member {
public:
    explicit GXNodePtrMember(GXNode** target) : _target(target) {}
    void assign(GXNode* node) override;
    void reset() override;

private:
    GXNode** _target;
};

// Appends every node bound under its name to a vector of retaining pointers.
class ArrayOfGXNodePtrsMember : public MemberVariableAssigner::Member {
public:
    explicit ArrayOfGXNodePtrsMember(std::vector<GXObjectPtr<GXNode>>* target) : _target(target) {}
    void assign(GXNode* node) override { _target->push_back(node); }
    void reset() override { _target->clear(); }

private:
    std::vector<GXObjectPtr<GXNode>>* _target;
};

class SelectorResolver : public GXBSelectorResolver {
public:
    // A later call for the same name replaces the handler.
    void addSelector(const std::string& name, SEL_GXControlHandler handler) { _controlSelectors[name] = handler; }

    // Every callback name a handler was registered for, sorted.
    std::vector<std::string> selectorNames() const;

    SEL_MenuHandler resolveMenuItemSelector(GXObject* target, const char* name) override;
    SEL_GXControlHandler resolveControlSelector(GXObject* target, const char* name) override;

private:
    std::map<std::string, SEL_MenuHandler> _menuItemSelectors;
    std::map<std::string, SEL_GXControlHandler> _controlSelectors;
};

// The tables of one load; each is made on first request.
class GXBBindings {
public:
    GXBBindings() = default;
    GXBBindings(const GXBBindings&) = delete;
    GXBBindings& operator=(const GXBBindings&) = delete;
    ~GXBBindings();

    SelectorResolver* getSelectorResolver();
    MemberVariableAssigner* getMemberVariableAssigner();
    SelectorResolver* selectorResolver = nullptr;
    MemberVariableAssigner* memberVariableAssigner = nullptr;
};

// Keeps a loaded root until every texture requested during the read has arrived.
class WaitForTexturesHandler : public GXBAsyncTextureHandler {
public:
    using OnTexturesLoaded = std::function<void(WaitForTexturesHandler*, GXNode*)>;
    // The screens install how a waiting screen is shown; answers whether one was.
    using WaitingScreenPresenter = std::function<bool(const gx_timeval& startTime)>;

    WaitForTexturesHandler();
    ~WaitForTexturesHandler() override;

    bool showWaitingScreen() override;
    void onTextureLoaded() override;
    void setLoadedNode(GXNode* node);
    GXNode* getLoadedNode() const { return _loadedNode; }
    void setWaitingScreenPresenter(WaitingScreenPresenter presenter) { _presenter = std::move(presenter); }
    // Used by handlers without a presenter of their own (the screens install the waiting screen).
    static void setDefaultWaitingScreenPresenter(WaitingScreenPresenter presenter);

    OnTexturesLoaded onTexturesLoaded;
    gx_timeval startTime;

private:
    GXNode* _loadedNode = nullptr;
    WaitingScreenPresenter _presenter;
};

class NodeLoadingFacilities : public VRN::DynObject {
public:
    ~NodeLoadingFacilities() override;
    static const VRN::DynObjectClass& dynClass();
    const VRN::DynObjectClass& getDynClass() const override;

    // Reads the layout and hands its root over; throws VRN::Exception "Error when loading %s".
    void load(const std::string& layoutName, bool reload = false);
    virtual GXObject* getOwner() = 0;
    virtual bool shouldWaitForTextures() { return false; }
    virtual bool isWaitingForTextures();

    const std::string& getLayoutName() const { return _layoutName; }
    // What this class binds, as _fillBindings registers it before a load:
    // member names and callback names (for checking against a layout's).
    std::pair<std::vector<std::string>, std::vector<std::string>> bindingNames();
    // The layout file load chose for a layout name (the theme variant when present).
    static std::string chooseLayoutFile(const std::string& layoutName);

    std::function<void()> onLoadCompleted;

protected:
    virtual void _fillBindings(GXBBindings&) {}
    virtual void _onWillLoad() {}
    virtual void _onNodeLoaded(GXNode*) {}
    virtual void _onLoadedAfterTextures(GXNode* root);

    std::string _layoutName;
    std::shared_ptr<WaitForTexturesHandler> _waitForTexturesHandler;

private:
    void _load(const std::string& layoutName, bool reload);
    void _runLoadCompleted();
};

} // namespace extension
} // namespace gx
