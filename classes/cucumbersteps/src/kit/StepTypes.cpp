/*
 * Builds step tables from raw rows, the first being the header, and converts byte offsets to
 * character offsets.
 */
#include "cucumbersteps/kit/StepTypes.h"

#include <stdexcept>

namespace cucumber {
namespace internal {

Table Table::fromRows(const std::vector<std::vector<std::string>>& rows)
{
    Table table;
    // A header without data rows gives a table without columns too.
    if (rows.size() < 2 || rows.front().empty())
        return table;
    for (const std::string& name : rows.front())
        table.addColumn(name);
    for (std::size_t i = 1; i < rows.size(); ++i)
        table.addRow(rows[i]);
    return table;
}

void Table::addRow(const std::vector<std::string>& cells)
{
    // Checked before the loop, which indexes the columns by cell position.
    if (cells.size() != _columns.size())
        throw std::range_error("Header and row sizes differ");
    Row row;
    for (std::size_t i = 0; i < cells.size(); ++i)
        row[_columns[i]] = cells[i];
    _rows.push_back(std::move(row));
}

// "é1" takes three bytes, so byte offset 2 gives character 1. An offset past the end counts the
// whole text.
std::size_t characterOffset(const std::string& text, std::size_t bytes)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < bytes && i < text.size(); ++i)
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++characters;
    return characters;
}

} // namespace internal
} // namespace cucumber
