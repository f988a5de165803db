#include "app/core/SpreadsheetReader.h"

#include <cctype>

#include "platform/base/Json.h"
#include "platform/base/Log.h"

std::vector<SpreadsheetReader::Row> SpreadsheetReader::rows(std::string_view text,
                                                            std::string_view what) {
    std::vector<Row> out;
    if (text.empty()) return out;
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
    int skipped = 0;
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
    if (skipped > 0) LOG_WARNING("{}: skipped {} row(s) without a cell list", what, skipped);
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
