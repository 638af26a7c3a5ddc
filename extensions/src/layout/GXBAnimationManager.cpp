/*
 * Plays the timelines of a loaded layout by turning keyframes stored per node, sequence and
 * property into engine actions. A run goes from sequence name to id, then to _runNode for each
 * registered node, which applies the first value, chains an action per keyframe pair and restores
 * base values of properties the sequence leaves alone. A timer on the root node ends in
 * sequenceCompleted, which informs the delegate and the completion target before it starts a
 * chained sequence. All this data must be in place before a run. The handler class forwards
 * completions to stored callbacks.
 */
#include "gxext/layout/GXBAnimationManager.h"

#include "gxext/layout/GXBActions.h"
#include "gxext/layout/GXNodeLoader.h"

#include "gx/GXActionEase.h"
#include "gx/GXActionInterval.h"
#include "gx/GXColorActions.h"
#include "gx/GXLog.h"
#include "gx/GXPropertyActions.h"
#include "gx/GXRGBAProtocol.h"
#include "gx/GXString.h"
#include "gx/GXTexture2D.h"

#include <cstdlib>

namespace gx {
namespace extension {

namespace {
// Reads one number from an array of boxed values. A value that is no array, an index past the end
// and an element of another type all give 0, so a null keyframe value acts as 0, 0.
float floatAt(GXObject* value, unsigned int index)
{
    auto* array = dynamic_cast<GXArray*>(value);
    if (!array || array->count() <= index)
        return 0;
    auto* v = dynamic_cast<GXBValue*>(array->objectAtIndex(index));
    return v ? v->getFloatValue() : 0;
}

GXBValue* asValue(GXObject* value) { return dynamic_cast<GXBValue*>(value); }

// The text counterpart of floatAt: whatever is missing gives an empty string, which atoi and
// strtof in the channel code below turn into 0.
std::string textAt(GXArray* array, unsigned int index)
{
    if (!array || array->count() <= index)
        return std::string();
    auto* s = dynamic_cast<GXString*>(array->objectAtIndex(index));
    return s ? s->getString() : std::string();
}

// Gives back one reference per object but leaves the callers' pointers as they were. A caller must
// be going away or assign new values at once, as the destructor and init do.
void releaseAll(std::initializer_list<GXObject*> objects)
{
    for (GXObject* o : objects)
        if (o)
            o->release();
}
} // namespace

// Linear search by node address; the first entry wins. The result points into the vector, so it
// holds until the vector next grows and is meant for immediate use.
template <class T>
T* GXBAnimationManager::_find(std::vector<NodeEntry<T>>& list, GXNode* node)
{
    for (auto& e : list)
        if (e.node == node)
            return &e.value;
    return nullptr;
}

template <class T>
const T* GXBAnimationManager::_find(const std::vector<NodeEntry<T>>& list, GXNode* node)
{
    for (auto& e : list)
        if (e.node == node)
            return &e.value;
    return nullptr;
}

GXBAnimationManager::GXBAnimationManager() { init(); }

GXBAnimationManager::~GXBAnimationManager()
{
    releaseAll({_sequences, _documentOutletNames, _documentCallbackNames, _documentNodesHeld, _keyframeCallbacks,
                _keyframeCallFuncs, _completionTarget});
    // Same cast as in setDelegate, so the reference is given back exactly when one was taken.
    if (auto* object = dynamic_cast<GXObject*>(_delegate))
        object->release();
}

// The constructor has already run init, so the success flag handed on is simply true.
GXBAnimationManager* GXBAnimationManager::create() { return gxKeepIfInitialised(new GXBAnimationManager(), true); }

// Empties the manager, releasing old containers before new ones replace them. The constructor
// calls this too, so the pointers released here must already be null by their declarations when an
// object is first built.
bool GXBAnimationManager::init()
{
    releaseAll({_sequences, _documentOutletNames, _documentCallbackNames, _documentNodesHeld, _keyframeCallbacks,
                _keyframeCallFuncs, _completionTarget});
    _sequences = new GXArray();
    _nodeSequences.clear();
    _baseValues.clear();
    _documentOutletNames = new GXArray();
    _documentOutletNodes.clear();
    _documentCallbackNames = new GXArray();
    _documentCallbackNodes.clear();
    _documentNodesHeld = new GXArray();
    _keyframeCallbacks = new GXArray();
    _keyframeCallFuncs = new GXDictionary();
    _completionTarget = nullptr;
    _completionCallback = nullptr;
    return true;
}

// A null node stands for "has no parent": the size then comes from the container the whole layout
// was loaded into.
GXSize GXBAnimationManager::getContainerSize(GXNode* node) const
{
    return node ? node->getContentSize() : _rootContainerSize;
}

// Returns the first sequence of that name, or -1. A null name is searched as the empty name.
int GXBAnimationManager::getSequenceId(const char* name) const
{
    const std::string wanted = name ? name : "";
    for (GXObject* o : *_sequences) {
        auto* seq = static_cast<GXBSequence*>(o);
        if (seq->getName() == wanted)
            return seq->getSequenceId();
    }
    return -1;
}

GXBSequence* GXBAnimationManager::getSequence(int sequenceId) const
{
    for (GXObject* o : *_sequences) {
        auto* seq = static_cast<GXBSequence*>(o);
        if (seq->getSequenceId() == sequenceId)
            return seq;
    }
    return nullptr;
}

// Starts from a layout's root, whose user object is the manager that the reader attached. A null
// node or a user object of another type gives null.
GXBSequence* GXBAnimationManager::findSequence(GXNode* node, const char* name)
{
    auto* manager = node ? dynamic_cast<GXBAnimationManager*>(node->getUserObject()) : nullptr;
    if (!manager)
        return nullptr;
    return manager->getSequence(manager->getSequenceId(name));
}

void GXBAnimationManager::setBaseValue(GXObject* value, GXNode* node, const std::string& propertyName)
{
    auto* values = _find(_baseValues, node);
    if (!values) {
        _baseValues.push_back({node, {}});
        // Taken after the push, because growing the vector may move its elements.
        values = &_baseValues.back().value;
    }
    for (auto& entry : *values)
        if (entry.first == propertyName) {
            // Replacing in place keeps one base value per node and property.
            entry.second = value;
            return;
        }
    values->emplace_back(propertyName, GXObjectPtr<GXObject>(value));
}

GXObject* GXBAnimationManager::getBaseValue(GXNode* node, const std::string& propertyName) const
{
    if (const auto* values = _find(_baseValues, node))
        for (auto& entry : *values)
            if (entry.first == propertyName)
                return entry.second.get();
    return nullptr;
}

// A second call for the same node replaces its whole set of sequences; nothing is merged.
void GXBAnimationManager::addNodeSequences(GXNode* node, NodeSequences sequences)
{
    if (auto* existing = _find(_nodeSequences, node)) {
        *existing = std::move(sequences);
        return;
    }
    _nodeSequences.push_back({node, std::move(sequences)});
}

const GXBAnimationManager::NodeSequences* GXBAnimationManager::getNodeSequences(GXNode* node) const
{
    return _find(_nodeSequences, node);
}

// Changes the key of the entries and leaves their content alone. The reader uses this when an
// embedded layout takes the place of its placeholder, since the placeholder's timelines were
// registered before the swap.
void GXBAnimationManager::moveAnimationsFromNode(GXNode* from, GXNode* to)
{
    for (auto& e : _baseValues)
        if (e.node == from)
            e.node = to;
    for (auto& e : _nodeSequences)
        if (e.node == from)
            e.node = to;
}

void GXBAnimationManager::addDocumentOutletNode(GXNode* node)
{
    _documentOutletNodes.push_back(node);
    // The root is listed but not retained: it receives this manager as its user object, and a
    // reference in the other direction could tie the two together. Other nodes are held so that
    // the plain pointers in the list stay valid.
    if (node != _rootNode)
        _documentNodesHeld->addObject(node);
}

void GXBAnimationManager::addDocumentCallbackNode(GXNode* node)
{
    _documentCallbackNodes.push_back(node);
    if (node != _rootNode)
        _documentNodesHeld->addObject(node);
}

// The delegate interface need not be a GXObject. One that is gets retained here; one that is not
// stays unowned and has to outlive its use by this manager.
void GXBAnimationManager::setDelegate(GXBAnimationManagerDelegate* delegate)
{
    if (auto* old = dynamic_cast<GXObject*>(_delegate))
        old->release();
    _delegate = delegate;
    if (auto* object = dynamic_cast<GXObject*>(_delegate))
        object->retain();
}

const char* GXBAnimationManager::getRunningSequenceName() const
{
    return _runningSequence ? _runningSequence->getName().c_str() : nullptr;
}

void GXBAnimationManager::setAnimationCompletedCallback(GXObject* target, SEL_CallFunc callback)
{
    // Retained before the old target is released, so passing the same target again cannot destroy
    // it in between. A null target switches the callback off.
    if (target)
        target->retain();
    if (_completionTarget)
        _completionTarget->release();
    _completionTarget = target;
    _completionCallback = callback;
}

void GXBAnimationManager::runAnimationsForSequenceNamed(const char* name)
{
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), 0, 1.0f);
}

void GXBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tween, float speedFactor)
{
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tween, speedFactor);
}

// Nodes come first, then the root's timer and channels. An unknown id, such as -1 from a failed
// name search, still passes through _runNode for each node: running actions stop and base values
// return, but no completion follows.
void GXBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tween, float speedFactor)
{
    // Also cancels the pending completion timer of the sequence before, which sits on the root
    // even when the root has no timeline itself.
    if (_rootNode)
        _rootNode->stopAllActions();
    for (auto& entry : _nodeSequences)
        _runNode(entry.node, entry.value, sequenceId, tween, speedFactor);
    GXBSequence* seq = getSequence(sequenceId);
    if (!seq)
        return; // nothing to animate and nothing to complete
    // Has to follow the loop above: if the root is animated as well, _runNode stops all its
    // actions and would remove the timer and channel actions added here.
    if (_rootNode) {
        auto* done = GXCallFunc::create(this, static_cast<SEL_CallFunc>(&GXBAnimationManager::sequenceCompleted));
        float wait = seq->getDuration() / speedFactor + tween;
        _rootNode->runAction(GXSequence::createWithTwoActions(GXDelayTime::create(wait), done));
        if (seq->getCallbackChannel())
            if (auto* action = actionForCallbackChannel(seq->getCallbackChannel()))
                _rootNode->runAction(action);
        if (seq->getSoundChannel())
            if (auto* action = actionForSoundChannel(seq->getSoundChannel()))
                _rootNode->runAction(action);
    }
    // Read again by sequenceCompleted to find the name to report and the sequence to chain.
    _runningSequence = seq;
}

