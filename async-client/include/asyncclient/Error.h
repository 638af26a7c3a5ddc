#pragma once
// The online client's error category "async_category2": every failure the
// client reports to the application is a std::error_code of this category.
// Contract: message() depends on the code only (0 gives "", unknown codes
// "Unknow Error code"); the translations map server reasons to codes and
// never fail (unknown reasons map to the table's fallback).
#include <string>
#include <system_error>

namespace async {

class async_category_impl : public std::error_category {
public:
    const char* name() const noexcept override;
    std::string message(int code) const override;
};

// The one category object of the process.
const std::error_category& async_category();

// The text is the server's explanation when one came; it does not change
// the code or its message.
std::error_code make_error_code(int code, const std::string& text = std::string());

// Code of a server ErrorCode (ErrorRequest.code, clock answers' error).
int errorCodeFromServer(int serverCode);
// Code of a refused connection (AsyncConnectionErrorRequest reason).
int errorCodeFromConnectionError(int reason);
// Code of a connection that failed below the protocol: the TLS layer
// (certificates, handshake) 60, a time-out 58, a stream closed or reset 59,
// anything else (refused, unreachable) 57; a code of this category is kept.
int errorCodeFromTransport(const std::error_code& error);
// Code of a refused join (LobbyJoinDeniedRequest cause); hasCause false: 34.
int errorCodeFromJoinError(bool hasCause, int cause);
// Code of a watch answer status (GameObservedRequest); OK (1) gives 0.
int errorCodeFromObserveStatus(int status);

} // namespace async
