/*
 * Plays counted animation objects one at a time through a queue that keeps the current animation
 * apart from the list still waiting. An animation reports its end to an AnimationDelegate, an
 * interface that both the queue and the spawn group implement, while the queue reports its own
 * events to an AnimationQueueDelegate. A sequence is an animation that holds an inner queue and
 * implements that second interface, so sequences and groups can nest. Progress is kept in a flag
 * word on each animation and in the queue's pause count and running switch.
 */
#pragma once
// Animations that are not actions: started, finished explicitly, and played
// one after another by a queue that also switches user input while they run.

#include "gx/GXObject.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>

namespace gx {

class Animation;
class AnimationQueue;
class SequenceAnimation;
class SpawnAnimation;

using AnimationPtr = GXObjectPtr<Animation>;
using AnimationFunction = std::function<void(const AnimationPtr&)>;

class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidFinish(const AnimationPtr& animation, bool completed) = 0;
    virtual bool canSkipAnimation(const AnimationPtr& animation);
};

class Animation : public GXObject {
public:
    // Each flag is its own bit, so one word can hold several. The value 12 is 4 | 8, for which
    // isFinished and isCompleted both return true, while 4 alone reads as finished but not
    // completed.
    enum Flag : unsigned int { kPaused = 1, kSkipping = 2, kFinished = 4, kCompleted = 8 };

    // Animations are never copied.
    GXObject* copyWithZone(GXZone* zone) override;

    // Returning from start does not mean that the animation is over; its end is announced
    // separately through finish, which may come much later.
    virtual void start() = 0;
    // Ends the animation early; callers clear the delegate first.
    virtual void stop() = 0;
    virtual void terminate();
    virtual bool touchEnabled();
    virtual bool canBeSkipped();
    virtual bool clearsQueueWhenSkipped();
    virtual bool _pause();
    virtual void _resume();
    // The animation that replaces this one when it is skipped, or none.
    virtual AnimationPtr _skip();
    virtual void onSkippedEnd(bool completed);

    // Called by the animation's own code when it is over; ignored once finished.
    void finish();
    void _finish(bool completed);

    AnimationDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(AnimationDelegate* delegate) { m_pDelegate = delegate; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    unsigned int getFlags() const { return m_uFlags; }
    // Changes the word and nothing else: setting kPaused does not call _pause, and setting
    // kFinished tells no delegate. Other bits are kept, so clearing kPaused in a word of 5 gives 5
    // & ~1 = 4.
    void setFlag(unsigned int flag, bool on) { m_uFlags = on ? (m_uFlags | flag) : (m_uFlags & ~flag); }
    bool isPaused() const { return (m_uFlags & kPaused) != 0; }
    bool isSkipping() const { return (m_uFlags & kSkipping) != 0; }
    bool isFinished() const { return (m_uFlags & kFinished) != 0; }
    bool isCompleted() const { return (m_uFlags & kCompleted) != 0; }

protected:
    // A plain pointer that holds no reference. A queue holds counted pointers to its animations,
    // so a counted pointer back would keep both alive for good. A delegate that goes away before
    // the animation must therefore be cleared here first.
    AnimationDelegate* m_pDelegate = nullptr;
    std::string m_name;
    unsigned int m_uFlags = 0;
};

// What the owner of a queue hears; every default does nothing.
class AnimationQueueDelegate {
public:
    virtual void animationWillStart(const AnimationPtr& animation);
    virtual void animationDidStart(const AnimationPtr& animation);
    virtual void animationDidEnd(const AnimationPtr& animation, bool completed);
    virtual void setUserInteractionEnabled(bool enabled);
    virtual void queueDidPause(AnimationQueue* queue);
    virtual void queueDidResume(AnimationQueue* queue);
    // Takes the queue as well as the animation, so this is a separate function from
    // AnimationDelegate::canSkipAnimation; overriding one leaves the other as it was.
    virtual bool canSkipAnimation(AnimationQueue* queue, const AnimationPtr& animation);
    virtual void animationWillSkip(AnimationQueue* queue);
    virtual void animationWasReplaced(const AnimationPtr& oldAnimation, const AnimationPtr& replacement);
    virtual void animationDidSkip(AnimationQueue* queue);

protected:
    // Protected and not virtual, so nobody can delete a listener through this type. The lifetime
    // of a listener is the business of its own class, not of the queue.
    ~AnimationQueueDelegate() = default;
};

// Stands between two delegate interfaces: it is the AnimationDelegate that animations can report
// to, and its own m_pDelegate is of the other type, AnimationQueueDelegate.
class AnimationQueue : public GXObject, public AnimationDelegate {
public:
    static GXObjectPtr<AnimationQueue> create();
    ~AnimationQueue() override;

    void queueAnimation(const AnimationPtr& animation, bool startNow);
    void queueInstant(AnimationFunction start, bool startNow);
    void queueLambda(AnimationFunction start, AnimationFunction stop, bool touchEnabled, bool startNow);
    // Nested: callers balance pause and resume.
    void pause();
    void resume();
    void skip();
    void cancel(bool stop);
    bool iterateAnimations(const std::function<bool(const AnimationPtr&)>& predicate);
    bool _startNext();

