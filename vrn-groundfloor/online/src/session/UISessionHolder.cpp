/*
 * Keeps one signed-in session for a screen, signing in on demand and, if asked, again after the
 * application returns from the background. Session reads go through Impl::getSession, which drops
 * a session that is no longer authenticated, so callers get a signed-in one or null. Sign-in
 * answers hold Impl weakly and are ignored once the holder is gone.
 */
#include "onlineui/session/UISessionHolder.h"

#include "onlineui/session/UISession.h"

#include "webservices/Authentication.h"

#include "gx/GXOperationPool.h"

#include "VRN/NotificationCenter.h"

namespace gx {
namespace extension {

std::shared_ptr<UISession> UISessionHolder::Impl::getSession()
{
    if (_session && !_session->isAuthenticated())
        _session.reset();
    return _session;
}

void UISessionHolder::Impl::setSession(std::shared_ptr<UISession> session)
{
    _session = std::move(session);
    // Called for its side effect: a session that is not authenticated is dropped at once.
    getSession();
}

UISessionHolder::UISessionHolder() : _impl(std::make_shared<Impl>()) {}

UISessionHolder::~UISessionHolder()
{
    VRN::NotificationCenter::getInstance().removeObserver(this);
    // A screen that replaces its own kind goes in the scene switch that enters the new one: the session
    // outlives this holder by one turn of the main thread, so that the new screen finds it signed in
    // instead of signing in again, and the server's pushes meanwhile still reach the connection.
    auto session = _impl->getSession();
    if (!session)
        return;
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThreadLater([session] {});
}

void UISessionHolder::withSession(bool silent, const std::string& reason, SessionCallback onSession,
                                  std::function<void()> onError)
{
    // With a session at hand, onSession runs before withSession returns; otherwise it runs when
    // the sign-in is answered.
    if (auto session = _impl->getSession()) {
        if (onSession)
            onSession(*session);
        return;
    }
    std::weak_ptr<Impl> weakImpl = _impl;
    authentication::AuthenticationManager::authenticate(
        silent, reason, [weakImpl, onSession, onError](std::shared_ptr<authentication::OnlineSession> online) {
            auto impl = weakImpl.lock();
            if (!impl)
                return;
            impl->setSession(std::dynamic_pointer_cast<UISession>(online));
            // Null after a failed sign-in, a session of another type or one not authenticated:
            // each ends in onError.
            if (auto session = impl->getSession()) {
                if (onSession)
                    onSession(*session);
            } else if (onError) {
                onError();
            }
        });
}

void UISessionHolder::enableAutoReconnection(bool enable)
{
    // Keeps a repeated enable from adding the observers twice.
    if (enable == _autoReconnection)
        return;
    _autoReconnection = enable;
    auto& center = VRN::NotificationCenter::getInstance();
    if (!enable) {
        center.removeObserver(this);
        return;
    }
    center.addObserver(this, "ApplicationDidEnterBackground", &UISessionHolder::_onDidEnterBackground);
    center.addObserver(this, "ApplicationWillEnterForeground", &UISessionHolder::_onWillEnterForeground);
}

void UISessionHolder::releaseSession(const SessionCallback& lastUse)
{
    auto session = _impl->getSession();
    if (!session)
        return;
    if (lastUse)
        lastUse(*session);
    _impl->setSession(nullptr);
}

void UISessionHolder::_onDidEnterBackground(const VRN::Notification&)
{
    auto session = _impl->getSession();
    if (!session)
        return;
    // Set only when a session was given up here, so returning to the foreground signs in again
    // only then.
    _reconnectOnForeground = true;
    session->disconnect(async::StatusCompletion([](const std::error_code&) {}));
    _impl->setSession(nullptr);
}

void UISessionHolder::_onWillEnterForeground(const VRN::Notification&)
{
    if (!_reconnectOnForeground)
        return;
    _reconnectOnForeground = false;
    withSession(false, "UISessionHolder::enableAutoReconnection", nullptr, nullptr);
}

} // namespace extension
} // namespace gx
