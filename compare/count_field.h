#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The compare windows keep their counts as decimal text in labels and read them back later.

// The number a count field shows; std::nullopt when it shows none (empty, or any text that
// is not a plain decimal number).
std::optional<double> readCountField(std::string_view text);

// A figure in shortest decimal form: no sign for positive values, no blanks, no grouping.
std::string countFieldText(double figure);
std::string countFieldText(std::size_t count);

// The figure `field - current` as a count field shows it, or empty text when the field holds
// no number to start from.
std::string differenceFigure(std::string_view field, std::size_t current);

} // namespace tessaly
