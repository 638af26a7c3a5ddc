#pragma once
// The relay that stands in for a caller's callback: it copies the values it
// is called with and runs the callback with them on the main thread, after
// an optional post-processing step that may adjust them. The callback
// itself never leaves the main thread: the client's threads share it
// through a counted handle only, and it is destroyed on the main thread
// whoever lets go of it last (its captures, such as engine objects, count
// their owners without atomics).
#include "gx/GXOperationPool.h"
#include "gx/GXThread.h"

#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace gx {
namespace extension {
namespace relay {

struct NoPost {
    template <typename... V>
    void operator()(V&...) const
    {}
};

// Callbacks let go of on another thread once no pool runs the main thread's
// work (the program or a test taking itself down): kept for the process's
// life, never destroyed, as their captures may be gone by its end.
inline void keepForever(const void* held)
{
    static std::mutex mutex;
    static auto* kept = new std::vector<const void*>();
    std::lock_guard<std::mutex> lock(mutex);
    kept->push_back(held);
}

// The work handed to the main thread owns the value, so that it is freed also
// when that work never runs (the pool goes first at exit). Without a pool
// there is no main thread to hand it to: it goes at once on the main thread,
// or where no main thread is known.
template <typename F>
std::shared_ptr<F> ownedOnMainThread(F value)
{
    return std::shared_ptr<F>(new F(std::move(value)), [](F* held) {
        if (auto pool = GXOperationPool::instance()) {
            std::shared_ptr<F> last(held);
            pool->executeInMainThread([last = std::move(last)] {});
        } else if (!isMainThreadKnown() || isMainThread()) {
            delete held;
        } else {
            keepForever(held);
        }
    });
}

template <typename F>
std::shared_ptr<const F> heldOnMainThread(F callback)
{
    return ownedOnMainThread(std::move(callback));
}

template <typename... Args, typename Post = NoPost>
std::function<void(Args...)> toMainThread(std::function<void(Args...)> callback, Post post = Post())
{
    auto held = heldOnMainThread(std::move(callback));
    return [held, post](Args... args) {
        auto pool = GXOperationPool::instance();
        if (!pool)
            return;
        pool->executeInMainThread([held, post, values = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
            std::apply(
                [&](auto&... v) {
                    post(v...);
                    if (*held)
                        (*held)(v...);
                },
                values);
        });
    };
}

// A handler relay, or an empty handler (removing the registration) for an empty one.
template <typename... Args>
std::function<void(Args...)> handler(std::function<void(Args...)> callback)
{
    if (!callback)
        return nullptr;
    return toMainThread(std::move(callback));
}

} // namespace relay
} // namespace extension
} // namespace gx