// Applies one sequence to one node. Each property gets its own action, so all of them run side by
// side; names are collected in "animated" to tell afterwards which base values must be left alone.
void GXBAnimationManager::_runNode(GXNode* node, const NodeSequences& sequences, int sequenceId, float tween,
                                   float speedFactor)
{
    node->stopAllActions();
    std::vector<std::string> animated;
    auto it = sequences.find(sequenceId);
    if (it != sequences.end()) {
        for (auto& [name, property] : it->second) {
            animated.push_back(name);
            GXArray* keyframes = property->getKeyframes();
            // A property listed without keyframes falls back to the node's base value.
            GXObject* first = keyframes->count() > 0
                                  ? static_cast<GXBKeyframe*>(keyframes->objectAtIndex(0))->getValue()
                                  : getBaseValue(node, name);
            setAnimatedProperty(name, node, first, tween);
            // A single keyframe has nothing to move towards: its value was set or tweened above
            // and simply stays.
            if (keyframes->count() < 2)
                continue;
            auto* actions = GXArray::create();
            // The tween to the first value has to end before the timeline starts. With a first key
            // at 0.5 and a tween of 0.25, the wait is 0.75 at normal speed.
            float delay = static_cast<GXBKeyframe*>(keyframes->objectAtIndex(0))->getTime() + tween;
            if (delay > 0)
                actions->addObject(GXDelayTime::create(delay));
            // One action per neighbouring pair: keys at 0, 0.5 and 2 give actions of 0.5 and 1.5
            // seconds. The easing belongs to the key a segment starts from, so the last key's
            // easing has no effect.
            for (unsigned int i = 0; i + 1 < keyframes->count(); ++i) {
                auto* k0 = static_cast<GXBKeyframe*>(keyframes->objectAtIndex(i));
                auto* k1 = static_cast<GXBKeyframe*>(keyframes->objectAtIndex(i + 1));
                if (auto* action = getAction(k0, k1, name, node))
                    actions->addObject(getEaseAction(action, k0->getEasingType(), k0->getEasingOpt()));
            }
            // Reached when the timeline starts at 0 without a tween and no segment gave an action,
            // as with an unknown property name.
            if (actions->count() == 0)
                continue;
            GXAction* whole = GXSequence::create(actions);
            if (speedFactor != 1.0f)
                whole = GXSpeed::create(static_cast<GXActionInterval*>(whole), speedFactor);
            node->runAction(whole);
        }
    }
    // Put back what other sequences may have changed.
    if (const auto* values = _find(_baseValues, node))
        for (auto& [name, value] : *values) {
            bool isAnimated = false;
            for (auto& a : animated)
                if (a == name)
                    isAnimated = true;
            // Properties driven by this sequence are skipped, since a base value would overwrite
            // the first keyframe or compete with its tween.
            if (!isAnimated && value)
                setAnimatedProperty(name, node, value.get(), tween);
        }
}

