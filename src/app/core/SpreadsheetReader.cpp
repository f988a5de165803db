#include "app/core/SpreadsheetReader.h"

#include <cctype>
#include <deque>
#include <mutex>

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/SharedSlot.h"

namespace {

// The rows of the last texts read, with the count of rows skipped in each.
struct ReadTexts {
    struct Entry {
        std::string text;
        SpreadsheetReader::Rows rows;
        int skipped = 0;
    };
    static constexpr std::size_t kKept = 4;  // the package's three files, and one more
    std::mutex mutex;
    std::deque<Entry> entries;

    std::optional<Entry> find(std::string_view text) {
        std::lock_guard lock(mutex);
        for (const auto& e : entries)
            if (e.text == text) return e;
        return std::nullopt;
    }
    void add(std::string_view text, SpreadsheetReader::Rows rows, int skipped) {
        std::lock_guard lock(mutex);
        entries.push_back(Entry{std::string(text), std::move(rows), skipped});
        if (entries.size() > kKept) entries.pop_front();
    }
};

base::SharedSlot<ReadTexts> gReadTexts;

std::vector<SpreadsheetReader::Row> parseRows(std::string_view text, std::string_view what,
                                              int& skipped) {
    using Row = SpreadsheetReader::Row;
    std::vector<Row> out;
    auto parsed = base::parseJson(text);
    if (!parsed) {
        LOG_WARNING("{}: not JSON, nothing read ({})", what, parsed.error().description());
        return out;
    }
    const base::Value* rowsValue = &parsed.value();
    for (const char* key : {"Workbook", "Worksheet", "Table", "Row"}) {
        rowsValue = rowsValue->find(key);
        if (!rowsValue) {
            LOG_WARNING("{}: no \"{}\" in the document, nothing read", what, key);
            return out;
        }
    }
    const base::Array* rowArray = rowsValue->getArray();
    if (!rowArray) {
        LOG_WARNING("{}: \"Row\" is not a list, nothing read", what);
        return out;
    }
    out.reserve(rowArray->size());
    for (const auto& rowValue : *rowArray) {
        const base::Value* cells = rowValue.find("Cell");
        const base::Array* cellArray = cells ? cells->getArray() : nullptr;
        if (!cellArray) {
            ++skipped;
            continue;
        }
        Row row;
        row.reserve(cellArray->size());
        for (const auto& cell : *cellArray) {
            const base::Value* data = cell.find("Data");
            const base::Value* textValue = data ? data->find("#text") : nullptr;
            if (textValue && textValue->isString())
                row.emplace_back(*textValue->getString());
            else if (textValue && textValue->isNumber())
                row.emplace_back(textValue->description());  // a number the export did not quote
            else
                row.emplace_back(std::nullopt);
        }
        out.push_back(std::move(row));
    }
    return out;
}

void logSkipped(std::string_view what, int skipped) {
    if (skipped > 0) LOG_WARNING("{}: skipped {} row(s) without a cell list", what, skipped);
}

}  // namespace

SpreadsheetReader::Rows SpreadsheetReader::rows(std::string_view text, std::string_view what) {
    if (text.empty()) return std::make_shared<const std::vector<Row>>();
    auto cache = gReadTexts.get();
    if (auto known = cache->find(text)) {
        logSkipped(what, known->skipped);
        return known->rows;
    }
    int skipped = 0;
    auto out = std::make_shared<const std::vector<Row>>(parseRows(text, what, skipped));
    logSkipped(what, skipped);
    if (!out->empty()) cache->add(text, out, skipped);
    return out;
}

bool SpreadsheetReader::isComplete(const Row& row) {
    for (std::size_t i = 1; i < row.size(); ++i)
        if (!row[i]) return false;
    return true;
}

long long SpreadsheetReader::integerOf(const Cell& cell) {
    if (!cell) return 0;
    const std::string& s = *cell;
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long value = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        if (value > (1LL << 50)) break;  // far beyond any id or duration
        value = value * 10 + (s[i] - '0');
    }
    return negative ? -value : value;
}
