#include "groundfloor/NodeLoadingFacilities.h"

#include "gxext/layout/GXBReader.h"
#include "gxext/loaders/GXNodeLoaderLibrary.h"

#include "gx/GXDirector.h"
#include "gx/GXFileUtils.h"
#include "gx/GXUserDefault.h"

#include <VRN/Exception.h>
#include <VRN/StringUtils.h>

#include <algorithm>
#include <cctype>

namespace gx {
namespace extension {

// --- binding tables ---

void MemberVariableAssigner::addMember(const std::string& name, GXNode** target)
{
    _members[name].push_back(std::make_unique<GXNodePtrMember>(target));
}

void MemberVariableAssigner::addArrayMember(const std::string& name, std::vector<GXObjectPtr<GXNode>>* target)
{
    _members[name].push_back(std::make_unique<ArrayOfGXNodePtrsMember>(target));
}

void MemberVariableAssigner::addIndexedMember(const std::string& baseName, int index, GXNode** target)
{
    addMember(baseName + "_" + std::to_string(index), target);
}

std::vector<std::string> MemberVariableAssigner::memberNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : _members)
        names.push_back(entry.first);
    return names;
}

void MemberVariableAssigner::resetMembers()
{
    for (auto& [name, members] : _members)
        for (auto& member : members)
            member->reset();
}

bool MemberVariableAssigner::assignMemberVariable(GXObject*, const char* memberName, GXNode* node)
{
    auto it = _members.find(memberName ? memberName : "");
    if (it == _members.end())
        return false;
    for (auto& member : it->second)
        member->assign(node);
    return true;
}

void GXNodePtrMember::assign(GXNode* node)
{
    if (*_target == node)
        return;
    if (node)
        node->retain();
    if (*_target)
        (*_target)->release();
    *_target = node;
}

void GXNodePtrMember::reset()
{
    if (*_target)
        (*_target)->release();
    *_target = nullptr;
}

SEL_MenuHandler SelectorResolver::resolveMenuItemSelector(GXObject*, const char* name)
{
    auto it = _menuItemSelectors.find(name ? name : "");
    return it == _menuItemSelectors.end() ? nullptr : it->second;
}

std::vector<std::string> SelectorResolver::selectorNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : _menuItemSelectors)
        names.push_back(entry.first);
    for (const auto& entry : _controlSelectors)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

SEL_GXControlHandler SelectorResolver::resolveControlSelector(GXObject*, const char* name)
{
    auto it = _controlSelectors.find(name ? name : "");
    return it == _controlSelectors.end() ? nullptr : it->second;
}

GXBBindings::~GXBBindings()
{
    delete selectorResolver;
    delete memberVariableAssigner;
}

SelectorResolver* GXBBindings::getSelectorResolver()
{
    if (!selectorResolver)
        selectorResolver = new SelectorResolver();
    return selectorResolver;
}

MemberVariableAssigner* GXBBindings::getMemberVariableAssigner()
{
    if (!memberVariableAssigner)
        memberVariableAssigner = new MemberVariableAssigner();
    return memberVariableAssigner;
}

// --- waiting for textures ---

WaitForTexturesHandler::WaitForTexturesHandler() { GXTime::gettimeofdayGX(&startTime, nullptr); }

WaitForTexturesHandler::~WaitForTexturesHandler() { setLoadedNode(nullptr); }

namespace {
WaitForTexturesHandler::WaitingScreenPresenter& defaultPresenter()
{
    static WaitForTexturesHandler::WaitingScreenPresenter presenter;
    return presenter;
}
} // namespace

void WaitForTexturesHandler::setDefaultWaitingScreenPresenter(WaitingScreenPresenter presenter)
{
    defaultPresenter() = std::move(presenter);
}

bool WaitForTexturesHandler::showWaitingScreen()
{
    if (_presenter)
        return _presenter(startTime);
    return defaultPresenter() ? defaultPresenter()(startTime) : false;
}

void WaitForTexturesHandler::setLoadedNode(GXNode* node)
{
    if (node == _loadedNode)
        return;
    if (node)
        node->retain();
    if (_loadedNode)
        _loadedNode->release();
    _loadedNode = node;
}

