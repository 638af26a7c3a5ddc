/*
 * Turns one JSON request line into a command, runs it on the engine and writes the answer as a
 * JSON line. decode checks the request and copies its fields into a LambdaCommand; handle runs
 * that and encodes the WireResponse. A request that cannot be decoded and a step that fails both
 * answer "fail", but only the latter carries a message.
 */
#include "cucumbersteps/kit/WireProtocol.h"

#include "VRN/BoundedJson.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>
#include <map>

namespace cucumber {
namespace internal {

namespace {

using Value = rapidjson::Value;

// A request's fields are wrong: the line is answered ["fail"].
struct DecodeError {};

const Value* member(const Value* params, const char* name)
{
    // Gives null for absent or non-object parameters too, so each caller decides whether a field
    // is required.
    if (!params || !params->IsObject())
        return nullptr;
    const auto it = params->FindMember(name);
    return it == params->MemberEnd() ? nullptr : &it->value;
}

std::string stringMember(const Value* params, const char* name)
{
    const Value* v = member(params, name);
    if (!v || !v->IsString())
        throw DecodeError();
    // Built with the length, so a NUL character inside the JSON string does not cut it short.
    return std::string(v->GetString(), v->GetStringLength());
}

std::vector<std::string> tags(const Value* params)
{
    std::vector<std::string> result;
    // Tags are optional: a missing list gives none, and entries that are not strings are skipped,
    // not refused.
    if (const Value* list = member(params, "tags"); list && list->IsArray())
        for (const Value& tag : list->GetArray())
            if (tag.IsString())
                result.emplace_back(tag.GetString(), tag.GetStringLength());
    return result;
}

std::vector<std::vector<std::string>> tableRows(const Value& table)
{
    std::vector<std::vector<std::string>> rows;
    for (const Value& row : table.GetArray()) {
        // Checks the JSON types alone; whether the rows are equally long is tested later, in
        // Table::fromRows.
        if (!row.IsArray())
            throw DecodeError();
        std::vector<std::string> cells;
        for (const Value& cell : row.GetArray()) {
            if (!cell.IsString())
                throw DecodeError();
            cells.emplace_back(cell.GetString(), cell.GetStringLength());
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

// A command that runs one engine call; made when decoding succeeded.
class LambdaCommand : public WireCommand {
public:
    // The function must own what it uses, because the JSON document is gone once decode has
    // returned.
    explicit LambdaCommand(std::function<WireResponse(CukeEngine&)> run) : _run(std::move(run)) {}
    WireResponse run(CukeEngine& engine) const override { return _run(engine); }

private:
    std::function<WireResponse(CukeEngine&)> _run;
};

WireResponse fromResult(const InvokeResult& result)
{
    WireResponse response;
    if (result.type() == InvokeResultType::Failure)
        response.kind = WireResponse::Kind::Fail;
    else if (result.type() == InvokeResultType::Pending)
        response.kind = WireResponse::Kind::Pending;
    // The description goes along for a success too, but writeBody leaves it out there.
    response.text = result.description();
    return response;
}

std::unique_ptr<WireCommand> invokeCommand(const Value* params)
{
    const std::string id = stringMember(params, "id");
    const Value* list = member(params, "args");
    if (!list || !list->IsArray())
        throw DecodeError();
    std::vector<std::string> args;
    std::vector<std::vector<std::string>> table;
    // Strings and nulls become arguments in order, and an array becomes the table. ["3", null,
    // [["a"], ["1"]]] gives the arguments "3" and "" and a table of two rows. Should several
    // arrays come, the last one counts.
    for (const Value& arg : list->GetArray()) {
        if (arg.IsString())
            args.emplace_back(arg.GetString(), arg.GetStringLength());
        else if (arg.IsNull())
            args.emplace_back();
        else if (arg.IsArray())
            table = tableRows(arg);
        else
            throw DecodeError();
    }
    return std::make_unique<LambdaCommand>(
        [id, args, table](CukeEngine& engine) { return fromResult(engine.invokeStep(id, args, table)); });
}

std::unique_ptr<WireCommand> stepMatchesCommand(const Value* params)
{
    const std::string name = stringMember(params, "name_to_match");
    return std::make_unique<LambdaCommand>([name](CukeEngine& engine) {
        WireResponse response;
        response.kind = WireResponse::Kind::StepMatches;
        // An exception from here, as for a text over the length limit, reaches handle and becomes
        // a failure with its message.
        response.matches = engine.stepMatches(name);
        return response;
    });
}

std::unique_ptr<WireCommand> snippetCommand(const Value* params)
{
    const std::string keyword = stringMember(params, "step_keyword");
    const std::string name = stringMember(params, "step_name");
    // Optional: when it is missing or not a string, the snippet has no line about a multiline
    // argument.
    const Value* argClass = member(params, "multiline_arg_class");
    const std::string cls = argClass && argClass->IsString() ? argClass->GetString() : "";
    return std::make_unique<LambdaCommand>([keyword, name, cls](CukeEngine& engine) {
        WireResponse response;
        response.kind = WireResponse::Kind::Snippet;
        response.text = engine.snippetText(keyword, name, cls);
        return response;
    });
}

std::unique_ptr<WireCommand> scenarioCommand(const Value* params, bool begin)
{
    std::vector<std::string> list = tags(params);
    return std::make_unique<LambdaCommand>([list, begin](CukeEngine& engine) {
        if (begin)
            engine.beginScenario(list);
        else
            engine.endScenario(list);
        return WireResponse();
    });
}

std::unique_ptr<WireCommand> makeCommand(const std::string& name, const Value* params)
{
    if (name == "step_matches")
        return stepMatchesCommand(params);
    if (name == "invoke")
        return invokeCommand(params);
    if (name == "begin_scenario" || name == "end_scenario")
        return scenarioCommand(params, name == "begin_scenario");
    if (name == "snippet_text")
        return snippetCommand(params);
    // An unknown command is answered like a malformed line, with a bare "fail".
    return nullptr;
}

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(Writer& w, const std::string& text)
{
    w.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void writeMatch(Writer& w, const StepMatch& match)
{
    w.StartObject();
    w.Key("id");
    writeString(w, match.id);
    w.Key("args");
    w.StartArray();
    for (const MatchArg& arg : match.args) {
        w.StartObject();
        w.Key("val");
        // Both branches are cast to void where needed, since a conditional expression needs one
        // common type. A group that did not match is written as null, which the client can tell
        // from an empty string.
        arg.value ? writeString(w, *arg.value) : static_cast<void>(w.Null());
        w.Key("pos");
        arg.position ? static_cast<void>(w.Uint64(*arg.position)) : static_cast<void>(w.Null());
        w.EndObject();
    }
    w.EndArray();
    w.Key("source");
    writeString(w, match.source);
    w.Key("regexp");
    writeString(w, match.regexp);
    w.EndObject();
}

void writeBody(Writer& w, const WireResponse& response)
{
    using Kind = WireResponse::Kind;
    switch (response.kind) {
    case Kind::Success:
    // Nothing follows the name here, so the whole answer is ["success"] or ["fail"].
    case Kind::DecodeFailure:
        break;
    case Kind::StepMatches:
        w.StartArray();
        for (const StepMatch& match : response.matches)
            writeMatch(w, match);
        w.EndArray();
        break;
    case Kind::Snippet:
    case Kind::Pending:
        writeString(w, response.text);
        break;
    case Kind::Fail:
        // A failure with the text "x" and no exception name is sent as ["fail",{"message":"x"}].
        w.StartObject();
        w.Key("message");
        writeString(w, response.text);
        if (!response.exception.empty()) {
            w.Key("exception");
            writeString(w, response.exception);
        }
        w.EndObject();
        break;
    }
}

const char* responseName(WireResponse::Kind kind)
{
    using Kind = WireResponse::Kind;
    if (kind == Kind::Fail || kind == Kind::DecodeFailure)
        return "fail";
    // Step matches and snippets count as successes, and their content follows as the second
    // element.
    return kind == Kind::Pending ? "pending" : "success";
}

} // namespace

std::unique_ptr<WireCommand> RapidJsonWireMessageCodec::decode(const std::string& line) const
{
    rapidjson::Document doc;
    // The order matters: doc[0] may be read once the document is known to be a non-empty array.
    // One optional parameter value may follow the name, so three elements are refused.
    if (!VRN::parseJsonDocument(doc, line.data(), line.size()) || !doc.IsArray() || doc.Empty() || !doc[0].IsString() ||
        doc.Size() > 2)
        return nullptr;
    // Points into doc, so it is valid until decode returns; the commands copy from it.
    const Value* params = doc.Size() == 2 ? &doc[1] : nullptr;
    try {
        return makeCommand(doc[0].GetString(), params);
    } catch (const DecodeError&) {
        return nullptr;
    }
}

std::string RapidJsonWireMessageCodec::encode(const WireResponse& response) const
{
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartArray();
    w.String(responseName(response.kind));
    writeBody(w, response);
    w.EndArray();
    // Taken with its size from the buffer; no line end is added here.
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string WireProtocolHandler::handle(const std::string& line) const
{
    WireResponse response;
    // Set in advance, so a null command from decode needs no branch of its own.
    response.kind = WireResponse::Kind::DecodeFailure;
    try {
        if (std::unique_ptr<WireCommand> command = _codec.decode(line))
            response = command->run(_engine);
    } catch (const std::exception& e) {
        // Whatever a command throws still yields an answer line, so the client is not left waiting
        // for one.
        response = WireResponse{WireResponse::Kind::Fail, e.what(), "", {}};
    } catch (...) {
        response = WireResponse{WireResponse::Kind::Fail, "Unknown exception", "", {}};
    }
    return _codec.encode(response);
}

} // namespace internal
} // namespace cucumber
