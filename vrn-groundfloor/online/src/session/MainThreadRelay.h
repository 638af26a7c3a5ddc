#pragma once
// The relay that stands in for a caller's callback: it copies the values it
// is called with and runs the callback with them on the main thread, after
// an optional post-processing step that may adjust them.
#include "gx/GXOperationPool.h"

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace gx {
namespace extension {
namespace relay {

struct NoPost {
    template <typename... V>
    void operator()(V&...) const
    {}
};

template <typename... Args, typename Post = NoPost>
std::function<void(Args...)> toMainThread(std::function<void(Args...)> callback, Post post = Post())
{
    return [callback = std::move(callback), post](Args... args) {
        auto pool = GXOperationPool::instance();
        if (!pool)
            return;
        pool->executeInMainThread([callback, post, values = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
            std::apply(
                [&](auto&... v) {
                    post(v...);
                    if (callback)
                        callback(v...);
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
