#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of a spreadsheet exported as JSON: Workbook / Worksheet / Table / Row, each row's
// "Cell" array, each cell's Data / "#text". Anything else is skipped with one log line per file.
class SpreadsheetReader {
  public:
    using Cell = std::optional<std::string>;  // none: the cell has no text
    using Row = std::vector<Cell>;

    using Rows = std::shared_ptr<const std::vector<Row>>;

    // No rows for absent text, text that is not JSON, or a document without the row path.
    // A launch reads the same package file more than once (the first fill, then the fill for the
    // language): the rows of a text already read are kept and handed out again.
    static Rows rows(std::string_view text, std::string_view what);
    // Every cell after the first has text (the first is read even without).
    static bool isComplete(const Row& row);
    // The leading integer after spaces, with an optional sign; 0 without digits.
    static long long integerOf(const Cell& cell);
    static std::string textOf(const Cell& cell) { return cell.value_or(std::string()); }
};
