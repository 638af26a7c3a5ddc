#pragma once
// The timelines of one layout: its sequences, the keyframes of every
// animated property of every node, the laid-out (base) value of each
// animated property, and their playback as engine actions with easing,
// callback and sound channels, completion and chaining.
//
// Contract:
// - The reader fills a manager per layout file and makes it the user object
//   of the layout's root node, which keeps it alive. Nodes are not retained.
// - runAnimationsForSequenceIdTweenDuration stops the actions of the root and
//   of every animated node and starts the sequence; an unknown id animates
//   nothing and completes nothing. When the sequence ends (an action of the
//   root node) the delegate, then the completion callback are told, then the
//   chained sequence starts with speed factor 1.0.
// - Sound keyframes play through the shared VRN::SoundManager unless
//   setSoundManager gave another (tests).
// - Main thread only.
#include "gxext/layout/GXBInterfaces.h"
#include "gxext/layout/GXBRecords.h"

#include "gx/GXAction.h"
#include "gx/GXActionInstant.h"
#include "gx/GXDictionary.h"
#include "gx/GXNode.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VRN {
class SoundManager;
}

namespace gx {
namespace extension {

class GXBAnimationManagerDelegate {
public:
    virtual ~GXBAnimationManagerDelegate() = default;
    virtual void completedAnimationSequenceNamed(const char* name) = 0;
};

class GXBAnimationManager : public GXObject {
public:
    // Property name to the keyframes of that property in one sequence, in file order.
    using PropertyList = std::vector<std::pair<std::string, GXObjectPtr<GXBSequenceProperty>>>;
    // Sequence id to the node's animated properties in it.
    using NodeSequences = std::map<int, PropertyList>;

    GXBAnimationManager();
    ~GXBAnimationManager() override;
    static GXBAnimationManager* create();
    virtual bool init();

    GXArray* getSequences() const { return _sequences; }
    GXNode* getRootNode() const { return _rootNode; }
    void setRootNode(GXNode* node) { _rootNode = node; }
    const GXSize& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const GXSize& size) { _rootContainerSize = size; }
    GXSize getContainerSize(GXNode* node) const;
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }
    GXObject* getOwner() const { return _owner; }
    void setOwner(GXObject* owner) { _owner = owner; }
    bool isJSControlled() const { return _jsControlled; }
    void setJSControlled(bool value) { _jsControlled = value; }

    int getSequenceId(const char* name) const;
    GXBSequence* getSequence(int sequenceId) const;
    static GXBSequence* findSequence(GXNode* node, const char* name);

    void setBaseValue(GXObject* value, GXNode* node, const std::string& propertyName);
    GXObject* getBaseValue(GXNode* node, const std::string& propertyName) const;
    void addNodeSequences(GXNode* node, NodeSequences sequences);
    const NodeSequences* getNodeSequences(GXNode* node) const;
    // Re-keys the base values and keyframes of one node to another (sub-layout placeholders).
    void moveAnimationsFromNode(GXNode* from, GXNode* to);

