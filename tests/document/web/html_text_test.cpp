#include "document/text_encoding.h"
#include "document/web/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

using namespace std::string_literals;

std::string bodyText(const std::string& body)
{
    return htmlText("<!DOCTYPE html><html><body>" + body + "</body></html>");
}

TEST(HtmlText, EveryKindOfCharacterReferenceDecodesOnce)
{
    struct Case {
        const char* html;
        std::string text; // the visible text, its line break included
    };
    const Case cases[] = {
        {"a&#64;b.cd", "a@b.cd\n"},
        {"a&#x40;b&#X2E;cd", "a@b.cd\n"},
        {"a&#64b.cd", "a@b.cd\n"}, // no semicolon
        {"a&commat;b&period;cd", "a@b.cd\n"}, // names only newer HTML knows
        {"a&amp;commat;b", "a&commat;b\n"}, // an escaped ampersand stays text
        {"&lt;a@b.cd&gt; &copy 2024", "<a@b.cd> \u00A9 2024\n"}, // a legacy name without ";"
        {"&NotEqualTilde;", "\u2242\u0338\n"}, // two code points
        {"&#128;&#150;", "\u20AC\u2013\n"}, // Windows-1252 positions, as browsers show them
        {"x&#0;y&#xD800;z&#x110000;", "x\uFFFDy\uFFFDz\uFFFD\n"},
        {"&nosuchname; &; & b", "&nosuchname; &; & b\n"},
        {"maintainer<span>&#64;</span>example<span>&#46;</span>org", "maintainer@example.org\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bodyText(c.html), c.text) << c.html;
}

// Every named reference HTML defines reads as its characters, the names the HTML parser itself does
// not know included. Tab and line feed are left out: the visible text folds them like spaces.
TEST(HtmlText, EveryNamedReferenceDecodes)
{
    struct Named {
        const char* name;
        char32_t first;
        char32_t second;
    };
    static constexpr Named kNamed[] = {
#include "document/web/html_named_references.inc"
    };
    std::size_t checked = 0;
    for (const Named& named : kNamed) {
        if (named.first < 0x20)
            continue;
        std::string expected = "x";
        appendUtf8(expected, named.first);
        if (named.second != 0)
            appendUtf8(expected, named.second);
        expected += " y\n";
        EXPECT_EQ(bodyText("x&"s + named.name + " y"), expected) << named.name;
        ++checked;
    }
    EXPECT_GT(checked, 2000u);
}

TEST(HtmlText, BlocksAreSeparatedAndHiddenTextIsLeftOut)
{
    const std::string text = htmlText("<html><head><title>T</title><style>p{x:'s@t.yl'}</style>"
                                      "<script>var a = 'sc@ri.pt';</script></head><body>"
                                      "<table><tr><td>ivan</td><td>ivan@example.org</td></tr></table>"
                                      "<div>one</div><div>two</div>line<br>break"
                                      "<!-- c@o.mm --><p data-x=\"at@tri.bute\">end</p></body></html>");
    EXPECT_EQ(text, "T\nivan\nivan@example.org\none\ntwo\nline\nbreak\nend\n");
}

TEST(HtmlText, MailtoTargetsFollowTheText)
{
    const std::string text
        = bodyText("<a href=\"&#109;ailto:sales%40example&#46;net?subject=Hi%40there\">Sales</a> "
                   "<a href=\" MAILTO:b@c.de\">B</a> <a href=\"https://x@y.example.com/\">web</a>"
                   "<map><area href=\"mailto:area@example.org\"></map>");
    EXPECT_EQ(text, "Sales B web\nsales@example.net\nb@c.de\narea@example.org\n");
    EXPECT_EQ(mailtoTarget("mailto:a%2Eb%40c.de,d@e.fg"), "a.b@c.de,d@e.fg");
    EXPECT_EQ(mailtoTarget("mailto:a%4"), "a%4"); // a cut escape stays as written
    EXPECT_EQ(mailtoTarget("mail:a@b.cd"), "");
}

TEST(HtmlText, TheDeclaredEncodingIsReadUnlessTheTextIsAlreadyConverted)
{
    const std::string latin1 = "<html><head><meta charset=\"iso-8859-1\"></head><body>Caf\xE9</body></html>";
    EXPECT_EQ(htmlText(latin1), "Caf\u00E9\n");
    EXPECT_EQ(htmlText("<html><body>Caf\u00E9</body></html>"), "Caf\u00E9\n"); // undeclared UTF-8
    EXPECT_EQ(htmlText("<html><body>Caf\xE9</body></html>"), "Caf\u00E9\n"); // undeclared, not UTF-8
    const std::string converted
        = "<html><head><meta charset=\"iso-8859-1\"></head><body>Caf\u00E9</body></html>";
    EXPECT_EQ(htmlText(converted, HtmlEncoding::Utf8), "Caf\u00E9\n");
}

TEST(HtmlText, ZeroBytesAreIgnoredAndDoNotEndThePage)
{
    EXPECT_EQ(bodyText("a\0b <p>c&#64;d.ef\0</p>"s), "ab \nc@d.ef\n");
}

TEST(HtmlText, PagesAreToldByTheirMarkup)
{
    EXPECT_TRUE(looksLikeHtml("\xEF\xBB\xBF\n  <!doctype HTML><title>x</title>"));
    EXPECT_TRUE(looksLikeHtml("<!-- saved page -->\n<HTML><BODY>x</BODY></HTML>"));
    EXPECT_FALSE(looksLikeHtml("Notes about <html> tags"));
    EXPECT_FALSE(looksLikeHtml("<?xml version=\"1.0\"?><svg/>"));
}

} // namespace
} // namespace tessaly
