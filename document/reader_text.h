#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// The decoded text a reader sees in a document, gathered up to a limit. A piece that does not fit is
// left out whole, so no address is cut, and nothing is taken after it.
class ReaderText {
public:
    explicit ReaderText(std::uint64_t limit)
        : limit_(limit)
    {
    }

    void append(std::string_view piece)
    {
        if (full_)
            return;
        if (piece.size() > room()) {
            full_ = true;
            return;
        }
        text_.append(piece);
    }

    // Ends the current line, so that the next piece does not run into the last one.
    void lineBreak()
    {
        const bool atLineStart = text_.empty() ? drained_ == 0 || drainedWholeLines_ : text_.back() == '\n';
        if (!atLineStart)
            append("\n");
    }

    // Stops the gathering: what comes next would pass the limit.
    void markFull() { full_ = true; }
    bool full() const { return full_; }
    std::uint64_t room() const { return full_ ? 0 : limit_ - drained_ - text_.size(); }
    const std::string& text() const { return text_; }

    // Hands the text gathered so far to `take` and forgets it, so that a long document's text
    // (a mailbox's, message by message) need never be held whole; the limit still counts it.
    template<typename Take> void drain(Take&& take)
    {
        if (text_.empty())
            return;
        take(std::string_view(text_));
        drained_ += text_.size();
        drainedWholeLines_ = text_.back() == '\n';
        text_.clear();
    }

    // Notes what was not read, for the warning beside the text: a document inside this one that was
    // skipped (`skipped`, with why) or read only in part, a header cut at its limit.
    void warn(std::string what, bool skipped = false)
    {
        if (problems_.size() < kMostProblemsListed)
            problems_.push_back({std::move(what), {}, skipped});
        else
            ++problemsNotListed_;
    }
    std::size_t problemCount() const { return problems_.size(); }
    // Names the attached document in which the problems noted since the `first` arose, unless a
    // document inside it already is named.
    void nameProblemsSince(std::size_t first, std::string_view name)
    {
        for (std::size_t i = first; i < problems_.size(); ++i)
            if (problems_[i].source.empty())
                problems_[i].source = name;
    }
    // The problems noted, one sentence or two each; empty when there were none.
    std::string warnings() const
    {
        std::string all;
        for (const Problem& problem : problems_) {
            std::string sentence;
            if (problem.skipped)
                sentence = problem.source.empty() ? "An attached document was skipped: "
                                                  : "The attachment \"" + problem.source + "\" was skipped: ";
            else if (!problem.source.empty())
                sentence = "In the attachment \"" + problem.source + "\": ";
            sentence += problem.what;
            // The same problem in each message of a mailbox is told once.
            if (all.find(sentence) != std::string::npos)
                continue;
            if (!all.empty())
                all += ' ';
            all += sentence;
        }
        if (problemsNotListed_ > 0)
            all += " " + std::to_string(problemsNotListed_) + " more parts could not be read whole.";
        return all;
    }

private:
    static constexpr std::size_t kMostProblemsListed = 8;
    struct Problem {
        std::string what;
        std::string source;
        bool skipped = false;
    };

    std::uint64_t limit_;
    std::string text_;
    std::uint64_t drained_ = 0;
    bool drainedWholeLines_ = false;
    bool full_ = false;
    std::vector<Problem> problems_;
    std::size_t problemsNotListed_ = 0;
};

} // namespace tessaly
