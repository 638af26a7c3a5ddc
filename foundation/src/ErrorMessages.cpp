/*
 * Lets a program supply its own wording for error codes through one process-wide source.
 */
#include "VRN/ErrorMessages.h"

#include <mutex>

namespace VRN {

namespace {
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const ErrorMessages>& registered()
{
    static std::shared_ptr<const ErrorMessages> messages;
    return messages;
}
} // namespace

void ErrorMessages::registerMessages(std::shared_ptr<const ErrorMessages> messages)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    registered() = std::move(messages);
}

std::string localizedErrorMessage(const std::error_code& error)
{
    // The lock covers only the copy of the pointer. The copy keeps the source alive while
    // messageFor runs unlocked, even if another one is registered meanwhile.
    std::shared_ptr<const ErrorMessages> messages;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        messages = registered();
    }
    std::string text = messages ? messages->messageFor(error) : std::string();
    return text.empty() ? error.message() : text;
}

} // namespace VRN
