/*
 * Converts count-field text to a double and back, and forms a field's number minus a current
 * count; failures give std::nullopt or empty text.
 */
#include "compare/count_field.h"

#include <charconv>
#include <cmath>

namespace tessaly {

std::optional<double> readCountField(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    double value = 0;
    // Fixed format takes no exponent, so "1e3" fails; a trailing byte, as in "12 ", leaves end
    // short of the text's end and fails too.
    const auto [end, error]
        = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string countFieldText(double figure)
{
    if (figure == 0)
        figure = 0; // no "-0"
    char buffer[64];
    // The fixed notation of a huge figure, 1e300 say, needs more than 64 bytes, so to_chars fails
    // and the text is empty.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, figure, std::chars_format::fixed);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string countFieldText(std::size_t count)
{
    return std::to_string(count);
}

std::string differenceFigure(std::string_view field, std::size_t current)
{
    const std::optional<double> start = readCountField(field);
    if (!start)
        return {};
    return countFieldText(*start - static_cast<double>(current));
}

} // namespace tessaly
