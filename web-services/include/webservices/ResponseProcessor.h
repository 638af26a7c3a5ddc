#pragma once
// Turns an answer body into calls of its owner's decoding hooks: JSON read
// with Boost.PropertyTree, XML with tinyxml2. No document tree is handed
// over.
//
// Contract:
// - process() decodes the body once and returns false when it cannot be
//   read (a JSON syntax error, malformed or unbalanced XML, either nested
//   deeper than 100 levels); hooks called before an XML failure are not
//   undone.
// - JSON: begin(key, parent) ... end(key, parent, value) per member in
//   document order; array elements have the empty key; objects and arrays
//   have the empty value. A standard exception thrown by a hook skips the
//   rest of that member only.
// - XML: begin(element, parent element), then one attribute hook per
//   attribute, the children, end(element, parent, first text child). A
//   document that declares encoding "iso-8859-1" reaches the hooks as UTF-8
//   (texts and attributes; names unchanged).
#include "webservices/WebService.h"

#include "VRN/Logging.h"

#include <memory>
#include <vector>

namespace VRN {

class ResponseProcessor {
public:
    static std::shared_ptr<ResponseProcessor> create(int format, ResponseProcessorOwner* owner,
                                                     const std::shared_ptr<std::vector<char>>& body);
    virtual ~ResponseProcessor() = default;
    virtual bool process() = 0;

protected:
    ResponseProcessor(ResponseProcessorOwner* owner, std::shared_ptr<std::vector<char>> body);
    // Logs and throws VRN::Exception with the message.
    [[noreturn]] void _throwsException(const char* format, const std::string& a);
    [[noreturn]] void _throwsException(const char* format, const std::string& a, const std::string& b);
    ChannelLogger& _logger();

    ResponseProcessorOwner* _owner;
    std::shared_ptr<std::vector<char>> _body;
};

} // namespace VRN