    void animationDidFinish(const AnimationPtr& animation, bool completed) override;
    bool canSkipAnimation(const AnimationPtr& animation) override;

    AnimationQueueDelegate* getDelegate() const { return m_pDelegate; }
    void setDelegate(AnimationQueueDelegate* delegate) { m_pDelegate = delegate; }
    // Refers to the member itself, so what the caller sees changes when the queue moves on. Copy
    // the pointer before calling anything that can advance the queue.
    const AnimationPtr& getCurrentAnimation() const { return m_current; }
    // Counts the waiting list alone. To learn whether the queue has nothing left, look at
    // getCurrentAnimation too.
    std::size_t pendingCount() const { return m_pending.size(); }
    int getPauseCount() const { return m_nPauseCount; }
    bool isRunning() const { return m_bRunning; }

private:
    // Private, so outside code gets a queue only from create, already held by a counted pointer;
    // one on the stack does not compile.
    AnimationQueue() = default;

    AnimationPtr m_current;
    std::list<AnimationPtr> m_pending;
    AnimationQueueDelegate* m_pDelegate = nullptr;
    // A count and not a switch because pauses nest: after two pauses and one resume, one pause is
    // still outstanding.
    std::int16_t m_nPauseCount = 0;
    // Starts true, so isRunning holds for a new queue with nothing in it and is no sign that an
    // animation is playing.
    bool m_bRunning = true;
};

class SequenceAnimation : public Animation, public AnimationQueueDelegate {
public:
    using SkipHandler = std::function<AnimationPtr(const GXObjectPtr<SequenceAnimation>&)>;

    static GXObjectPtr<SequenceAnimation> create();

    void addAnimation(const AnimationPtr& animation);
    void addInstant(AnimationFunction start);
    void addLambda(AnimationFunction start, AnimationFunction stop, bool touchEnabled);
    // Replaces any earlier handler. The handler is given the sequence as its argument and need not
    // capture a counted pointer to it, which would make the sequence keep itself alive through
    // this member.
    void setSkipHandler(SkipHandler handler) { m_skipHandler = std::move(handler); }
    const GXObjectPtr<AnimationQueue>& getQueue() const { return m_queue; }
    int getActiveCount() const { return m_nActive; }

    void start() override;
    void stop() override;
    bool canBeSkipped() override;
    bool clearsQueueWhenSkipped() override;
    bool _pause() override;
    void _resume() override;
    AnimationPtr _skip() override;

    // Only three of the queue events are overridden. The others, setUserInteractionEnabled among
    // them, keep the empty default, so a sequence does not pass them outward.
    void animationWillStart(const AnimationPtr& animation) override;
    void animationDidEnd(const AnimationPtr& animation, bool completed) override;
    void animationWasReplaced(const AnimationPtr& oldAnimation, const AnimationPtr& replacement) override;

protected:
    SequenceAnimation();
    ~SequenceAnimation() override;

private:
    GXObjectPtr<AnimationQueue> m_queue;
    int m_nActive = 0;
    bool m_bClearsQueueWhenSkipped = true;
    SkipHandler m_skipHandler;
};

// Has no queue in between: it is itself the type of delegate its children report to, which lets it
// follow several of them at once.
class SpawnAnimation : public Animation, public AnimationDelegate {
public:
    using StartCallback = std::function<void(const GXObjectPtr<SpawnAnimation>&)>;

    static GXObjectPtr<SpawnAnimation> create();
    static GXObjectPtr<SpawnAnimation> create(const std::list<AnimationPtr>& children);

    void addAnimation(const AnimationPtr& animation);
    void setStartCallback(StartCallback callback) { m_startCallback = std::move(callback); }
    std::size_t childCount() const { return m_children.size(); }

    void start() override;
    void stop() override;
    bool _pause() override;
    void _resume() override;

    void animationDidFinish(const AnimationPtr& animation, bool completed) override;
    bool canSkipAnimation(const AnimationPtr& animation) override;

protected:
    SpawnAnimation() = default;
    ~SpawnAnimation() override;

private:
    std::list<AnimationPtr> m_children;
    StartCallback m_startCallback;
};

class LambdaAnimation : public Animation {
public:
    // Completes as soon as the start function returns.
    static AnimationPtr createInstant(AnimationFunction start);
    // Runs until something calls finish; the stop function runs if it is stopped early.
    static AnimationPtr createLambda(AnimationFunction start, AnimationFunction stop, bool touchEnabled);

    void start() override;
    void stop() override;
    void terminate() override;
    bool touchEnabled() override { return m_bTouchEnabled; }

protected:
    LambdaAnimation() = default;

private:
    // Both functions receive the animation as their argument, so a start function can keep that
    // pointer and call finish on it later.
    AnimationFunction m_start;
    AnimationFunction m_stop;
    bool m_bTouchEnabled = false;
};

} // namespace gx
