#pragma once
// How an online screen or panel obtains the UI session: a plain member of
// the screen that hands out the held session, or signs in first through
// the authentication manager when it holds none.
//
// Contract:
// - A session is kept only while it is authenticated; a lost one is
//   dropped the next time the holder looks at it.
// - withSession runs onSession at once, inside the call, when a session is
//   held; otherwise it asks the authentication manager (silent flag and
//   reason passed on) and later runs onSession with the session it got, or
//   onError when there is none. Either callback may be empty. A holder
//   destroyed before the answer runs neither.
// - With auto-reconnection on, going to the background disconnects and
//   drops a held session; the next return to the foreground starts one
//   authentication (reason "UISessionHolder::enableAutoReconnection"),
//   later returns none.
// - releaseSession gives the held session a last use, then forgets it.
// - A holder destroyed with a session keeps it alive until the main
//   thread's next turn (the operation pool's next run of main-thread work):
//   a screen entering in the same scene switch that destroys the holder's
//   screen is handed the same session, without signing in again.
// - The holder observes notifications under its own address: it stays at
//   one address while it lives. Main thread only; no lock.
#include <functional>
#include <memory>
#include <string>

namespace VRN {
class Notification;
}

namespace gx {
namespace extension {

class UISession;

class UISessionHolder {
public:
    using SessionCallback = std::function<void(UISession&)>;

    class Impl {
    public:
        std::shared_ptr<UISession> getSession();
        void setSession(std::shared_ptr<UISession> session);

    private:
        std::shared_ptr<UISession> _session;
    };

    UISessionHolder();
    ~UISessionHolder();
    UISessionHolder(const UISessionHolder&) = delete;
    UISessionHolder& operator=(const UISessionHolder&) = delete;

    void withSession(bool silent, const std::string& reason, SessionCallback onSession, std::function<void()> onError);
    void enableAutoReconnection(bool enable);
    void releaseSession(const SessionCallback& lastUse);

    bool isAutoReconnectionEnabled() const { return _autoReconnection; }
    bool hasSession() const { return _impl->getSession() != nullptr; }

private:
    void _onDidEnterBackground(const VRN::Notification& notification);
    void _onWillEnterForeground(const VRN::Notification& notification);

    std::shared_ptr<Impl> _impl;
    bool _autoReconnection = false;
    bool _reconnectOnForeground = false;
};

} // namespace extension
} // namespace gx
