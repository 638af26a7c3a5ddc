#pragma once
// The Cucumber wire protocol: one JSON request line in, one JSON response
// line out, decoded and encoded with RapidJSON.
//
// Contract:
// - Requests: ["begin_scenario"{,{"tags":[...]}}], ["step_matches",
//   {"name_to_match":T}], ["invoke",{"id":I,"args":[...]}] (an argument is a
//   string, null, or a table as an array of rows of strings),
//   ["end_scenario"...], ["snippet_text",{"step_keyword":K,"step_name":N,
//   "multiline_arg_class":C}].
// - Responses: ["success"], ["success",[matches]] with "id", "args"
//   ({"val","pos"}), "source" and "regexp", ["success","<snippet>"],
//   ["fail",{"message":M,"exception":E}], ["pending","<description>"].
// - A line that cannot be decoded (not JSON, nested deeper than JSON from
//   outside may be, unknown request, missing or mistyped field) is answered
//   ["fail"]. handle never throws.
#include "cucumbersteps/kit/CukeEngine.h"

#include <memory>
#include <string>
#include <vector>

namespace cucumber {
namespace internal {

struct WireResponse {
    enum class Kind { Success, Fail, Pending, StepMatches, Snippet, DecodeFailure };
    Kind kind = Kind::Success;
    std::string text; // failure message, pending description or snippet
    std::string exception;
    std::vector<StepMatch> matches;
};

// One decoded request, run against the engine.
class WireCommand {
public:
    virtual ~WireCommand() = default;
    virtual WireResponse run(CukeEngine& engine) const = 0;
};

class RapidJsonWireMessageCodec {
public:
    // Null when the line is no request this protocol knows.
    std::unique_ptr<WireCommand> decode(const std::string& line) const;
    std::string encode(const WireResponse& response) const;
};

class WireProtocolHandler {
public:
    WireProtocolHandler(const RapidJsonWireMessageCodec& codec, CukeEngine& engine) : _codec(codec), _engine(engine) {}
    std::string handle(const std::string& line) const;

private:
    const RapidJsonWireMessageCodec& _codec;
    CukeEngine& _engine;
};

} // namespace internal
} // namespace cucumber