float GXBAnimationManager::_scaleFactor(GXNode*)
{
    // MultiplyResolution scales multiply by the resolution scale, which is 1.0 here.
    return 1.0f;
}

// Keyframes store x and y alone; how the pair is to be read is the third element of the node's
// base "position". Without such a base value the type is 0. The size used is the parent's, or the
// root container's for a node without a parent.
GXPoint GXBAnimationManager::_absolutePosition(GXNode* node, float x, float y)
{
    int type = 0;
    auto* array = dynamic_cast<GXArray*>(getBaseValue(node, "position"));
    if (array && array->count() > 2)
        if (auto* v = asValue(array->objectAtIndex(2)))
            type = v->getIntValue();
    GXSize container = getContainerSize(node->getParent());
    return extension::getAbsolutePosition(GXPoint(x, y), type, container, 1.0f);
}

// Brings one property to a value, at once or over "tween" seconds. The expected class of the value
// depends on the name: an array for pairs, a GXBValue for numbers and flags, a colour or a sprite
// frame.
void GXBAnimationManager::setAnimatedProperty(const std::string& name, GXNode* node, GXObject* value, float tween)
{
    if (!node)
        return;
    // Builds a keyframe at time "tween" and lets getAction make the movement. Without a start key
    // the duration is the keyframe's time, so a tween of 0.3 lasts 0.3 seconds.
    if (tween > 0) {
        auto* keyframe = GXBKeyframe::create();
        keyframe->setValue(value);
        keyframe->setTime(tween);
        keyframe->setEasingType(kGXBEasingTypeLinear);
        if (auto* action = getAction(nullptr, keyframe, name, node))
            node->runAction(action);
        return;
    }
    auto* rgba = dynamic_cast<GXRGBAProtocol*>(node);
    if (name == "position") {
        node->setPosition(_absolutePosition(node, floatAt(value, 0), floatAt(value, 1)));
    } else if (name == "scale") {
        float f = _scaleFactor(node);
        node->setScaleX(floatAt(value, 0) * f);
        node->setScaleY(floatAt(value, 1) * f);
    } else if (name == "skew") {
        node->setSkewX(floatAt(value, 0));
        node->setSkewY(floatAt(value, 1));
    } else if (name == "rotation" || name == "rotationX" || name == "rotationY") {
        float angle = asValue(value) ? asValue(value)->getFloatValue() : 0;
        if (name == "rotation")
            node->setRotation(angle);
        if (name == "rotationX")
            node->setRotationX(angle);
        if (name == "rotationY")
            node->setRotationY(angle);
    } else if (name == "opacity" && rgba && asValue(value)) {
        rgba->setOpacity(asValue(value)->getByteValue());
    } else if (name == "displayFrame" && dynamic_cast<GXSpriteProtocol*>(node)) {
        dynamic_cast<GXSpriteProtocol*>(node)->setDisplayFrame(dynamic_cast<GXSpriteFrame*>(value));
    } else if (name == "color" && rgba && dynamic_cast<gxColor3BWapper*>(value)) {
        rgba->setColor(dynamic_cast<gxColor3BWapper*>(value)->getColor());
    } else if (name == "visible") {
        // A missing or non-GXBValue value hides the node.
        node->setVisible(asValue(value) && asValue(value)->getBoolValue());
    } else {
        // Also reached by known names when the node lacks the needed interface or the value has
        // the wrong class, for example "opacity" on a node without GXRGBAProtocol.
        GXLog("unsupported property name is %s", name.c_str());
    }
}

