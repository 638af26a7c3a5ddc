/*
 * Runs animations one after another and lets whole groups act as single animations. A queue makes
 * itself the delegate of the animation it starts; when that one ends, _finish reports back through
 * animationDidFinish, which starts the next. A sequence wraps an inner queue and listens to it as
 * its delegate, while a spawn starts its children together and ends once its child list is empty.
 * Callbacks can run synchronously and drop references, so methods hold a smart pointer to
 * themselves and work on local copies. Pause, skip and cancel all act on the current animation and
 * the pending list.
 */
#include "gx/GXAnimationQueue.h"

#include <vector>

namespace gx {

// --- AnimationDelegate ---

bool AnimationDelegate::canSkipAnimation(const AnimationPtr&) { return false; }

// --- Animation ---

GXObject* Animation::copyWithZone(GXZone*) { return nullptr; }
void Animation::terminate() { m_pDelegate = nullptr; }
bool Animation::touchEnabled() { return false; }
// Without a delegate the answer is no, so an animation that has not been started by a queue or
// group cannot be skipped.
bool Animation::canBeSkipped() { return m_pDelegate && m_pDelegate->canSkipAnimation(AnimationPtr(this)); }
bool Animation::clearsQueueWhenSkipped() { return true; }
bool Animation::_pause() { return false; }
void Animation::_resume() {}
AnimationPtr Animation::_skip() { return AnimationPtr(); }
void Animation::onSkippedEnd(bool) {}

// Safe to call repeatedly: once the finished flag is set, later calls return without a second
// report.
void Animation::finish() {
    if (isFinished()) return;
    _finish(true);
}

void Animation::_finish(bool completed) {
    AnimationPtr self(this);  // the delegate may drop the last other reference
    // Both flags are set before any callback, so code reached from the delegate already sees the
    // animation as finished.
    setFlag(kFinished, true);
    setFlag(kCompleted, completed);
    if (isSkipping()) onSkippedEnd(completed);
    if (m_pDelegate) m_pDelegate->animationDidFinish(self, completed);
    // Comes last because it clears the delegate that the line above still needs.
    terminate();
}

// --- AnimationQueueDelegate ---

void AnimationQueueDelegate::animationWillStart(const AnimationPtr&) {}
void AnimationQueueDelegate::animationDidStart(const AnimationPtr&) {}
void AnimationQueueDelegate::animationDidEnd(const AnimationPtr&, bool) {}
void AnimationQueueDelegate::setUserInteractionEnabled(bool) {}
void AnimationQueueDelegate::queueDidPause(AnimationQueue*) {}
void AnimationQueueDelegate::queueDidResume(AnimationQueue*) {}
bool AnimationQueueDelegate::canSkipAnimation(AnimationQueue*, const AnimationPtr&) { return true; }
void AnimationQueueDelegate::animationWillSkip(AnimationQueue*) {}
void AnimationQueueDelegate::animationWasReplaced(const AnimationPtr&, const AnimationPtr&) {}
void AnimationQueueDelegate::animationDidSkip(AnimationQueue*) {}

// --- AnimationQueue ---

GXObjectPtr<AnimationQueue> AnimationQueue::create() { return GXObjectPtr<AnimationQueue>::adopt(new AnimationQueue()); }

AnimationQueue::~AnimationQueue() {
    // An animation that outlives its queue must not report to it later.
    if (m_current && m_current->getDelegate() == this) m_current->setDelegate(nullptr);
}

void AnimationQueue::queueAnimation(const AnimationPtr& animation, bool startNow) {
    if (!animation) return;
    m_pending.push_back(animation);
    if (startNow) _startNext();
}

void AnimationQueue::queueInstant(AnimationFunction start, bool startNow) {
    queueAnimation(LambdaAnimation::createInstant(std::move(start)), startNow);
}

void AnimationQueue::queueLambda(AnimationFunction start, AnimationFunction stop, bool touchEnabled, bool startNow) {
    queueAnimation(LambdaAnimation::createLambda(std::move(start), std::move(stop), touchEnabled), startNow);
}

bool AnimationQueue::_startNext() {
    // Starts nothing while stopped, paused, busy or empty. The m_current test keeps it to one
    // running animation, so callers may try at any time.
    if (!m_bRunning || m_nPauseCount > 0 || m_current || m_pending.empty()) return false;
    GXObjectPtr<AnimationQueue> keep(this);
    m_current = m_pending.front();
    m_pending.pop_front();
    // An instant animation finishes inside start(), which clears or replaces m_current; the local
    // copy still names the right one below.
    AnimationPtr current = m_current;
    if (m_pDelegate) {
        m_pDelegate->setUserInteractionEnabled(current->touchEnabled());
        m_pDelegate->animationWillStart(current);
    }
    // Must precede start(), or an animation that finishes at once would have nobody to report to
    // and the queue would stall.
    current->setDelegate(this);
    current->start();
    // For an animation that finishes inside start(), this arrives after its animationDidEnd.
    if (m_pDelegate) m_pDelegate->animationDidStart(current);
    return true;
}

void AnimationQueue::animationDidFinish(const AnimationPtr& animation, bool completed) {
    AnimationPtr finished = m_current ? m_current : animation;
    if (!finished) return;
    GXObjectPtr<AnimationQueue> keep(this);
    // Outlives the call chain that finished it.
    finished->retain();
    finished->autorelease();
    // Has to happen before _startNext, which refuses to run while m_current is set.
    if (m_current == finished) m_current = nullptr;
    // Touch is restored first so that the next animation, if one starts below, can apply its own
    // touchEnabled value.
    if (m_pDelegate) m_pDelegate->setUserInteractionEnabled(true);
    // A skipped animation normally takes the rest of the queue with it; one that returns false
    // from clearsQueueWhenSkipped lets the queue go on.
    if (finished->isSkipping() && finished->clearsQueueWhenSkipped())
        m_pending.clear();
    else
        _startNext();
    // Sent after the next animation has started. With A and B queued, the delegate hears that B
    // will start before it hears that A ended; SequenceAnimation's count relies on this.
    if (m_pDelegate) m_pDelegate->animationDidEnd(finished, completed);
}

bool AnimationQueue::canSkipAnimation(const AnimationPtr& animation) {
    return m_pDelegate ? m_pDelegate->canSkipAnimation(this, animation) : false;
}

void AnimationQueue::skip() {
    if (!m_current || !m_current->canBeSkipped() || m_current->isSkipping()) return;
    GXObjectPtr<AnimationQueue> keep(this);
    if (m_pDelegate) m_pDelegate->animationWillSkip(this);
    AnimationPtr old = m_current;
    // Set before _skip so that, if the animation finishes inside it, animationDidFinish sees the
    // skip and can clear the pending list.
    old->setFlag(Animation::kSkipping, true);
    AnimationPtr replacement = old->_skip();
    if (replacement) {
        // The old animation may have ended inside its own skip; only a running one is stopped.
        if (m_current == old) {
            m_current = nullptr;
            // Detached before stop(), so a finish triggered by stopping is not reported to the
            // queue as a normal end.
            old->setDelegate(nullptr);
            old->stop();
        }
        replacement->setDelegate(this);
        // Goes to the front so it plays ahead of what is still pending. If another animation is
        // already running, it waits for that one.
        m_pending.push_front(replacement);
        if (m_pDelegate) m_pDelegate->animationWasReplaced(old, replacement);
        _startNext();
    }
    if (m_pDelegate) m_pDelegate->animationDidSkip(this);
}

void AnimationQueue::pause() {
    // Pauses nest and only the first acts: after two pauses the count is 2, one resume brings it
    // to 1 and nothing moves, the second brings it to 0 and playback continues.
    if (m_nPauseCount++ != 0) return;
    if (m_pDelegate) m_pDelegate->queueDidPause(this);
    if (m_current && !m_current->isPaused()) {
        AnimationPtr current = m_current;
        current->setFlag(Animation::kPaused, true);
        current->_pause();
    }
}

void AnimationQueue::resume() {
    if (m_nPauseCount-- != 1) return;
    GXObjectPtr<AnimationQueue> keep(this);
    // The animation may have ended during the pause, when _startNext was blocked, so the next one
    // is started here.
    if (!m_current) {
        _startNext();
    } else if (m_current->isPaused()) {
        AnimationPtr current = m_current;
        current->_resume();
        // Cleared after _resume, so the animation still counts as paused while it resumes;
        // SequenceAnimation::_resume depends on that.
        current->setFlag(Animation::kPaused, false);
    }
    if (m_pDelegate) m_pDelegate->queueDidResume(this);
}

void AnimationQueue::cancel(bool stop) {
    GXObjectPtr<AnimationQueue> keep(this);
    // With stop true, _startNext refuses to run until a later cancel(false) sets the flag again.
    m_bRunning = !stop;
    std::list<AnimationPtr> dropped;
    // The list is emptied before anything is terminated, so animations queued by a callback land
    // in m_pending and are not dropped with the old ones.
    dropped.swap(m_pending);
    for (auto& a : dropped) a->terminate();
    dropped.clear();
    if (m_current) {
        AnimationPtr current = m_current;
        // The queue reports this end itself below with completed false, so the animation must not
        // report it as well.
        current->setDelegate(nullptr);
        current->stop();
        if (m_pDelegate) m_pDelegate->animationDidEnd(current, false);
        // The delegate may already have started a new animation.
        if (m_current == current) m_current = nullptr;
    }
}

bool AnimationQueue::iterateAnimations(const std::function<bool(const AnimationPtr&)>& predicate) {
    if (m_current && predicate(m_current)) return true;
    // Uses a snapshot, so the predicate may change the pending list. Iteration stops at the first
    // match, with the current animation tried first.
    std::vector<AnimationPtr> pending(m_pending.begin(), m_pending.end());
    for (auto& a : pending)
        if (predicate(a)) return true;
    return false;
}

// --- SequenceAnimation ---

GXObjectPtr<SequenceAnimation> SequenceAnimation::create() {
    return GXObjectPtr<SequenceAnimation>::adopt(new SequenceAnimation());
}

SequenceAnimation::SequenceAnimation() : m_queue(AnimationQueue::create()) { m_queue->setDelegate(this); }

SequenceAnimation::~SequenceAnimation() {
    // The inner queue can be kept alive by others, so it must not keep a pointer to a destroyed
    // sequence.
    if (m_queue) m_queue->setDelegate(nullptr);
}

void SequenceAnimation::addAnimation(const AnimationPtr& animation) {
    if (animation) m_queue->queueAnimation(animation, false);
}

void SequenceAnimation::addInstant(AnimationFunction start) { m_queue->queueInstant(std::move(start), false); }

void SequenceAnimation::addLambda(AnimationFunction start, AnimationFunction stop, bool touchEnabled) {
    m_queue->queueLambda(std::move(start), std::move(stop), touchEnabled, false);
}

void SequenceAnimation::start() {
    AnimationPtr self(this);
    // A sequence with no children has nothing to start and completes at once.
    if (!m_queue->_startNext()) _finish(true);
}

void SequenceAnimation::stop() {
    AnimationPtr self(this);
    // Cancelling a running child reaches animationDidEnd with completed false, which finishes the
    // sequence as not completed.
    m_queue->cancel(true);
}

bool SequenceAnimation::canBeSkipped() {
    const AnimationPtr& child = m_queue->getCurrentAnimation();
    return child && child->canBeSkipped() && !child->isSkipping();
}

bool SequenceAnimation::clearsQueueWhenSkipped() { return m_bClearsQueueWhenSkipped; }

bool SequenceAnimation::_pause() {
    m_queue->pause();
    return true;
}

void SequenceAnimation::_resume() {
    AnimationPtr self(this);
    // Children that end inside this call do not finish the sequence, since the paused flag is
    // still set; the check below does it once the count is 0.
    m_queue->resume();
    // The last child may have ended while the sequence was paused.
    if (m_nActive == 0 && !isFinished()) _finish(true);
}

AnimationPtr SequenceAnimation::_skip() {
    GXObjectPtr<SequenceAnimation> self(this);
    // If the child ends during this call and its queue is cleared, the sequence may already be
    // finished before the handler runs. The handler's result becomes the replacement for the whole
    // sequence.
    m_queue->skip();
    if (m_skipHandler) return m_skipHandler(self);
    return AnimationPtr();
}

void SequenceAnimation::animationWillStart(const AnimationPtr&) { ++m_nActive; }

void SequenceAnimation::animationDidEnd(const AnimationPtr&, bool completed) {
    if (isFinished()) return;
    if (completed) {
        int before = m_nActive--;
        // The next child is counted before the previous one is reported ended. With two children
        // the count goes 1, 2, then 1 when the first ends (before is 2), and the second ends with
        // before equal to 1, which completes the sequence. While paused, completion is left to
        // _resume.
        if (before == 1 && !isPaused()) _finish(true);
    } else {
        _finish(false);
    }
}

void SequenceAnimation::animationWasReplaced(const AnimationPtr&, const AnimationPtr&) {
    // A replaced child that was still running gets no animationDidEnd, so its count is taken off
    // here; starting the replacement adds one again, giving 1, 0, 1.
    --m_nActive;
    // Once a child has been replaced, skipping this sequence no longer clears the outer queue's
    // pending animations.
    m_bClearsQueueWhenSkipped = false;
}

// --- SpawnAnimation ---

GXObjectPtr<SpawnAnimation> SpawnAnimation::create() { return GXObjectPtr<SpawnAnimation>::adopt(new SpawnAnimation()); }

GXObjectPtr<SpawnAnimation> SpawnAnimation::create(const std::list<AnimationPtr>& children) {
    auto spawn = create();
    spawn->m_children = children;
    return spawn;
}

SpawnAnimation::~SpawnAnimation() {
    for (auto& child : m_children)
        if (child && child->getDelegate() == this) child->setDelegate(nullptr);
}

void SpawnAnimation::addAnimation(const AnimationPtr& animation) {
    if (animation) m_children.push_back(animation);
}

void SpawnAnimation::start() {
    GXObjectPtr<SpawnAnimation> self(this);
    if (m_startCallback) m_startCallback(self);
    // Delegates are set on all children before any starts, so a child that finishes at once is
    // removed from the list properly.
    for (auto& child : m_children) child->setDelegate(this);
    if (!m_children.empty()) {
        // Children that finish inside start() erase themselves from m_children, so the loop walks
        // a copy. With two instant children, the first leaves one entry and the second empties the
        // list and finishes the spawn.
        std::vector<AnimationPtr> children(m_children.begin(), m_children.end());
        for (auto& child : children) child->start();
    } else if (!isFinished()) {
        _finish(true);
    }
}

void SpawnAnimation::stop() {
    GXObjectPtr<SpawnAnimation> self(this);
    std::vector<AnimationPtr> children(m_children.begin(), m_children.end());
    // Delegates are still set here, so a child that finishes while stopping is removed through
    // animationDidFinish; the rest are detached below.
    for (auto& child : children) child->stop();
    for (auto& child : m_children)
        if (child->getDelegate() == this) child->setDelegate(nullptr);
    m_children.clear();
}

bool SpawnAnimation::_pause() {
    std::vector<AnimationPtr> children(m_children.begin(), m_children.end());
    for (auto& child : children) {
        if (!child->isPaused()) {
            child->setFlag(kPaused, true);
            child->_pause();
        }
    }
    return true;
}

void SpawnAnimation::_resume() {
    std::vector<AnimationPtr> children(m_children.begin(), m_children.end());
    for (auto& child : children) {
        if (child->isPaused()) {
            child->_resume();
            child->setFlag(kPaused, false);
        }
    }
}

// The child's completed value is ignored: the spawn reports true when its last child leaves, even
// if that child was cut short.
void SpawnAnimation::animationDidFinish(const AnimationPtr& animation, bool) {
    GXObjectPtr<SpawnAnimation> self(this);
    if (!animation) return;
    animation->setDelegate(nullptr);
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (*it == animation) {
            m_children.erase(it);
            break;
        }
    }
    if (m_children.empty() && !isFinished()) _finish(true);
}

