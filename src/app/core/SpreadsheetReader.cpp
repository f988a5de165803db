#include "app/core/SpreadsheetReader.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <deque>
#include <limits>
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

// Reads the rows straight from the parser's events, without building the document: a package
// file is read at every first launch. It handles the plain shape only (each key of the row path
// once, every row an object with a cell list, every cell an object whose "Data" is an object,
// "#text" a string or a number); on anything else it gives up and the document is read whole.
class RowEvents : public nlohmann::json_sax<nlohmann::json> {
  public:
    std::vector<SpreadsheetReader::Row> rows;
    bool done = false;  // the row list was read

    // No cell text is null or a truth value: the whole reading decides what such a cell holds.
    bool null() override { return skipping(); }
    bool boolean(bool) override { return skipping(); }
    bool number_integer(number_integer_t v) override {
        return cellText(base::Value(std::int64_t(v)).description());
    }
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return cellText(base::Value(std::int64_t(u)).description());
        return cellText(base::Value(double(u)).description());
    }
    bool number_float(number_float_t v, const string_t&) override {
        return cellText(base::Value(v).description());
    }
    bool string(string_t& v) override { return cellText(std::move(v)); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (skipDepth_ > 0) return true;
        static constexpr const char* kWanted[] = {"Workbook", "Worksheet", "Table", "Row",  "",
                                                  "Cell",     "",          "Data",  "#text"};
        std::string_view want = kWanted[std::size_t(level_)];
        wanted_ = !want.empty() && k == want;
        if (!wanted_) {
            skipNext_ = true;
            return true;
        }
        // A key given twice: the whole reading decides which one counts.
        if (seen_[std::size_t(level_)]) return false;
        seen_[std::size_t(level_)] = true;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    // Where the reader stands: inside the object (or list) of that level.
    enum class Level { Root, Workbook, Worksheet, Table, Rows, Row, Cells, Cell, Data, Top };

    bool skipping() {
        if (skipDepth_ > 0) return true;
        if (!skipNext_) return false;
        skipNext_ = false;
        return true;
    }
    bool cellText(std::string text) {
        if (skipping()) return true;
        if (level_ != Level::Data || !wanted_) return false;
        rows.back().back() = std::move(text);
        wanted_ = false;
        return true;
    }
    bool open(bool object) {
        if (skipDepth_ > 0) {
            if (++skipDepth_ > 64) return false;
            return true;
        }
        if (skipNext_) {
            skipNext_ = false;
            skipDepth_ = 1;
            return true;
        }
        switch (level_) {
            case Level::Top:
                if (!object) return false;
                return enter(Level::Root);
            case Level::Root:
            case Level::Workbook:
            case Level::Worksheet:
                if (!object || !wanted_) return false;
                return enter(Level(int(level_) + 1));
            case Level::Table:
                if (object || !wanted_) return false;
                return enter(Level::Rows);
            case Level::Rows:
                if (!object) return false;
                rows.emplace_back();
                return enter(Level::Row);
            case Level::Row:
                if (object || !wanted_) return false;
                return enter(Level::Cells);
            case Level::Cells:
                if (!object) return false;
                rows.back().emplace_back(std::nullopt);
                return enter(Level::Cell);
            case Level::Cell:
                if (!object || !wanted_) return false;
                return enter(Level::Data);
            case Level::Data:
                return false;  // "#text" holding a list or an object
        }
        return false;
    }
    bool close() {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return true;
        }
        if (level_ == Level::Row && !seen_[std::size_t(Level::Row)]) return false;  // no cells
        if (level_ == Level::Rows) done = true;
        level_ = parents_.back();
        parents_.pop_back();
        wanted_ = false;
        return true;
    }
    bool enter(Level level) {
        parents_.push_back(level_);
        level_ = level;
        wanted_ = false;
        // Each row and cell has keys of its own; the path's objects are met once.
        if (level == Level::Row || level == Level::Cell || level == Level::Data)
            seen_[std::size_t(level)] = false;
        return true;
    }

    Level level_ = Level::Top;
    std::vector<Level> parents_;
    bool seen_[10] = {};
    bool wanted_ = false;    // the last key is the one this level reads
    bool skipNext_ = false;  // the next value belongs to a key nobody reads
    int skipDepth_ = 0;
};

std::optional<std::vector<SpreadsheetReader::Row>> readPlainRows(std::string_view text) {
    RowEvents events;
    try {
        if (!nlohmann::json::sax_parse(text.begin(), text.end(), &events) || !events.done)
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::move(events.rows);
}

std::vector<SpreadsheetReader::Row> parseRows(std::string_view text, std::string_view what,
                                              int& skipped) {
    using Row = SpreadsheetReader::Row;
    if (auto plain = readPlainRows(text)) return std::move(*plain);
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