    // Script mode records (filled by the reader, read by nobody here). The
    // node lists keep every node alive but the root: the root owns this
    // manager, so holding it too would keep both forever.
    GXArray* getDocumentOutletNames() const { return _documentOutletNames; }
    const std::vector<GXNode*>& getDocumentOutletNodes() const { return _documentOutletNodes; }
    void addDocumentOutletNode(GXNode* node);
    GXArray* getDocumentCallbackNames() const { return _documentCallbackNames; }
    const std::vector<GXNode*>& getDocumentCallbackNodes() const { return _documentCallbackNodes; }
    void addDocumentCallbackNode(GXNode* node);
    GXArray* getKeyframeCallbacks() const { return _keyframeCallbacks; }
    GXDictionary* getKeyframeCallFuncs() const { return _keyframeCallFuncs; }
    const std::string& getDocumentControllerName() const { return _documentControllerName; }
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    const std::string& getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    // Playback.
    void setDelegate(GXBAnimationManagerDelegate* delegate);
    GXBAnimationManagerDelegate* getDelegate() const { return _delegate; }
    const char* getRunningSequenceName() const;
    void setAnimationCompletedCallback(GXObject* target, SEL_CallFunc callback);
    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tween, float speedFactor = 1.0f);
    void runAnimationsForSequenceNamed(const char* name);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tween, float speedFactor = 1.0f);
    void setAnimatedProperty(const std::string& name, GXNode* node, GXObject* value, float tween);
    GXActionInterval* getAction(GXBKeyframe* start, GXBKeyframe* end, const std::string& name, GXNode* node);
    GXActionInterval* getEaseAction(GXActionInterval* action, int easingType, float easingOpt);
    GXFiniteTimeAction* actionForCallbackChannel(GXBSequenceProperty* channel);
    GXFiniteTimeAction* actionForSoundChannel(GXBSequenceProperty* channel);
    void sequenceCompleted();

    // Test seam: the sound manager sound keyframes play through (null: the shared one).
    void setSoundManager(VRN::SoundManager* manager) { _soundManager = manager; }

private:
    template <class T>
    struct NodeEntry {
        GXNode* node;
        T value;
    };
    template <class T>
    static T* _find(std::vector<NodeEntry<T>>& list, GXNode* node);
    template <class T>
    static const T* _find(const std::vector<NodeEntry<T>>& list, GXNode* node);

    void _runNode(GXNode* node, const NodeSequences& sequences, int sequenceId, float tween, float speedFactor);
    GXPoint _absolutePosition(GXNode* node, float x, float y);
    float _scaleFactor(GXNode* node);
    GXFiniteTimeAction* _channelAction(GXBSequenceProperty* channel,
                                       const std::function<GXFiniteTimeAction*(GXArray*)>& make);

    GXArray* _sequences = nullptr;
    std::vector<NodeEntry<NodeSequences>> _nodeSequences;
    std::vector<NodeEntry<std::vector<std::pair<std::string, GXObjectPtr<GXObject>>>>> _baseValues;
    int _autoPlaySequenceId = -1;
    GXNode* _rootNode = nullptr;
    GXSize _rootContainerSize;
    GXBAnimationManagerDelegate* _delegate = nullptr;
    GXBSequence* _runningSequence = nullptr;
    GXArray* _documentOutletNames = nullptr;
    std::vector<GXNode*> _documentOutletNodes;
    GXArray* _documentCallbackNames = nullptr;
    std::vector<GXNode*> _documentCallbackNodes;
    GXArray* _documentNodesHeld = nullptr;
    GXArray* _keyframeCallbacks = nullptr;
    GXDictionary* _keyframeCallFuncs = nullptr;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;
    GXObject* _completionTarget = nullptr;
    SEL_CallFunc _completionCallback = nullptr;
    bool _jsControlled = false;
    GXObject* _owner = nullptr;
    VRN::SoundManager* _soundManager = nullptr;
};

// Adapts the delegate to function objects: a general callback for every
// completed sequence and one-shot callbacks by sequence name.
class GXBAnimationManagerDelegateHandler : public GXBAnimationManagerDelegate {
public:
    using Callback = std::function<void(const std::string&)>;

    GXBAnimationManagerDelegateHandler() = default;
    ~GXBAnimationManagerDelegateHandler() override;
    GXBAnimationManagerDelegateHandler(const GXBAnimationManagerDelegateHandler&) = delete;
    GXBAnimationManagerDelegateHandler& operator=(const GXBAnimationManagerDelegateHandler&) = delete;

    void initWithAnimationManager(GXBAnimationManager* manager, Callback general);
    // An empty callback removes the entry.
    void setSequenceCallback(const std::string& sequenceName, Callback callback);
    void completedAnimationSequenceNamed(const char* name) override;
    GXBAnimationManager* getAnimationManager() const { return _manager; }

private:
    GXBAnimationManager* _manager = nullptr;
    Callback _general;
    std::unordered_map<std::string, Callback> _oneShot;
};

} // namespace extension
} // namespace gx
