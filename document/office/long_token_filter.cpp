/*
 * Streams an XML part through a character state machine whose state, held bytes and drop flag live
 * in the object, so chunks may split anywhere. filter copies plain text and value bytes in whole
 * runs and hands each markup character to step. finish must follow the last chunk to flush what is
 * still held.
 */
#include "document/office/long_token_filter.h"

#include <algorithm>

namespace tessaly {
namespace {

constexpr std::string_view kCommentStart = "--";
constexpr std::string_view kCDataStart = "[CDATA[";

} // namespace

LongTokenFilter::LongTokenFilter(std::size_t longest)
    : longest_(longest)
{
}

bool LongTokenFilter::suits(std::string_view head)
{
    // A byte-order mark or a zero byte among the first characters: UTF-16 or UTF-32.
    if (head.starts_with("\xfe\xff") || head.starts_with("\xff\xfe"))
        return false;
    // Only the first 64 bytes are checked for a zero byte.
    return head.substr(0, 64).find('\0') == std::string_view::npos;
}

void LongTokenFilter::filter(std::string_view chunk, std::string& out)
{
    std::size_t at = 0;
    while (at < chunk.size()) {
        // Runs of text and of values are taken whole: most of a part is one or the other.
        if (state_ == State::Text) {
            // std::min turns npos into the chunk's end, so a chunk without '<' is copied whole.
            const std::size_t open = std::min(chunk.find('<', at), chunk.size());
            out.append(chunk.substr(at, open - at));
            at = open;
            if (at == chunk.size())
                break;
        } else if (state_ == State::Value) {
            const std::size_t end = std::min(chunk.find(quote_, at), chunk.size());
            if (!dropping_) {
                held_.append(chunk.substr(at, end - at));
                // Bytes are judged across chunks, since held_ keeps a value's earlier part; once
                // over the limit the memory is released and later bytes of the value are not kept.
                if (held_.size() > longest_) {
                    dropping_ = true;
                    std::string().swap(held_);
                }
            }
            at = end;
            if (at == chunk.size())
                break;
        }
        // Here `at` is the '<' or closing quote that ended the run, or any character in the other
        // states.
        step(chunk[at++], out);
    }
}

void LongTokenFilter::finish(std::string& out)
{
    // A part that ends inside a token is malformed: what was held goes on, for expat to say so.
    out.append(held_);
    // After a drop held_ is already empty, so nothing of a long token comes back.
    held_.clear();
}

void LongTokenFilter::holdInComment(char c)
{
    if (dropping_)
        return;
    held_.push_back(c);
    // The comment's closing dashes are held with it but are no part of it.
    if (held_.size() > longest_ + 2) {
        dropping_ = true;
        std::string().swap(held_);
    }
}

void LongTokenFilter::step(char c, std::string& out)
{
    switch (state_) {
    case State::Text:
        out.push_back(c);
        if (c == '<')
            state_ = State::Open;
        return;
    case State::Open:
        out.push_back(c);
        if (c == '!') {
            bang_.clear();
            state_ = State::Bang;
        } else if (c == '?') {
            ends_ = 0;
            state_ = State::Instruction;
        } else {
            // "<>" returns straight to text; a '/' leads into Tag like a start tag.
            state_ = c == '>' ? State::Text : State::Tag;
        }
        return;
    case State::Bang:
        out.push_back(c);
        bang_.push_back(c);
        // bang_ grows until it spells one of the two openers or can no longer become either.
        if (bang_ == kCommentStart) {
            held_.clear();
            dropping_ = false;
            ends_ = 0;
            state_ = State::Comment;
        } else if (bang_ == kCDataStart) {
            ends_ = 0;
            state_ = State::CData;
        } else if (!kCommentStart.starts_with(bang_) && !kCDataStart.starts_with(bang_)) {
            depth_ = 0;
            declarationQuote_ = '\0';
            state_ = State::Declaration;
            // The character is taken back and stepped again in Declaration, so its quote or
            // bracket is counted there.
            bang_.pop_back();
            out.pop_back();
            step(c, out); // the character belongs to the declaration
        }
        return;
    case State::Tag:
        out.push_back(c);
        if (c == '"' || c == '\'') {
            quote_ = c;
            held_.clear();
            dropping_ = false;
            state_ = State::Value;
        } else if (c == '>') {
            state_ = State::Text;
        }
        return;
    case State::Value:
        // Only the closing quote comes here; the value's bytes are taken in runs.
        if (!dropping_)
            out.append(held_);
        std::string().swap(held_);
        out.push_back(c);
        state_ = State::Tag;
        return;
    case State::Comment:
        if (c == '>' && ends_ >= 2) {
            // A dropped comment comes out as "<!---->"; a kept one already holds its closing
            // dashes in held_.
            if (dropping_)
                out.append("--");
            else
                out.append(held_);
            std::string().swap(held_);
            out.push_back(c);
            state_ = State::Text;
            return;
        }
        ends_ = c == '-' ? ends_ + 1 : 0;
        holdInComment(c);
        return;
    case State::CData:
        out.push_back(c);
        // The '>' test comes before ends_ is updated, so ends_ counts the ']' just before it.
        if (c == '>' && ends_ >= 2)
            state_ = State::Text;
        ends_ = c == ']' ? ends_ + 1 : 0;
        return;
    case State::Instruction:
        out.push_back(c);
        if (c == '>' && ends_ >= 1)
            state_ = State::Text;
        // ends_ is 1 only right after a '?', so "?>" must be adjacent.
        ends_ = c == '?' ? 1 : 0;
        return;
    case State::Declaration:
        out.push_back(c);
        if (declarationQuote_ != '\0') {
            if (c == declarationQuote_)
                declarationQuote_ = '\0';
        } else if (c == '"' || c == '\'') {
            declarationQuote_ = c;
        } else if (c == '[') {
            ++depth_;
        } else if (c == ']') {
            // depth_ tracks '[' of an internal subset, where '>' does not end the declaration, and
            // std::max keeps a stray ']' from making it negative.
            depth_ = std::max(depth_ - 1, 0);
        } else if (c == '>' && depth_ == 0) {
            state_ = State::Text;
        }
        return;
    }
}

} // namespace tessaly