// Makes the action that leads from one keyframe to the next. The start key gives just its time:
// the actions aim at the end value and set out from the node's current state. Values of the wrong
// class count as 0, black or hidden. Null means the property name is unknown.
GXActionInterval* GXBAnimationManager::getAction(GXBKeyframe* start, GXBKeyframe* end, const std::string& name,
                                                 GXNode* node)
{
    // Keys at 1.5 and 2 give 0.5 seconds. A null start counts as time 0.
    float d = end->getTime() - (start ? start->getTime() : 0);
    GXObject* value = end->getValue();
    GXBValue* number = asValue(value);
    if (name == "rotationX")
        return GXBRotateXTo::create(d, number ? number->getFloatValue() : 0);
    if (name == "rotationY")
        return GXBRotateYTo::create(d, number ? number->getFloatValue() : 0);
    if (name == "rotation")
        return GXBRotateTo::create(d, number ? number->getFloatValue() : 0);
    if (name == "opacity")
        return GXFadeTo::create(d, number ? number->getByteValue() : 0);
    if (name == "color") {
        auto* color = dynamic_cast<gxColor3BWapper*>(value);
        gxColor3B c = color ? color->getColor() : gxColor3B{0, 0, 0};
        return GXTintTo::create(d, c.r, c.g, c.b);
    }
    if (name == "visible") {
        GXFiniteTimeAction* flip =
            number && number->getBoolValue() ? static_cast<GXFiniteTimeAction*>(GXShow::create()) : GXHide::create();
        // A flag has no values in between, so the old state holds for the whole segment and flips
        // at its end. The result being a GXSequence is what getEaseAction goes by.
        return GXSequence::createWithTwoActions(GXDelayTime::create(d), flip);
    }
    // Frames are switched in the same way: wait first, then swap.
    if (name == "displayFrame")
        return GXSequence::createWithTwoActions(GXDelayTime::create(d),
                                                GXBSetSpriteFrame::create(dynamic_cast<GXSpriteFrame*>(value)));
    if (name == "position")
        return GXMoveTo::create(d, _absolutePosition(node, floatAt(value, 0), floatAt(value, 1)));
    if (name == "scale") {
        float f = _scaleFactor(node);
        return GXScaleTo::create(d, floatAt(value, 0) * f, floatAt(value, 1) * f);
    }
    if (name == "skew")
        return GXSkewTo::create(d, floatAt(value, 0), floatAt(value, 1));
    GXLog("GXBReader: Failed to create animation for property: %s", name.c_str());
    return nullptr;
}

