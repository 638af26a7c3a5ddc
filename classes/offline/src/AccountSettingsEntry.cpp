/*
 * Keeps one opener for the account settings and sends open() to it; with none registered the
 * caller hears false. Signing out needs no opener.
 */
#include "kvoffline/AccountSettingsEntry.h"

#include "kvoffline/OfflineSupport.h"

#include "webservices/Authentication.h"

#include "gx/GXOperationPool.h"

#include <utility>

namespace kvapp {

namespace {

AccountSettingsEntry::Opener& registered()
{
    // Built on first use, so registering from another file's static initialiser finds it ready.
    static AccountSettingsEntry::Opener opener;
    return opener;
}

} // namespace

void AccountSettingsEntry::registerOpener(Opener opener) { registered() = std::move(opener); }

bool AccountSettingsEntry::hasOpener() { return static_cast<bool>(registered()); }

AccountSettingsEntry::Cancel AccountSettingsEntry::open(Done done)
{
    if (registered())
        return registered()(std::move(done));
    logInfo(textOf() << "AccountSettingsEntry - no account settings in this build");
    // The caller is still setting up: it hears back on a later turn.
    if (auto pool = gx::GXOperationPool::instance())
        pool->executeInMainThreadLater([done] {
            if (done)
                done(false);
        });
    else if (done)
        done(false);
    return {};
}

void AccountSettingsEntry::signOutAccount(std::function<void()> then)
{
    // The error code is not looked at: a failed unlink still signs out and calls then.
    authentication::DeviceHelper::unlinkDevice(true, [then](const std::error_code&) {
        authentication::AuthenticationManager::signOut();
        if (then)
            then();
    });
}

} // namespace kvapp
