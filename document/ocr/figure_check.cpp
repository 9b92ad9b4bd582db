#include "document/ocr/figure_check.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace tessaly {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The local part of `reading`, lower case, without blanks and without what comes before its first
// letter or figure; empty where there is no "@" or nothing before it.
std::string localPart(std::string_view reading)
{
    const std::size_t at = reading.find('@');
    if (at == std::string_view::npos)
        return {};
    std::string part;
    for (const char c : reading.substr(0, at))
        if (c != ' ' && c != '\t' && c != '\n')
            part += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto start = std::ranges::find_if(part, [](char c) { return isLetter(c) || isDigit(c); });
    return {start, part.end()};
}

// Characters the address model reads for one another now and then, in pairs: "bcril" for "bertil",
// "," for ".", "1" for "l". Such a difference counts a quarter of another.
constexpr std::string_view kLikeCharacters[]
    = {"ec", "oc", ".,", "il", "i1", "l1", "ij", "ao", "un", "rn", "tf", "yv", "hb"};
constexpr int kDifference = 4;
constexpr int kLikeDifference = 1;

int difference(char first, char model)
{
    if (first == model)
        return 0;
    for (const std::string_view like : kLikeCharacters)
        if ((first == like[0] && model == like[1]) || (first == like[1] && model == like[0]))
            return kLikeDifference;
    return kDifference;
}

} // namespace

bool localPartEndsInLetter(std::string_view address)
{
    const std::string first = localPart(address);
    return !first.empty() && isLetter(first.back());
}

bool readsFigureForLetter(std::string_view address, std::string_view modelReading, int otherMisreads)
{
    const std::string first = localPart(address);
    const std::string model = localPart(modelReading);
    if (first.empty() || model.empty() || !isLetter(first.back()))
        return false;
    // No local part is longer; a longer one is no address, and would cost its square below.
    constexpr std::size_t kLongestLocalPart = 64;
    if (first.size() > kLongestLocalPart || model.size() > kLongestLocalPart)
        return false;
    // The edit distances between every beginning of one part and every beginning of the other.
    const std::size_t n = first.size();
    const std::size_t m = model.size();
    std::vector<std::vector<int>> distance(n + 1, std::vector<int>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        distance[i][0] = static_cast<int>(i) * kDifference;
    for (std::size_t j = 0; j <= m; ++j)
        distance[0][j] = static_cast<int>(j) * kDifference;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            distance[i][j] = std::min({distance[i - 1][j] + kDifference, distance[i][j - 1] + kDifference,
                distance[i - 1][j - 1] + difference(first[i - 1], model[j - 1])});
    // Walk back from the ends as far as the model's reading has characters the first lacks, to what
    // the last character of the first reading is set against: one of the model's, or nothing.
    const auto setAgainst
        = [&](std::size_t j) { return distance[n - 1][j - 1] + difference(first[n - 1], model[j - 1]); };
    std::size_t j = m;
    while (j > 0 && distance[n][j] != setAgainst(j)) {
        if (distance[n][j] == distance[n - 1][j] + kDifference)
            return false;
        --j;
    }
    if (j == 0 || !isDigit(model[j - 1]))
        return false;
    return distance[n][m] - difference(first[n - 1], model[j - 1]) <= otherMisreads * kDifference;
}

} // namespace tessaly
