/*
 * Reads the text of a chart parameter file into ChartParameters. ParseChartParameters goes through
 * the lines once, stores those that start with a known key and gathers the rest as data text.
 * After checking the file name and both sides, it passes that text to ParseChartData, which splits
 * it into items and each item into a label and numbers. Key lines may therefore stand anywhere,
 * even between data lines.
 */
#include "tools/plotmira/chart_params.h"

#include <cctype>
#include <charconv>

namespace plotmira {

namespace {

constexpr const char* kFileKey = "ДИАГРАММА.ИМЯФАЙЛА=";
constexpr const char* kHeightKey = "ДИАГРАММА.ВЫСОТА=";
constexpr const char* kWidthKey = "ДИАГРАММА.ШИРИНА=";
constexpr const char* kTypeKey = "ДИАГРАММА.ТИП=";
constexpr const char* kKeyPrefix = "ДИАГРАММА.";

// The cast matters: isspace is undefined for negative values, which Cyrillic bytes have where char
// is signed.
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The value after the key up to the closing ';'.
std::string ValueOf(const std::string& line, const char* key)
{
    // The line must already start with the key, since its length is cut off unchecked. Trimming
    // again after the ';' is removed turns " 300 ;" into "300".
    std::string value = Trim(line.substr(std::char_traits<char>::length(key)));
    if (!value.empty() && value.back() == ';')
        value.pop_back();
    return Trim(value);
}

// The whole text must be a number, so "300px" fails, as do 0 and 8193. On failure *out is left
// alone.
bool ParseSide(const std::string& text, int* out)
{
    int n = 0;
    const auto [end, rc] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (rc != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxSide)
        return false;
    *out = n;
    return true;
}

// from_chars does not accept a leading '+', so it is removed first. It also ignores the locale, so
// the decimal sign is '.' everywhere. A token with trailing characters, such as "12a", is refused.
bool ParseNumber(const std::string& token, double* out)
{
    std::string t = token;
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    const auto [end, rc] = std::from_chars(t.data(), t.data() + t.size(), *out);
    return rc == std::errc() && end == t.data() + t.size();
}

}  // namespace

std::vector<ChartItem> ParseChartData(const std::string& text)
{
    std::vector<ChartItem> items;
    std::string piece;
    // Handles one item. Everything before the first '=' is the label; without '=' the label may
    // come from the tokens. An item that ends up with no numbers is dropped, so callers get at
    // least one value per item.
    auto flush = [&items](const std::string& raw) {
        const std::string item = Trim(raw);
        if (item.empty())
            return;
        ChartItem made;
        std::string numbers = item;
        const size_t equals = item.find('=');
        if (equals != std::string::npos) {
            made.label = Trim(item.substr(0, equals));
            numbers = item.substr(equals + 1);
        }
        std::string token;
        auto take = [&made, &token]() {
            if (token.empty())
                return;
            double x = 0;
            // A token that is not a number becomes the label only if there is no label or value
            // yet; otherwise it is skipped. "Jan 10 20" gives the label "Jan" with 10 and 20,
            // while "10 abc 20" gives just the two numbers.
            if (ParseNumber(token, &x))
                made.values.push_back(x);
            else if (made.label.empty() && made.values.empty())
                made.label = token;
            token.clear();
        };
        for (char c : numbers) {
            if (c == ',' || std::isspace(static_cast<unsigned char>(c)))
                take();
            else
                token += c;
        }
        // The last number has no separator after it, so it is taken here.
        take();
        if (!made.values.empty())
            items.push_back(std::move(made));
    };
    for (char c : text) {
        if (c == ';' || c == '\n' || c == '\r') {
            flush(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last item needs no closing ';'. Empty pieces, as between the CR and LF of a line end,
    // are ignored by flush.
    flush(piece);
    return items;
}

bool ParseChartParameters(const std::string& text, ChartParameters* out, std::string* error)
{
    *out = ChartParameters();
    std::string data;
    bool haveHeight = false, haveWidth = false;
    size_t start = 0;
    // A last line without a line break is read too: end becomes text.size(), so start moves one
    // past it and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        const std::string trimmed = Trim(line);
        if (StartsWith(trimmed, kFileKey)) {
            const std::string value = ValueOf(trimmed, kFileKey);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                out->pictureFile = value.substr(1, value.size() - 2);
            else
                out->pictureFile = value;
        } else if (StartsWith(trimmed, kHeightKey)) {
            // When a key is repeated the last line decides, so a bad second height makes the file
            // fail even after a good first one.
            haveHeight = ParseSide(ValueOf(trimmed, kHeightKey), &out->height);
        } else if (StartsWith(trimmed, kWidthKey)) {
            haveWidth = ParseSide(ValueOf(trimmed, kWidthKey), &out->width);
        } else if (StartsWith(trimmed, kTypeKey)) {
            out->type = ValueOf(trimmed, kTypeKey);
        } else if (!StartsWith(trimmed, kKeyPrefix)) {
            // The line break is put back because it separates items. Lines with the common prefix
            // but an unknown key never reach this point and are ignored instead of being read as
            // data.
            data += line;
            data += '\n';
        }
    }
    if (out->pictureFile.empty()) {
        *error = "the parameter file names no picture file";
        return false;
    }
    if (!haveHeight || !haveWidth) {
        *error = "the height and width must be numbers from 1 to 8192";
        return false;
    }
    out->items = ParseChartData(data);
    return true;
}

}  // namespace plotmira