void WaitForTexturesHandler::onTextureLoaded()
{
    // Arrivals during the read never complete the load; the load decides then.
    if (isLoading || pendingTextureCount != 0 || !_loadedNode)
        return;
    GXObjectPtr<GXNode> node = _loadedNode;
    setLoadedNode(nullptr);
    if (onTexturesLoaded)
        onTexturesLoaded(this, node.get());
}

// --- loading ---

VRN_IMPLEMENT_ABSTRACT_DYNCLASS(NodeLoadingFacilities, "NodeLoadingFacilities")

NodeLoadingFacilities::~NodeLoadingFacilities() = default;

bool NodeLoadingFacilities::isWaitingForTextures()
{
    return _waitForTexturesHandler ? _waitForTexturesHandler->showWaitingScreen() : false;
}

void NodeLoadingFacilities::_onLoadedAfterTextures(GXNode* root)
{
    _onNodeLoaded(root);
    _runLoadCompleted();
}

void NodeLoadingFacilities::_runLoadCompleted()
{
    if (!onLoadCompleted)
        return;
    auto completed = std::move(onLoadCompleted);
    onLoadCompleted = nullptr;
    completed();
}

void NodeLoadingFacilities::load(const std::string& layoutName, bool reload) { _load(layoutName, reload); }

std::pair<std::vector<std::string>, std::vector<std::string>> NodeLoadingFacilities::bindingNames()
{
    GXBBindings bindings;
    _fillBindings(bindings);
    return {bindings.getMemberVariableAssigner()->memberNames(), bindings.getSelectorResolver()->selectorNames()};
}

namespace {
// The theme becomes part of a file name: only a plain word is accepted.
bool isPlainThemeName(const std::string& theme)
{
    for (unsigned char c : theme)
        if (!std::isalnum(c) && c != '_' && c != '-')
            return false;
    return !theme.empty();
}
} // namespace

std::string NodeLoadingFacilities::chooseLayoutFile(const std::string& layoutName)
{
    std::string plain = layoutName + ".gxbi";
    std::string theme = GXUserDefault::sharedUserDefault()->getStringForKey("currentThemeName", "");
    if (!isPlainThemeName(theme))
        return plain;
    std::string candidate = layoutName + "_" + theme + ".gxbi";
    std::string full = GXFileUtils::sharedFileUtils()->fullPathForFilename(candidate.c_str());
    return full == candidate ? plain : candidate;
}

void NodeLoadingFacilities::_load(const std::string& layoutName, bool reload)
{
    _layoutName = layoutName;
    _onWillLoad();
    GXBBindings bindings;
    _fillBindings(bindings);
    if (reload && bindings.memberVariableAssigner)
        bindings.memberVariableAssigner->resetMembers();
    GXObjectPtr<GXBReader> reader = GXObjectPtr<GXBReader>::adopt(
        new GXBReader(GXNodeLoaderLibrary::sharedGXNodeLoaderLibrary(), bindings.memberVariableAssigner,
                      bindings.selectorResolver, nullptr));
    if (shouldWaitForTextures()) {
        _waitForTexturesHandler = std::make_shared<WaitForTexturesHandler>();
        GXObjectPtr<GXObject> owner = getOwner();
        _waitForTexturesHandler->onTexturesLoaded = [this, owner](WaitForTexturesHandler*, GXNode* node) {
            _onLoadedAfterTextures(node);
            _waitForTexturesHandler.reset();
        };
        reader->setAsyncTextureHandler(_waitForTexturesHandler);
    }
    GXSize window = GXDirector::sharedDirector()->getWinSize();
    std::string file = chooseLayoutFile(layoutName);
    GXObjectPtr<GXNode> root = reader->readNodeGraphFromFile(file.c_str(), getOwner(), window);
    if (!root) {
        _waitForTexturesHandler.reset();
        throw VRN::Exception("Error when loading %s", file);
    }
    if (_waitForTexturesHandler && _waitForTexturesHandler->pendingTextureCount != 0) {
        _waitForTexturesHandler->setLoadedNode(root.get());
        return;
    }
    _waitForTexturesHandler.reset();
    _onNodeLoaded(root.get());
    _runLoadCompleted();
}

} // namespace extension
} // namespace gx
