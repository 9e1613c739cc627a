// Reads a generated picture header back into numbers, knowing nothing of how the converter
// writes it: six macros, then the two arrays with their declared sizes. Used by the fuzz
// target to check that a converted text says exactly what its input held.
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace header_text {

// The macros and the sizes declared in the brackets are kept apart, so a caller can compare them:
// for a header of 16 colours, colors is 16 and palette_size is 48. parse leaves that comparison to
// its caller.
struct Parsed {
    long colors = 0, hordpi = 0, verdpi = 0, gamma = 0, width = 0, height = 0;
    long palette_size = 0;
    std::vector<long> palette;
    long rows = 0, columns = 0;
    std::vector<long> pixels;
};

// Holds the text not yet read, and each successful match cuts its front off. It is only a view, so
// the characters must outlive the cursor.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool literal(std::string_view expected)
    {
        // substr stops at the end of the text, so a remainder shorter than the expected words
        // compares unequal and nothing is consumed.
        if (text_.substr(0, expected.size()) != expected)
            return false;
        text_.remove_prefix(expected.size());
        return true;
    }

    std::optional<long> number()
    {
        std::size_t n = 0;
        const bool negative = !text_.empty() && text_[0] == '-';
        if (negative)
            ++n;
        long value = 0;
        const std::size_t first_digit = n;
        // The six digits are counted after the sign, so -32768 fits. Of 1234567 only 123456 is
        // taken; the 7 stays in the text, where the next literal refuses it. The cast is needed
        // because isdigit is undefined for negative char values.
        while (n < text_.size() && std::isdigit(static_cast<unsigned char>(text_[n])) && n - first_digit < 6)
            value = value * 10 + (text_[n++] - '0');
        // A lone minus sign is no number, and it stays unread.
        if (n == first_digit)
            return std::nullopt;
        text_.remove_prefix(n);
        return negative ? -value : value;
    }

    void skip_space()
    {
        while (!text_.empty() && (text_[0] == ' ' || text_[0] == '\n'))
            text_.remove_prefix(1);
    }

    // `count` numbers separated by commas, the last followed by " };".
    std::optional<std::vector<long>> array_values(long count)
    {
        std::vector<long> values;
        for (long i = 0; i < count; ++i) {
            // Line breaks are accepted only before a number, so how the values are split into
            // lines is not checked here, while a space before a comma is refused.
            skip_space();
            const auto value = number();
            if (!value)
                return std::nullopt;
            values.push_back(*value);
            // No comma is looked for after the last value, so a trailing one meets the literal
            // below and is refused.
            if (i + 1 < count && !literal(","))
                return std::nullopt;
        }
        if (!literal(" };"))
            return std::nullopt;
        return values;
    }

    bool at_end() const { return text_.empty(); }

private:
    std::string_view text_;
};

inline std::optional<Parsed> parse(std::string_view text)
{
    Cursor cursor(text);
    Parsed parsed;
    // In the order the text must have them. The pointers lead into parsed, which stays in place
    // while the loop fills it.
    const std::pair<const char*, long*> macros[] = {
        {"#define PICDATA_COLORS ", &parsed.colors}, {"#define PICDATA_HORDPI ", &parsed.hordpi},
        {"#define PICDATA_VERDPI ", &parsed.verdpi}, {"#define PICDATA_GAMMA ", &parsed.gamma},
        {"#define PICDATA_WIDTH ", &parsed.width},   {"#define PICDATA_HEIGHT ", &parsed.height},
    };
    for (const auto& [name, value] : macros) {
        if (!cursor.literal(name))
            return std::nullopt;
        const auto number = cursor.number();
        // The line break must follow the digits at once, which refuses a value with anything
        // behind it.
        if (!number || !cursor.literal("\n"))
            return std::nullopt;
        *value = *number;
    }

    if (!cursor.literal("unsigned char PALDATA["))
        return std::nullopt;
    const auto palette_size = cursor.number();
    if (!palette_size || *palette_size < 1 || !cursor.literal("] = {\n"))
        return std::nullopt;
    parsed.palette_size = *palette_size;
    auto palette = cursor.array_values(parsed.palette_size);
    if (!palette || !cursor.literal("\n\n"))
        return std::nullopt;
    parsed.palette = std::move(*palette);

    if (!cursor.literal("char PICDATA["))
        return std::nullopt;
    const auto rows = cursor.number();
    if (!rows || !cursor.literal("]["))
        return std::nullopt;
    const auto columns = cursor.number();
    // Both sizes are known to be positive before their product is used as a count.
    if (!columns || *rows < 1 || *columns < 1 || !cursor.literal("] = {\n"))
        return std::nullopt;
    parsed.rows = *rows;
    parsed.columns = *columns;
    // The rows follow each other without a mark, so [2][3] is read as six values in one run.
    auto pixels = cursor.array_values(parsed.rows * parsed.columns);
    // The text must end with the closing of the array; even a final line break is refused.
    if (!pixels || !cursor.at_end())
        return std::nullopt;
    parsed.pixels = std::move(*pixels);
    return parsed;
}

}  // namespace header_text
