#pragma once

#include "document/office/office_open_xml_elements.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// A reader of Office Open XML parts that looks only at what carries text: it finds the tags, keeps
// them balanced and decodes the predefined entities and character references, and leaves the rest
// of XML to a full parser. It gives the same text as the full parser on the parts office programs
// write, several times faster. Parts it cannot take (a document type declaration, an encoding
// other than UTF-8) are left to the full parser before any text is produced: see `suits`.
// It is more lenient than the full parser in what cannot change the text: it does not check
// repeated attributes or the UTF-8 of the text, which is passed on as it is. Like the full parser it
// refuses a prefix bound nowhere, and like it, it tells elements by their local names.
class OfficeOpenXmlScanner {
public:
    enum class Status { Ok, Malformed, TooMuchText };

    // Whether a part that starts with `head` (its first chunk) is one this reader takes.
    static bool suits(std::string_view head);

    OfficeOpenXmlScanner(std::string& out, std::uint64_t outputLimit);

    // Reads the next chunk of the part; false once reading has stopped.
    bool feed(std::string_view chunk);
    // Ends the part; the hyperlink targets follow its text, also when the part is malformed.
    Status finish();

private:
    // Reads complete tokens of `data` and returns how many bytes it used; the rest waits for more.
    std::size_t scan(std::string_view data, bool last);
    bool text(std::string_view text);
    bool decodeReference(std::string_view reference, std::string& into);
    // With `prefixesKnown`, every attribute prefix is the one last found bound.
    void startElement(std::string_view name, std::string_view local, std::string_view attributes, bool empty,
        bool prefixesKnown);
    void endElement(std::string_view name);
    void ended(std::string_view local);
    // What OfficeOpenXmlElements asks of a reader.
    friend class OfficeOpenXmlElements;
    void separator(char c) { append(c); }
    bool isStringCell(std::string_view attributes);
    void relationship(std::string_view attributes);
    void appendNormalizingLineEnds(std::string_view text);
    // Whether the names are well formed and every prefix they use is bound, as an XML parser with
    // namespaces requires; binds the prefixes the element declares.
    bool checkNamespaces(std::string_view name, std::string_view local, std::string_view attributes);
    bool prefixBound(std::string_view prefix);
    // A quick test for the prefix most names use; false says nothing.
    bool isLastBound(std::string_view prefix) const
    {
        return prefix.size() == lastBound_.size() && !prefix.empty() && prefix[0] == lastBound_[0]
            && std::equal(prefix.begin() + 1, prefix.end(), lastBound_.begin() + 1);
    }
    void bind(std::string_view prefix);
    void unbindTo(std::size_t count);
    bool attribute(std::string_view attributes, std::string_view local, std::string& value);
    void append(std::string_view text);
    void append(char c)
    {
        if (out_.size() < outputLimit_) [[likely]]
            out_.push_back(c);
        else
            fail(Status::TooMuchText);
    }
    void fail(Status status);
    void passOverLongValue();

    // What tokens can change besides the text and the open elements; tokens that leave it as it
    // was and close no element opened before them, repeated byte for byte, give the same text again.
    struct State {
        std::size_t depth;
        OfficeOpenXmlElements elements;
        bool rootSeen;
        std::size_t hyperlinks;
        bool operator==(const State&) const = default;
    };
    State state() const { return {nameStarts_.size(), elements_, rootSeen_, hyperlinks_.size()}; }
    // Takes the byte for byte repeats of the tokens and text in `data` from `from` to `at`, which left
    // the state as it was and gave the text from `outFrom` on; returns where reading goes on.
    std::size_t skipRepeats(std::string_view data, std::size_t from, std::size_t at, std::size_t outFrom);

    // Tokens are numbered from 1 as they start; the number of the last one started at each depth.
    std::vector<std::uint64_t> lastAtDepth_;
    std::uint64_t tokenCount_ = 0;

    std::string& out_;
    std::uint64_t outputLimit_;
    Status status_ = Status::Ok;
    std::string pending_; // the start of a token split between chunks
    std::size_t retryAt_ = 0; // an unfinished token is read again once this much is pending
    // A start tag this long still unfinished is in a long attribute value, which is passed over
    // rather than kept, when nothing reads it: see passOverLongValue.
    static constexpr std::size_t kLongToken = 64 * 1024;
    char skippedQuote_ = 0; // the quote that ends the value being passed over
    bool atStart_ = true;
    bool lastWasReturn_ = false; // a line end split between "\r" and "\n"
    std::string names_; // the open elements' names, one after the other
    std::vector<std::size_t> nameStarts_;
    bool rootSeen_ = false;
    // The namespace prefixes in force, one after the other, and where the elements that declared them
    // opened.
    std::string prefixes_;
    std::vector<std::size_t> bindingStarts_;
    struct BindingMark {
        std::size_t depth; // of the element that declared prefixes
        std::size_t bindings; // how many were in force before it
    };
    std::vector<BindingMark> bindingMarks_;
    std::string_view lastBound_; // the last prefix found bound, in prefixes_, since they last changed

    OfficeOpenXmlElements elements_;
    std::vector<std::string> hyperlinks_;
    std::uint64_t hyperlinkBytes_ = 0;
    std::string scratch_;
};

} // namespace tessaly
