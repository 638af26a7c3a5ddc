/*
 * Keeps a local copy of the tracked events as tab-separated files, one per event type, beside a
 * schema.sql that defines the matching tables. open() makes the directory, the schema and the
 * header lines; pack() then visits the event, builds its row in _row, and endRow appends it to the
 * table's file. Header, SQL definition and row come from the same walk over the fields, which
 * keeps their columns in the same order. Errors are swallowed, so a failed write costs a row and
 * does not stop the caller.
 */
#include "analytics/TSVPack.h"

#include <filesystem>
#include <locale>

namespace Tracking {
namespace Pack {

namespace {

namespace fs = std::filesystem;

template <class F>
const char* sqlType()
{
    // Has to agree with what cell() writes: flags are INTEGER because they are stored as 1 or 0,
    // while enumerations and lists fall to TEXT because their words are written.
    switch (F::field_kind) {
    case mpxx::kind::sint16:
    case mpxx::kind::sint32:
    case mpxx::kind::sint64:
    case mpxx::kind::flag:
        return "INTEGER";
    case mpxx::kind::flt:
        return "REAL";
    default:
        return "TEXT";
    }
}

// The field's kind picks the branch at compile time. A value equal to its default becomes NULL,
// except in enumerations and lists, which are written as text in any case, and in other non-flag
// fields marked always_reported: a count of 0 whose default is 0 gives 0 there and NULL elsewhere.
template <class F>
std::string cell(const F& field)
{
    constexpr mpxx::kind kind = F::field_kind;
    if constexpr (kind == mpxx::kind::enumeration) {
        return TSV::escapeText(F::vocabulary::text(field.value));
    } else if constexpr (kind == mpxx::kind::list) {
        return TSV::escapeText(joinSorted(field.value));
    } else if constexpr (kind == mpxx::kind::flag) {
        if (field.value == field.default_value)
            return "NULL";
        return field.value == FlagYes ? "1" : "0";
    } else {
        if (!F::always_reported && field.value == field.default_value)
            return "NULL";
        if constexpr (kind == mpxx::kind::string) {
            return TSV::escapeText(field.value);
        } else if constexpr (kind == mpxx::kind::flt) {
            std::ostringstream text;
            // The classic locale keeps 12.5 as 12.5 whatever the global locale uses as its decimal
            // sign.
            text.imbue(std::locale::classic());
            text << field.value;
            return text.str();
        } else {
            return std::to_string(field.value);
        }
    }
}

// The names, or the SQL definitions, of an event's columns.
template <class E>
std::string columns(bool withTypes, const char* separator)
{
    std::string out;
    E().walk([&](int number, const auto& field) {
        using F = std::decay_t<decltype(field)>;
        if (number > 0)
            out += separator;
        out += F::name;
        if (withTypes) {
            out += " ";
            out += sqlType<F>();
        }
    });
    return out;
}

// Every table in schema order, each with its event type.
template <class Visitor>
void forEachTable(Visitor&& visitor)
{
    visitor(FindMeEvent());
    visitor(AppBootEvent());
    visitor(HeartbeatEvent());
    visitor(TutorialStepEvent());
    visitor(CreatePellucorAccountEvent());
    visitor(MatchStartEvent());
    visitor(MatchStopEvent());
}

} // namespace

TSV::TSV(std::string outputDirectory) : _outputDirectory(std::move(outputDirectory))
{
    _row.imbue(std::locale::classic());
}

TSV::~TSV() { close(); }

void TSV::open()
{
    try {
        fs::create_directories(fs::path(_outputDirectory));
        writeSchema();
    } catch (const std::exception&) {
        // The store is a best-effort local copy: nothing to tell anyone.
    }
}

void TSV::close() { _files.clear(); }

void TSV::writeSchema()
{
    const fs::path directory(_outputDirectory);
    std::ofstream schema(directory / "schema.sql", std::ios::out | std::ios::trunc);
    forEachTable([&](const auto& event) {
        using E = std::decay_t<decltype(event)>;
        const fs::path table = directory / (std::string(E::name) + ".tsv");
        // The header line goes only into a new file; an existing one may hold rows already and is
        // left alone.
        if (!fs::exists(table)) {
            std::ofstream file(table, std::ios::app);
            file << columns<E>(false, "\t") << "\n";
            file.flush();
        }
        schema << "CREATE TABLE " << E::name << "(\n" << columns<E>(true, ",") << ");\n\n";
        schema.flush();
    });
}

void TSV::pack(const Event& event)
{
    std::visit([this](const auto& e) { _writeRow(e); }, event);
}

template <class E>
void TSV::_writeRow(const E& event)
{
    beginRow(E::name);
    event.walk([this](int, const auto& field) {
        if (!_firstCell)
            _row << '\t';
        _firstCell = false;
        _row << cell(field);
    });
    endRow();
}

void TSV::beginRow(const std::string& table)
{
    _table = table;
    // str() replaces the text only; clear() resets the error flags, so a failed earlier row does
    // not block this one.
    _row.str(std::string());
    _row.clear();
    _firstCell = true;
}

void TSV::endRow()
{
    try {
        _row << '\n';
        auto& file = _files[_table];
        // Null on the table's first row and after close(), so a later pack() opens the file again.
        if (!file || !*file) {
            const fs::path path = fs::path(_outputDirectory) / (_table + ".tsv");
            file = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::app);
        }
        const std::string text = _row.str();
        file->write(text.data(), static_cast<std::streamsize>(text.size()));
        file->flush();
        if (!*file)
            _files.erase(_table); // reopened at the next row
    } catch (const std::exception&) {
        // The row is lost; the next one tries again.
    }
}

// A tab inside the text would split the cell and a line break the row, so both become
// two-character escapes. Quotes are doubled and the whole cell is then wrapped in quotes: a"b
// becomes "a""b".
std::string TSV::escapeText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    bool quoted = false;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\"\"";
            quoted = true;
            break;
        default:
            out += c;
        }
    }
    return quoted ? "\"" + out + "\"" : out;
}

} // namespace Pack
} // namespace Tracking
