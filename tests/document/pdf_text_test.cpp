#include "document/pdf_text.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(JoinHyphenatedLines, JoinsALineEndingInAHyphenWithAnAddressLine)
{
    struct Case {
        const char* text;
        const char* joined;
    };
    const Case cases[] = {
        {"ar.clerk@acme-\nwidgets.example.net\n", "ar.clerk@acme-widgets.example.net\n"},
        {"ar.clerk@acme- \t\r\nwidgets.example.net", "ar.clerk@acme-widgets.example.net"},
        {"a-\nb-\nc", "a-b-c"},
        {"word -\n next", "word -\n next"}, // the next line starts with a blank
        {"list -\n(item)", "list -\n(item)"}, // nor with an address character
        {"dash-\n", "dash-\n"}, // nothing follows
        {"-\nx", "-x"},
        {"no hyphen\nhere", "no hyphen\nhere"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(joinHyphenatedLines(c.text), c.joined) << c.text;
}

} // namespace
} // namespace tessaly