bool SpawnAnimation::canSkipAnimation(const AnimationPtr&) { return false; }

// --- LambdaAnimation ---

AnimationPtr LambdaAnimation::createInstant(AnimationFunction start) {
    auto* a = new LambdaAnimation();
    a->m_start = std::move(start);
    return AnimationPtr::adopt(a);
}

AnimationPtr LambdaAnimation::createLambda(AnimationFunction start, AnimationFunction stop, bool touchEnabled) {
    auto* a = new LambdaAnimation();
    a->m_start = std::move(start);
    a->m_stop = std::move(stop);
    a->m_bTouchEnabled = touchEnabled;
    return AnimationPtr::adopt(a);
}

void LambdaAnimation::start() {
    AnimationPtr self(this);
    // Read before the callback runs, because the callback may call stop(), which empties m_stop.
    bool hasStop = static_cast<bool>(m_stop);
    // Moved out so that it runs at most once and stays alive while it executes, even if the
    // callback terminates this animation.
    AnimationFunction start = std::move(m_start);
    m_start = nullptr;
    if (start) start(self);
    // With a stop function the animation stays active after start until something calls finish();
    // without one it ends here.
    if (!hasStop && !isFinished()) _finish(true);
}

void LambdaAnimation::stop() {
    if (!m_stop) return;
    AnimationPtr self(this);
    m_start = nullptr;
    AnimationFunction stop = std::move(m_stop);
    // Emptied before the call, so a nested or repeated stop() returns early.
    m_stop = nullptr;
    stop(self);
}

void LambdaAnimation::terminate() {
    // Dropping the functions also releases whatever they captured, which breaks reference cycles
    // through this animation.
    m_start = nullptr;
    m_stop = nullptr;
    Animation::terminate();
}

} // namespace gx
