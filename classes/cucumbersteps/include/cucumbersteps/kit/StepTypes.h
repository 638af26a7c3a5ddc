#pragma once
// The values a step definition deals in: the data table of a step, the
// arguments of one invocation, its result and a match of a step text.
//
// Contract:
// - A table's first row names the columns; every further row is one map from
//   column name to cell. A table of fewer than two rows, or without columns,
//   stays empty. addRow refuses (std::range_error) a row whose size differs
//   from the number of columns.
// - Match positions count characters (UTF-8 code points) from the start of
//   the step text, as the runner counts them.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cucumber {
namespace internal {

class Table {
public:
    using Row = std::map<std::string, std::string>;

    // Builds the table from the runner's rows (first row: column names).
    static Table fromRows(const std::vector<std::vector<std::string>>& rows);
    void addColumn(const std::string& name) { _columns.push_back(name); }
    void addRow(const std::vector<std::string>& cells);
    const std::vector<Row>& hashes() const { return _rows; }
    const std::vector<std::string>& columns() const { return _columns; }
    bool empty() const { return _rows.empty(); }

private:
    std::vector<std::string> _columns;
    std::vector<Row> _rows;
};

// One invocation's captured groups in order, and its data table when the step has one.
struct InvokeArgs {
    std::vector<std::string> args;
    Table table;
};

enum class InvokeResultType { Success = 0, Failure = 1, Pending = 2 };

class InvokeResult {
public:
    static InvokeResult success() { return InvokeResult(InvokeResultType::Success, ""); }
    static InvokeResult failure(const std::string& text) { return InvokeResult(InvokeResultType::Failure, text); }
    static InvokeResult pending(const std::string& text) { return InvokeResult(InvokeResultType::Pending, text); }
    InvokeResultType type() const { return _type; }
    const std::string& description() const { return _description; }
    bool isSuccess() const { return _type == InvokeResultType::Success; }

private:
    InvokeResult(InvokeResultType type, std::string text) : _type(type), _description(std::move(text)) {}
    InvokeResultType _type;
    std::string _description;
};

// A captured group: its text, and its character offset (none when the group took no part).
struct MatchArg {
    std::optional<std::string> value;
    std::optional<std::size_t> position;
};

struct StepMatch {
    std::string id;
    std::vector<MatchArg> args;
    std::string source;
    std::string regexp;
};

// Characters (UTF-8 code points) in the first `bytes` bytes of text.
std::size_t characterOffset(const std::string& text, std::size_t bytes);

} // namespace internal
} // namespace cucumber