// Wraps a segment in its easing curve. The cubic and elastic curves take the option, the others
// ignore it; GXBReader::_readKeyframe reads an option for just that range of types, so the two
// must be changed together.
GXActionInterval* GXBAnimationManager::getEaseAction(GXActionInterval* action, int easingType, float easingOpt)
{
    if (dynamic_cast<GXSequence*>(action))
        return action; // "visible" and "displayFrame" are never eased
    switch (easingType) {
    case kGXBEasingTypeInstant:
        return GXBEaseInstant::create(action);
    case kGXBEasingTypeLinear:
        return action;
    case kGXBEasingTypeCubicIn:
        return GXEaseIn::create(action, easingOpt);
    case kGXBEasingTypeCubicOut:
        return GXEaseOut::create(action, easingOpt);
    case kGXBEasingTypeCubicInOut:
        return GXEaseInOut::create(action, easingOpt);
    case kGXBEasingTypeElasticIn:
        return GXEaseElasticIn::create(action, easingOpt);
    case kGXBEasingTypeElasticOut:
        return GXEaseElasticOut::create(action, easingOpt);
    case kGXBEasingTypeElasticInOut:
        return GXEaseElasticInOut::create(action, easingOpt);
    case kGXBEasingTypeBounceIn:
        return GXEaseBounceIn::create(action);
    case kGXBEasingTypeBounceOut:
        return GXEaseBounceOut::create(action);
    case kGXBEasingTypeBounceInOut:
        return GXEaseBounceInOut::create(action);
    case kGXBEasingTypeBackIn:
        return GXEaseBackIn::create(action);
    case kGXBEasingTypeBackOut:
        return GXEaseBackOut::create(action);
    case kGXBEasingTypeBackInOut:
        return GXEaseBackInOut::create(action);
    default:
        // An unknown type plays as linear.
        GXLog("GXBReader: Unkown easing type %d", easingType);
        return action;
    }
}

// Turns a channel into one sequence of waits and actions. Keys at 0.5 and 1.25 give wait 0.5,
// action, wait 0.75, action. Null means there is nothing to run.
GXFiniteTimeAction* GXBAnimationManager::_channelAction(GXBSequenceProperty* channel,
                                                        const std::function<GXFiniteTimeAction*(GXArray*)>& make)
{
    auto* actions = GXArray::create();
    float last = 0;
    for (GXObject* o : *channel->getKeyframes()) {
        auto* keyframe = static_cast<GXBKeyframe*>(o);
        if (keyframe->getTime() - last > 0)
            actions->addObject(GXDelayTime::create(keyframe->getTime() - last));
        // Moved on even if "make" returns null below, so a skipped key does not shift the ones
        // after it.
        last = keyframe->getTime();
        if (auto* action = make(dynamic_cast<GXArray*>(keyframe->getValue())))
            actions->addObject(action);
    }
    if (actions->count() == 0)
        return nullptr;
    return GXSequence::create(actions);
}

// A key holds the callback name and, as text, the target type, in the order written by
// GXBReader::_readCallbackChannel. Keys that cannot be resolved are left out, while their waits
// stay.
GXFiniteTimeAction* GXBAnimationManager::actionForCallbackChannel(GXBSequenceProperty* channel)
{
    return _channelAction(channel, [this](GXArray* value) -> GXFiniteTimeAction* {
        std::string name = textAt(value, 0);
        int targetType = std::atoi(textAt(value, 1).c_str());
        if (_jsControlled) {
            // Same form as the reader's entries in the keyframe callback list, for example
            // "1:onHit".
            std::string key = std::to_string(targetType) + ":" + name;
            auto* prepared = dynamic_cast<GXFiniteTimeAction*>(_keyframeCallFuncs->objectForKey(key));
            if (!prepared)
                return nullptr;
            // The prepared action stays in the dictionary as a template, so each run gets its own
            // copy. The autorelease balances the reference that copy() hands over.
            auto* copy = static_cast<GXFiniteTimeAction*>(prepared->copy());
            copy->autorelease();
            return copy;
        }
        // The document root is this layout's root node, the owner the object given at load time.
        // Any other target type gives null, and the key is skipped.
        GXObject* target = targetType == kGXBTargetTypeDocumentRoot ? _rootNode
                           : targetType == kGXBTargetTypeOwner      ? _owner
                                                                    : nullptr;
        auto* resolver = dynamic_cast<GXBSelectorResolver*>(target);
        if (!target || name.empty() || !resolver)
            return nullptr;
        SEL_CallFuncN handler = resolver->resolveCallFuncSelector(target, name.c_str());
        return handler ? GXCallFuncN::create(target, handler) : nullptr;
    });
}

