#pragma once
// The local tab-separated store: one "<EVENT>.tsv" file per event type in
// one directory, one row per event, and "schema.sql" declaring one table per
// event type with the same columns, so the rows load into a database.
//
// Contract:
// - The constructor touches no file. open() creates the directory and its
//   parents, rewrites "schema.sql" and gives each missing table file its
//   header line (an existing file keeps its rows and gets no second header).
// - pack() appends one row, in one write followed by a flush; a table file is
//   opened at its first row and kept open until close().
// - Cells: "NULL" for a nullable value at its default; flags "1" (yes), "0"
//   (no) or "NULL"; enumerations by their text; lists sorted and joined by
//   ",". A row is always one line: in texts a backslash, tab, carriage
//   return and line feed are written as \\, \t, \r and \n, and a text
//   holding a double quote is quoted with its quotes doubled (as CSV and
//   sqlite3's .import read it).
// - Nothing is reported: a failure to create, open or write loses only the
//   rows concerned; a table file that could not be opened is tried again at
//   its next row.
#include "analytics/Tracker.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace Tracking {
namespace Pack {

class TSV : public Packer {
public:
    explicit TSV(std::string outputDirectory);
    ~TSV() override;

    void open() override;
    void close() override;
    void pack(const Event& event) override;

    void beginRow(const std::string& table);
    void endRow();
    void writeSchema();

    // One cell as the store writes it (exposed for the benchmark and tests).
    static std::string escapeText(const std::string& text);

private:
    template <class E>
    void _writeRow(const E& event);

    std::string _outputDirectory;
    std::string _table;
    std::ostringstream _row;
    bool _firstCell = true;
    std::map<std::string, std::unique_ptr<std::ofstream>> _files;
};

} // namespace Pack
} // namespace Tracking
