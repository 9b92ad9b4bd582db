#include "document/ocr/stroke_shapes.h"

#include <algorithm>
#include <cmath>

namespace tessaly {
namespace {

bool isStroke(char c)
{
    return c == 'l' || c == '1' || c == 'i' || c == 'I';
}

// A letter in a word's picture: the marks that stand over one another.
struct Letter {
    int left = 0;
    int right = 0;
    std::vector<int> marks;
};

std::vector<Letter> lettersOf(const std::vector<InkMark>& marks)
{
    std::vector<int> order;
    for (int m = 0; m < static_cast<int>(marks.size()); ++m)
        // Specks of a pixel or two are the scan's, not the letters'.
        if (marks[static_cast<std::size_t>(m)].pixels > 2)
            order.push_back(m);
    std::ranges::sort(order, {}, [&](int m) { return marks[static_cast<std::size_t>(m)].left; });
    std::vector<Letter> letters;
    for (const int m : order) {
        const InkMark& mark = marks[static_cast<std::size_t>(m)];
        // A mark over at least half of the letter before it, or that letter over half of it, is part
        // of it: the dot of an i, the two points of a colon, the ring and the a of an @.
        if (!letters.empty()) {
            Letter& last = letters.back();
            const int overlap = std::min(last.right, mark.right) - std::max(last.left, mark.left) + 1;
            if (2 * overlap >= std::min(mark.width(), last.right - last.left + 1)) {
                last.left = std::min(last.left, mark.left);
                last.right = std::max(last.right, mark.right);
                last.marks.push_back(m);
                continue;
            }
        }
        letters.push_back({mark.left, mark.right, {m}});
    }
    return letters;
}

LetterShape shapeOf(
    const Letter& letter, const std::vector<InkMark>& marks, const std::vector<int>& owners, int width)
{
    int top = marks[static_cast<std::size_t>(letter.marks.front())].top;
    int bottom = marks[static_cast<std::size_t>(letter.marks.front())].bottom;
    for (const int m : letter.marks) {
        top = std::min(top, marks[static_cast<std::size_t>(m)].top);
        bottom = std::max(bottom, marks[static_cast<std::size_t>(m)].bottom);
    }
    const auto ours = [&](int x, int y) {
        if (x < letter.left || x > letter.right || y < top || y > bottom)
            return false;
        const int owner = owners[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
        return std::ranges::find(letter.marks, owner) != letter.marks.end();
    };
    // Each cell is looked at in a few points across and down.
    constexpr int kPoints = 4;
    const double cell = static_cast<double>(bottom - top + 1) / kShapeCells;
    const double middle = (letter.left + letter.right + 1) / 2.0;
    LetterShape shape {};
    for (int row = 0; row < kShapeCells; ++row)
        for (int column = 0; column < kShapeCells; ++column) {
            int inked = 0;
            for (int down = 0; down < kPoints; ++down)
                for (int across = 0; across < kPoints; ++across) {
                    const int y = top + static_cast<int>(std::floor((row + (down + 0.5) / kPoints) * cell));
                    const int x = static_cast<int>(
                        std::floor(middle + (column - kShapeCells / 2.0 + (across + 0.5) / kPoints) * cell));
                    inked += ours(x, y);
                }
            shape[static_cast<std::size_t>(row * kShapeCells + column)]
                = static_cast<float>(inked) / (kPoints * kPoints);
        }
    return shape;
}

float distance(const LetterShape& a, const LetterShape& b)
{
    float sum = 0;
    for (std::size_t cell = 0; cell < a.size(); ++cell)
        sum += std::abs(a[cell] - b[cell]);
    return sum;
}

} // namespace

std::vector<std::optional<LetterShape>> strokeShapes(
    std::string_view word, int width, int height, const InkAt& ink)
{
    if (width <= 0 || height <= 0 || std::ranges::none_of(word, isStroke)
        || std::ranges::any_of(word, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return {};
    std::vector<int> owners;
    const std::vector<InkMark> marks = inkMarks(width, height, ink, &owners);
    const std::vector<Letter> letters = lettersOf(marks);
    if (letters.size() != word.size())
        return {};
    std::vector<std::optional<LetterShape>> shapes(word.size());
    for (std::size_t i = 0; i < word.size(); ++i)
        // A stem and at most its dot: more marks are a letter broken, or two letters touching.
        if (isStroke(word[i]) && letters[i].marks.size() <= 2)
            shapes[i] = shapeOf(letters[i], marks, owners, width);
    return shapes;
}

void PageStrokes::learn(std::string_view word, const std::vector<std::optional<LetterShape>>& shapes)
{
    for (std::size_t i = 0; i < shapes.size() && i < word.size(); ++i)
        if (shapes[i] && word[i] != 'I') {
            samples_[word[i]].push_back(*shapes[i]);
            settled_ = false;
        }
}

void PageStrokes::settle() const
{
    if (settled_)
        return;
    // Fewer than three tell too little of how a letter varies on the page.
    constexpr std::size_t kLeastSamples = 3;
    models_.clear();
    for (const auto& [letter, samples] : samples_) {
        if (samples.size() < kLeastSamples)
            continue;
        const auto count = static_cast<float>(samples.size());
        Model model;
        for (const LetterShape& sample : samples)
            for (std::size_t cell = 0; cell < model.mean.size(); ++cell)
                model.mean[cell] += sample[cell] / count;
        for (const LetterShape& sample : samples)
            model.spread += distance(sample, model.mean) / count;
        models_[letter] = model;
    }
    settled_ = true;
}

bool PageStrokes::showsOtherStroke(
    std::string_view word, const std::vector<std::optional<LetterShape>>& shapes) const
{
    settle();
    for (std::size_t i = 0; i < shapes.size() && i < word.size(); ++i) {
        if (!shapes[i])
            continue;
        const char read = word[i] == 'I' ? 'l' : word[i];
        const auto own = models_.find(read);
        if (own == models_.end())
            continue;
        const float toOwn = distance(*shapes[i], own->second.mean);
        for (const char other : {'l', '1'}) {
            const auto model = models_.find(other);
            if (other == read || model == models_.end())
                continue;
            // Far from the letter read, two and a half times as far as its shapes lie on the page, and
            // nearer the other, within twice as far as the other's lie: OCR's labels on the page are
            // mostly right, and a letter drawn unlike its own is not taken for the other unless it is
            // drawn like it (a letter cut by the edge of its word is unlike both).
            const float toOther = distance(*shapes[i], model->second.mean);
            if (toOther < toOwn && toOwn >= 2.5F * own->second.spread && toOther <= 2 * model->second.spread)
                return true;
        }
    }
    return false;
}

} // namespace tessaly