// Elements 1 to 3 are numbers kept as text and are passed on in stored order; a missing one
// becomes 0.
GXFiniteTimeAction* GXBAnimationManager::actionForSoundChannel(GXBSequenceProperty* channel)
{
    return _channelAction(channel, [this](GXArray* value) -> GXFiniteTimeAction* {
        return GXBSoundEffect::create(textAt(value, 0), std::strtof(textAt(value, 1).c_str(), nullptr),
                                      std::strtof(textAt(value, 2).c_str(), nullptr),
                                      std::strtof(textAt(value, 3).c_str(), nullptr), _soundManager);
    });
}

// Called by the root's timer. The order matters: state is cleared first, then the delegate, then
// the completion target, and a chained sequence last, which therefore replaces anything those two
// have started.
void GXBAnimationManager::sequenceCompleted()
{
    if (!_runningSequence)
        return;
    // Keep what is needed: the delegate may start another sequence.
    std::string name = _runningSequence->getName();
    int chained = _runningSequence->getChainedSequenceId();
    // Cleared before the callbacks, so that a sequence started by one of them is not wiped out
    // afterwards.
    _runningSequence = nullptr;
    if (_lastCompletedSequenceName != name)
        _lastCompletedSequenceName = name;
    // A callback may drop the last outside reference to this manager, yet members are still read
    // below.
    GXObjectPtr<GXBAnimationManager> keep(this);
    if (_delegate)
        _delegate->completedAnimationSequenceNamed(name.c_str());
    if (_completionTarget && _completionCallback)
        (_completionTarget->*_completionCallback)();
    // -1 marks a sequence without a successor. Chained sequences start without a tween and at
    // normal speed.
    if (chained != -1)
        runAnimationsForSequenceIdTweenDuration(chained, 0, 1.0f);
}

GXBAnimationManagerDelegateHandler::~GXBAnimationManagerDelegateHandler()
{
    if (_manager) {
        if (_manager->getDelegate() == this)
            _manager->setDelegate(nullptr);
        _manager->release();
    }
}

void GXBAnimationManagerDelegateHandler::initWithAnimationManager(GXBAnimationManager* manager, Callback general)
{
    _general = std::move(general);
    if (manager != _manager) {
        // The new manager is retained before the old one is let go. The old one loses its delegate
        // just when that is still this handler, so a delegate set by someone else in the meantime
        // is kept.
        if (manager)
            manager->retain();
        if (_manager) {
            if (_manager->getDelegate() == this)
                _manager->setDelegate(nullptr);
            _manager->release();
        }
        _manager = manager;
    }
    if (_manager)
        _manager->setDelegate(this);
}

// Registers a callback for one completion of the named sequence. A second one for the same name
// replaces the first, and an empty callback removes it.
void GXBAnimationManagerDelegateHandler::setSequenceCallback(const std::string& sequenceName, Callback callback)
{
    if (callback)
        _oneShot[sequenceName] = std::move(callback);
    else
        _oneShot.erase(sequenceName);
}

// Runs the one-shot callback for this sequence, then the general one. Both are taken into local
// variables first, so a callback may change the registrations, or even let go of this handler,
// while it runs.
void GXBAnimationManagerDelegateHandler::completedAnimationSequenceNamed(const char* name)
{
    const std::string sequence = name ? name : "";
    Callback general = _general;
    auto it = _oneShot.find(sequence);
    if (it != _oneShot.end()) {
        Callback once = std::move(it->second);
        // Erased before the call: a callback that registers itself again for the same name would
        // otherwise lose the new entry.
        _oneShot.erase(it);
        once(sequence);
    }
    if (general)
        general(sequence);
}

} // namespace extension
} // namespace gx
