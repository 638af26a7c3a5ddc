#pragma once
// What a box tells the player of a failure: the application's own words for
// it when it has them, else the error category's message. The libraries that
// show such boxes sit below the application, which registers its words at
// start-up.
//
// Contract:
// - localizedErrorMessage is the registered words' text when they give one
//   (not empty), else error.message(); without registered words, always
//   error.message().
// - registerMessages replaces the words registered before; null removes them.
// - The registry is safe from any thread; the words are called outside its
//   lock, on the caller's thread (the application's read its string pool:
//   call from the main thread).
#include <memory>
#include <string>
#include <system_error>

namespace VRN {

class ErrorMessages {
public:
    virtual ~ErrorMessages() = default;
    // The application's text for the error; empty when it has none.
    virtual std::string messageFor(const std::error_code& error) const = 0;

    static void registerMessages(std::shared_ptr<const ErrorMessages> messages);
};

// The application's localized message for an online error code, else the category's own message.
std::string localizedErrorMessage(const std::error_code& error);

} // namespace VRN
