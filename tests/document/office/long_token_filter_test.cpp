/*
 * Tests LongTokenFilter, which copies XML through while emptying attribute values and comments
 * longer than a byte limit, and its suits check, which accepts only byte-oriented encodings. The
 * filter is fed in pieces, and finish ends the stream after the last one, so a token cut across
 * chunks is judged whole.
 */
#include "document/office/long_token_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

// What the filter passes on of `xml`, given in chunks of `chunkSize` bytes.
std::string filtered(const std::string& xml, std::size_t longest, std::size_t chunkSize)
{
    // The limit is inclusive: with 8, "12345678" passes and "123456789" is emptied to a bare pair
    // of quotes or an empty comment.
    LongTokenFilter filter(longest);
    std::string out;
    for (std::size_t at = 0; at < xml.size(); at += chunkSize)
        filter.filter(std::string_view(xml).substr(at, chunkSize), out);
    filter.finish(out);
    return out;
}

// Values and comments up to 8 bytes pass; longer ones are emptied, whatever the markup around
// them, and wherever the chunks end.
TEST(LongTokenFilter, EmptiesOnlyLongValuesAndComments)
{
    struct Case {
        const char* name;
        std::string xml;
        std::string passed;
    };
    const Case cases[] = {
        {"short tokens pass byte for byte",
            "<?xml version=\"1.0\"?><d a=\"12345678\" b='x'><!--12345678--><p>t \"q\" 'r'</p></d>",
            "<?xml version=\"1.0\"?><d a=\"12345678\" b='x'><!--12345678--><p>t \"q\" 'r'</p></d>"},
        {"a long value", "<d a=\"123456789\" b=\"1\">t</d>", "<d a=\"\" b=\"1\">t</d>"},
        {"a long value in single quotes holding the other quote and markup", "<d a='\"<x>\"<y>\"'>t</d>",
            "<d a=''>t</d>"},
        {"a long comment", "<d><!-- a \"long\" one -->t</d>", "<d><!---->t</d>"},
        {"a long comment whose end comes in dashes", "<d><!--123456789--->t</d>", "<d><!---->t</d>"},
        {"quotes and long runs in text, CDATA and instructions are not values",
            "<d>it's \"123456789\"<![CDATA[ a=\"123456789\" ]]]><?pi a=\"123456789\"?></d>",
            "<d>it's \"123456789\"<![CDATA[ a=\"123456789\" ]]]><?pi a=\"123456789\"?></d>"},
        {"a document type with an internal subset",
            "<!DOCTYPE d [<!ENTITY e \"123456789>\">]><d a=\"123456789\">&e;</d>",
            "<!DOCTYPE d [<!ENTITY e \"123456789>\">]><d a=\"\">&e;</d>"},
        {"an unfinished value is handed on for the parser to refuse", "<d a=\"1234", "<d a=\"1234"},
    };
    // Every chunk size from one byte to the whole input is tried, so each token is met cut at
    // every position, including inside "<!--", "-->" and quotes.
    for (const Case& c : cases)
        for (std::size_t chunkSize = 1; chunkSize <= c.xml.size(); ++chunkSize)
            EXPECT_EQ(filtered(c.xml, 8, chunkSize), c.passed) << c.name << ", chunks of " << chunkSize;
}

TEST(LongTokenFilter, LeavesWideEncodingsAlone)
{
    // A UTF-8 declaration or a UTF-8 byte order mark suits. A UTF-16 byte order mark does not, and
    // neither do NUL bytes between characters without one, so wide text is left untouched.
    EXPECT_TRUE(LongTokenFilter::suits("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(LongTokenFilter::suits("\xef\xbb\xbf<d/>"));
    EXPECT_FALSE(LongTokenFilter::suits("\xff\xfe<\0d\0/\0>\0"));
    EXPECT_FALSE(LongTokenFilter::suits(std::string("<\0d\0", 4)));
}

} // namespace
} // namespace tessaly
