#pragma once
// Scenes: the roots the director runs, pushes and replaces.

#include "gx/GXNode.h"

#include <functional>
#include <string>

namespace gx {

class GXScene : public GXNode {
public:
    explicit GXScene(const std::string& name = std::string());
    static GXScene* create();
    bool init() override;

    const std::string& getName() const { return m_name; }
    virtual void onExitWillStart() {}
    virtual void reload() {}
    virtual int supportedScreenOrientationFlags() { return 1; }
    virtual double preferredAnimationInterval() { return 1.0 / 60.0; }
    virtual const std::string& getContext() const;
    // Asks for a modal wait first; without one, replaces the running scene through _showTransition.
    void show();
    virtual bool _showModalWait() { return false; }
    // The scene handed to the director: a 0.25 s cross fade into this scene once the
    // transitions provide one (setShowTransition), this scene itself until then.
    virtual GXScene* _showTransition();
    virtual void _show();
    static void setShowTransition(std::function<GXScene*(float duration, GXScene* scene)> factory);

    void onSizeChanged(const GXSize& oldSize) override;
    void onEnter() override;
    void onExit() override;

    static void enableAdaptativeFPS(bool enabled);
    static bool isAdaptativeFPSEnabled();
    bool lockFullSpeedFPS();
    bool unlockFullSpeedFPS();
    int fullSpeedLockCount() const { return m_nFullSpeedCounter; }
    static bool lockFullSpeedFPSOnCurrentScene();
    static bool unlockFullSpeedFPSOnCurrentScene();
    // The same, logging the caller's reason (its source file) and line.
    static bool lockFullSpeedFPSOnCurrentScene(const std::string& reason, int line);
    static bool unlockFullSpeedFPSOnCurrentScene(const std::string& reason, int line);

    // Receives "sceneResizedNotification" posts (the application routes them).
    static void setResizeNotifier(std::function<void(const std::string& name)> notifier);
    static const char* const sceneResizedNotification;
    static const std::string kDefaultContext;

private:
    int m_nFullSpeedCounter = 0;
    std::string m_name;
};

// Holds one full-speed lock on a scene without keeping the scene alive.
class FullSpeedFPSLock {
public:
    // Locks the director's running scene (nothing when none runs).
    FullSpeedFPSLock();
    // Locks this scene (nothing when null), running or not.
    explicit FullSpeedFPSLock(GXScene* scene);
    FullSpeedFPSLock(const FullSpeedFPSLock& other);
    FullSpeedFPSLock& operator=(const FullSpeedFPSLock&) = delete;
    ~FullSpeedFPSLock();

private:
    void lock();
    GXNode::WeakSentinel m_scene;
};

} // namespace gx
