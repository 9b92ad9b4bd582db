#include "document/text_encoding.h"
#include "document/web/html_signature.h"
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

// Named references with the code points HTML assigns them, written out here rather than taken
// from the decoder's own table: a wrong entry in that table shows. Legacy names without ";",
// names of characters outside the first plane, and names of two code points included.
TEST(HtmlText, EveryNamedReferenceDecodes)
{
    struct Named {
        const char* name;
        std::u32string text;
    };
    const Named known[] = {
        {"amp;", U"\u0026"},
        {"amp", U"\u0026"},
        {"AMP", U"\u0026"},
        {"lt;", U"\u003C"},
        {"GT;", U"\u003E"},
        {"quot;", U"\u0022"},
        {"apos;", U"\u0027"},
        {"commat;", U"\u0040"},
        {"period;", U"\u002E"},
        {"lowbar;", U"\u005F"},
        {"plus;", U"\u002B"},
        {"hyphen;", U"\u2010"},
        {"nbsp;", U"\u00A0"},
        {"copy", U"\u00A9"},
        {"reg;", U"\u00AE"},
        {"pound;", U"\u00A3"},
        {"yen", U"\u00A5"},
        {"szlig;", U"\u00DF"},
        {"eacute", U"\u00E9"},
        {"Eacute;", U"\u00C9"},
        {"uuml;", U"\u00FC"},
        {"Aring;", U"\u00C5"},
        {"euro;", U"\u20AC"},
        {"ndash;", U"\u2013"},
        {"mdash;", U"\u2014"},
        {"lsquo;", U"\u2018"},
        {"rdquo;", U"\u201D"},
        {"hellip;", U"\u2026"},
        {"trade;", U"\u2122"},
        {"Alpha;", U"\u0391"},
        {"omega;", U"\u03C9"},
        {"rarr;", U"\u2192"},
        {"infin;", U"\u221E"},
        {"ne;", U"\u2260"},
        {"Afr;", U"\U0001D504"},
        {"Aopf;", U"\U0001D538"},
        {"Ascr;", U"\U0001D49C"},
        {"NotEqualTilde;", U"\u2242\u0338"},
        {"nvlt;", U"\u003C\u20D2"},
        {"nvgt;", U"\u003E\u20D2"},
        {"bne;", U"\u003D\u20E5"},
        {"fjlig;", U"\u0066\u006A"},
        {"ThickSpace;", U"\u205F\u200A"},
        {"race;", U"\u223D\u0331"},
        {"acE;", U"\u223E\u0333"},
        {"nsubE;", U"\u2AC5\u0338"},
        {"lvertneqq;", U"\u2268\uFE00"},
        {"caps;", U"\u2229\uFE00"},
        {"nang;", U"\u2220\u20D2"},
        {"NotLessLess;", U"\u226A\u0338"},
    };
    for (const Named& named : known) {
        std::string expected = "x";
        for (const char32_t c : named.text)
            appendUtf8(expected, c);
        expected += " y\n";
        EXPECT_EQ(bodyText("x&"s + named.name + " y"), expected) << named.name;
    }

    // Every other name the decoder knows reads as something, not as its own name.
    struct Entry {
        const char* name;
        char32_t first;
        char32_t second;
    };
    static constexpr Entry kTable[] = {
#include "document/web/html_named_references.inc"
    };
    for (const Entry& entry : kTable) {
        if (entry.first < 0x20)
            continue; // tab and line feed fold like spaces
        const std::string text = "x&"s + entry.name + " y";
        EXPECT_NE(bodyText(text), text + "\n") << entry.name;
    }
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

// Pages hide a decoy inside an address; the text read is what a browser shows.
TEST(HtmlText, TextThePageHidesIsLeftOut)
{
    struct Case {
        const char* page; // the body, style elements included
        const char* text;
    };
    const Case cases[] = {
        // Style attributes, the hidden attribute and elements that are never rendered.
        {"jo<span style=\"display:none\">xyz</span>hn@example.org", "john@example.org\n"},
        {"jo<span style=\"DISPLAY : None\">xyz</span>hn@example.org", "john@example.org\n"},
        {"jo<div style=\"display:none\">xyz</div>hn@example.org", "john@example.org\n"}, // no box, no break
        {"jo<span style=\"visibility: hidden\">xyz</span>hn@example.org", "john@example.org\n"},
        {"jo<span style=\"color:red;/*display:none*/\">an</span>@example.org", "joan@example.org\n"},
        {"jo<span hidden>xyz</span>hn@example.org", "john@example.org\n"},
        {"jo<template><p>xyz@example.org</p></template>hn@example.org", "john@example.org\n"},
        // Visibility is inherited and a child may show itself again; display none hides its whole subtree.
        {"<div style=\"visibility:hidden\">a@b.org <span style=\"visibility:visible\">c@d.org</span></div>",
            "c@d.org\n"},
        {"<div style=\"display:none\"><span style=\"display:inline\">a@b.org</span></div>ok", "ok\n"},
        // Rules of the page's own sheets: type, class, id and attribute selectors, combinators, lists.
        {"<style>.d{display:none}</style>jo<span class=\"x d\">xyz</span>hn@example.org",
            "john@example.org\n"},
        {"<style>em{display:none}</style>jo<em>xyz</em>hn@example.org", "john@example.org\n"},
        {"<style>#k{visibility:hidden}</style>jo<b id=\"k\">xyz</b>hn@example.org", "john@example.org\n"},
        {"<style>[data-d]{display:none}</style>jo<i data-d>xyz</i>hn@example.org", "john@example.org\n"},
        {"<style>[data-d=\"h\"]{display:none}</style>jo<i data-d=\"s\">an</i><i data-d=h>x</i>@example.org",
            "joan@example.org\n"},
        {"<style>.a, p .b {display:none}</style>jo<i class=a>x</i>hn<p>@<b class=b>y</b>ex.org</p>",
            "john\n@ex.org\n"},
        {"<style>.box span{display:none}</style><div class=box><p>jo<span>x</span>hn@ex.org</p></div>",
            "john@ex.org\n"},
        {"<style>.box > span{display:none}</style><div class=box><p>jo<span>an</span>@ex.org</p></div>",
            "joan@ex.org\n"},
        {"<style>.box > span{display:none}</style><div class=box>jo<span>x</span>hn@ex.org</div>",
            "john@ex.org\n"},
        // A sheet after the text still applies; a sheet for print, or in inert template content, does not.
        {"jo<span class=d>xyz</span>hn@example.org<style>.d{display:none}</style>", "john@example.org\n"},
        {"<style media=\"print\">.d{display:none}</style>jo<span class=d>an</span>@ex.org", "joan@ex.org\n"},
        {"<style>@media print{.d{display:none}}</style>jo<span class=d>an</span>@ex.org", "joan@ex.org\n"},
        {"<style>@media screen and (min-width:40em){.d{display:none}}</style>jo<i class=d>x</i>hn@ex.org",
            "john@ex.org\n"},
        {"<style>@media (max-width:600px){.d{display:none}}</style>jo<i class=d>an</i>@ex.org",
            "joan@ex.org\n"},
        {"<template><style>.d{display:none}</style></template>jo<span class=d>an</span>@ex.org",
            "joan@ex.org\n"},
        // Selectors not taken here hide nothing rather than guess.
        {"<style>a:hover, .x + .d, ::before{display:none}</style>jo<span class=x></span><span "
         "class=d>an</span>"
         "@ex.org",
            "joan@ex.org\n"},
        // A hidden link's target is not read either.
        {"<a href=\"mailto:hid@example.org\" hidden>x</a><a href=\"mailto:shown@example.org\">y</a>",
            "y\nshown@example.org\n"},
        // A sheet can show what the hidden attribute hides, and turn a block into a run of text.
        {"<style>[hidden]{display:inline}</style>jo<span hidden>an</span>@ex.org", "joan@ex.org\n"},
        {"<style>div.i{display:inline}</style>jo<div class=i>an</div>@ex.org", "joan@ex.org\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bodyText(c.page), c.text) << c.page;
}

// When rules disagree the cascade decides: !important, then the style attribute, then specificity,
// then the later rule.
TEST(HtmlText, TheCascadeDecidesBetweenRules)
{
    struct Case {
        const char* sheet;
        const char* style; // the decoy's style attribute
        bool hidden;
    };
    const Case cases[] = {
        {".d{display:none} #k{display:inline}", "", false}, // an id outweighs a class
        {"#k{display:inline} .d{display:none}", "", false}, // whatever the order
        {"span.d{display:none} .d{display:inline}", "", true}, // a class and a type outweigh a class
        {".d{display:none} .e{display:inline}", "", false}, // equal weight: the later rule
        {".e{display:inline} .d{display:none}", "", true},
        {".d{display:none !important} #k{display:inline}", "", true},
        {".d{display:none !important} .d{display:inline}", "", true},
        {".d{display:none}", "display:inline", false}, // the style attribute outweighs the sheet
        {".d{display:inline}", "display:none", true},
        {".d{display:none!important}", "display:inline", true}, // but not an important rule
        {".d{display:none !important}", "display:inline !important", false},
        {".d{display:none; display:inline}", "", false}, // the later declaration in a block
        {".d{display:none !important; display:inline}", "", true},
        {".d{visibility:hidden} #k{visibility:visible}", "", false},
        {"div .d{visibility:hidden}", "visibility:inherit", false}, // the parent's visible
    };
    for (const Case& c : cases) {
        const std::string page = "<style>"s + c.sheet + "</style><div>jo<span id=k class=\"d e\" style=\""
            + c.style + "\">xyz</span>hn@example.org</div>";
        EXPECT_EQ(bodyText(page), c.hidden ? "john@example.org\n" : "joxyzhn@example.org\n")
            << c.sheet << " / " << c.style;
    }
}

// Sheets made to exhaust the reader end with the page's text: brackets nested a million deep, and
// a block that never closes, which takes the rest of the sheet as a browser does.
TEST(HtmlText, HostileSheetsStillGiveThePage)
{
    const std::string deep
        = "<style>.d{display:none} x" + std::string(1 << 20, '(') + "</style>jo<i class=d>x</i>hn@ex.org";
    EXPECT_EQ(bodyText(deep), "john@ex.org\n");
    const std::string brackets
        = "<style>.d{display:none} " + std::string(1 << 20, '[') + "</style>jo<i class=d>x</i>hn@ex.org";
    EXPECT_EQ(bodyText(brackets), "john@ex.org\n");
    const std::string unclosed = "<style>.d{display:none} .e{display:none; .f{display:inline}</style>"
                                 "jo<i class=d>x</i>hn<i class=e>y</i><i class=f>@ex.org</i>";
    EXPECT_EQ(bodyText(unclosed), "john@ex.org\n");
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
