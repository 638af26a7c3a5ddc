/*
 * Holds the process-wide fetcher and account service behind one mutex; get returns null until
 * something is registered, so callers must test it.
 */
#include "gxmanagers/RemoteFetcher.h"

#include <mutex>

namespace gx {
namespace extension {

namespace {
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<RemoteFetcher>& fetcher()
{
    static std::shared_ptr<RemoteFetcher> instance;
    return instance;
}
std::shared_ptr<UserDetailsService>& userService()
{
    static std::shared_ptr<UserDetailsService> instance;
    return instance;
}
} // namespace

void RemoteFetcher::registerFetcher(std::shared_ptr<RemoteFetcher> value)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    // A replaced fetcher without other owners is destroyed here, under the lock, so its destructor
    // must not use this registry. Shared ownership keeps it alive for callers still holding it.
    fetcher() = std::move(value);
}

std::shared_ptr<RemoteFetcher> RemoteFetcher::get()
{
    std::lock_guard<std::mutex> lock(registryMutex());
    return fetcher();
}

void UserDetailsService::registerService(std::shared_ptr<UserDetailsService> value)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    userService() = std::move(value);
}

std::shared_ptr<UserDetailsService> UserDetailsService::get()
{
    std::lock_guard<std::mutex> lock(registryMutex());
    return userService();
}

} // namespace extension
} // namespace gx
