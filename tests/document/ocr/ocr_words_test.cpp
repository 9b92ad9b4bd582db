// The rules that keep OCR from giving an address a page does not show, on words as OCR reads them.
#include "document/ocr/ocr_words.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessaly {
namespace {

// Words from `lines`, one line a string, words between blanks; a word written "word~70" was read
// with confidence 70, others with 99, and one written "word^" is a word of the language. Each line
// is a paragraph, as OCR reads the entries of a list, unless `paragraphs` is false.
std::vector<OcrWord> wordsOf(const std::vector<std::string>& lines, bool paragraphs = true)
{
    std::vector<OcrWord> words;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        bool first = true;
        for (std::string text; in >> text; first = false) {
            float confidence = 99;
            if (const auto mark = text.find('~'); mark != std::string::npos) {
                confidence = std::stof(text.substr(mark + 1));
                text.resize(mark);
            }
            const bool inDictionary = text.ends_with('^');
            if (inDictionary)
                text.pop_back();
            words.push_back({text, confidence, first, first && paragraphs, inDictionary, {}});
        }
    }
    return words;
}

TEST(OcrWords, AddressesWrappedAfterAHyphenOrADotAreReadWholeOrNotAtAll)
{
    // Lines of one paragraph, as in running text.
    const std::pair<std::vector<std::string>, std::string> text[] = {
        // Wrapped after a hyphen, in the local part or the domain, and read as a dash.
        {{"write to support-", "team@idle-loop.de today"}, "write to support-team@idle-loop.de\ntoday\n"},
        {{"write to ann@idle\u2014", "loop.de"}, "write to ann@idle-loop.de\n\n"},
        // A dash that ends a line of prose stays a dash.
        {{"a pause \u2014", "Then more"}, "a pause \u2014\nThen more\n"},
        // Wrapped after a dot in the domain, and in a local part.
        {{"Aino Holm: yann.ellwood9@lumen.", "nl; fax 688"}, "Aino Holm: yann.ellwood9@lumen.nl;\nfax 688\n"},
        {{"tel. 727 8621, joel.hr.", "dept@mail.solo.de"}, "tel. 727 8621, joel.hr.dept@mail.solo.de\n\n"},
        {{"to press.office @ office.", "lumen.org.uk now"}, "to press.office @ office.lumen.org.uk\nnow\n"},
        {{"go to elli.", "okoro6@cobalt.org.uk who answers"},
            "go to elli.okoro6@cobalt.org.uk\nwho answers\n"},
        // The "@" and domain split off the word, and on a line of their own.
        {{"tel. 727 8621, joel.hr.", "dept @mail.solo.de"}, "tel. 727 8621, joel.hr.dept @mail.solo.de\n\n"},
        {{"E-mail: olof.lost-and-found", "@ belltower.io"}, "E-mail: olof.lost-and-found @ belltower.io\n\n"},
        // What ends in a dot but cannot start a local part is not joined, and the address is left out.
        {{"go to |.", "kowalski@atelier-10.ch who"}, "go to |.\nwho\n"},
        // So is one after a line's end that OCR could not read.
        {{"Dolores Lillie <1 1 yar~40", "hill8@tollgate.ac.nz>"}, "Dolores Lillie <1 1 yar\n\n"},
        // Specks of dirt read before the next line's address hide whether it continues the line
        // before: it is left out where it may, and kept where it may not.
        {{"go to marco.", "* bloom3@hollow-oak.org.uk in"}, "go to marco.\n* in\n"},
        {{"go to marco_o-", "we~80 neill@mx1.lowfield.co.uk now"}, "go to marco_o-\nwe now\n"},
        {{"With regards,", "* ann@lumen.nl"}, "With regards,\n* ann@lumen.nl\n"},
        // A sentence that ends after an address is not joined with the next line's capital.
        {{"write to ann@lumen.nl.", "Thank you"}, "write to ann@lumen.nl.\nThank you\n"},
    };
    for (const auto& [lines, laidOut] : text)
        EXPECT_EQ(layOutOcrWords(wordsOf(lines, false)), laidOut) << lines.front();

    // Entries of a list, each a paragraph: a plain word and a full stop may end a sentence or start
    // a local part, and neither is given; an initial starts one.
    const std::pair<std::vector<std::string>, std::string> list[] = {
        {{"go to elli.", "okoro6@cobalt.org.uk who answers"}, "go to elli.\n\nwho answers\n"},
        {{"go to elli.", "okoro6 @cobalt.org.uk who answers"}, "go to elli.\n\nwho answers\n"},
        {{"go to l.", "kowalski@atelier-10.ch who"}, "go to l.kowalski@atelier-10.ch\n\nwho\n"},
        // After "at" or a label no sentence ends in a lower-case word: the address starts there.
        {{"reachable at joel.", "studio-101@ollo.org, keeps"},
            "reachable at joel.studio-101@ollo.org,\n\nkeeps\n"},
        {{"Illya Ilves: wilma.", "lowell@alder.com; fax"}, "Illya Ilves: wilma.lowell@alder.com;\n\nfax\n"},
        {{"tel. 929 9792, hallie.", "orders@pixel11.nl"}, "tel. 929 9792, hallie.orders@pixel11.nl\n\n\n"},
        {{"Paolo Silva <press.", "office@staff.solo.eu>"}, "Paolo Silva <press.office@staff.solo.eu>\n\n\n"},
        // A word of the language after running text ends a sentence, and the next line's address
        // starts there; after a word that leads to an address it may start one.
        {{"as agreed by telephone.^", "kalle@post.stillwater.se (room"},
            "as agreed by telephone.\n\nkalle@post.stillwater.se (room\n"},
        {{"will be glad to help.^", "orders@flint.com"}, "will be glad to help.\n\n\n"},
        {{"will be glad to help.", "orders@flint.com"}, "will be glad to help.\n\n\n"},
        // A word in small letters may have lost its hyphen at the line's end; digits did not.
        {{"oliver", "ellwood@willow-lane.org.uk (room"}, "oliver\n\n(room\n"},
        {{"fax 738 7827", "ann@alder.nl (room"}, "fax 738 7827\n\nann@alder.nl (room\n"},
        // A line's end OCR misread ("oO:" for "o.") may have held the start of the next line's address.
        {{"reachable ak oO:", "achebe@solo.io, keeps"}, "reachable ak oO:\n\nkeeps\n"},
        // A lone letter may be an initial whose full stop OCR lost ("L" for "l.").
        {{"as agreed by telephone.^", "L", "rosello@mail.loom.com (room"},
            "as agreed by telephone.\n\nL\n\n(room\n"},
        // An address that may have lost its last label to the next line, and one that did not.
        {{"write to ann@lumen.co", "uk today"}, "write to\n\nuk today\n"},
        {{"write to ann@lumen.co", "in^ the^ morning^"}, "write to ann@lumen.co\n\nin the morning\n"},
        {{"write to ann@lumen.co;", "uk today"}, "write to ann@lumen.co;\n\nuk today\n"},
        // OCR's dictionary holds "Uk", read for the label with a capital.
        {{"write to ann@lumen.co.", "Uk,^ keeps"}, "write to\n\nUk, keeps\n"},
        {{"write to ann@lumen.co.", "In^ the^ morning^"}, "write to ann@lumen.co.\n\nIn the morning\n"},
        // Wrapped twice: each line continues it, but not past its end.
        {{"tel. 344 3030, noel_wallin@willow-", "lane.co.", "uk"},
            "tel. 344 3030, noel_wallin@willow-lane.co.uk\n\n\n\n\n"},
        {{"tel. 716 9435, k85@in.nord-", "l1nk.online~80", "aino-silva@flint.online (room"},
            "tel. 716 9435,\n\n\n\naino-silva@flint.online (room\n"},
    };
    for (const auto& [lines, laidOut] : list)
        EXPECT_EQ(layOutOcrWords(wordsOf(lines)), laidOut) << lines.front();
}

TEST(OcrWords, DoubtfulOrCutAddressesAreLeftOutWithTheWordsSplitOffBesideThem)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"mail lillie15@bluefin.eu now"}, "mail lillie15@bluefin.eu now\n"},
        {{"mail lillie15@bluefin.eu~62 now"}, "mail now\n"},
        // l and 1 side by side, three l in a row, l beside a digit: OCR cannot tell l from 1 there.
        {{"mail lillie1l@bluefin.eu now"}, "mail now\n"},
        {{"mail kalle@mail.pixelll.io or kalle@mail.pixell1.io now"}, "mail or now\n"},
        {{"mail j.holm@wool-1l.org now"}, "mail now\n"},
        {{"mail teaml0@stillwater.io or sales0l@flint.se now"}, "mail or now\n"},
        {{"mail ann@o1dmill.de or ann@nord-l1nk.de now"}, "mail or ann@nord-l1nk.de now\n"},
        {{"mail ann@nord-11nk.de or ann@pixel11.de now"}, "mail or ann@pixel11.de now\n"},
        // Digits after a word may end a name OCR split in two.
        {{"to villalobos 14@eu.lowfield.org.uk now"}, "to villalobos now\n"},
        {{"to dahl1 S@example.org now"}, "to dahl1 now\n"},
        // A part of an address OCR split off with a blank, or an initial read as a digit.
        {{"go to bill -hollis5@dept.belltower.fi now"}, "go to bill now\n"},
        {{"go to 1.tollefsen@idle-loop.de now"}, "go to now\n"},
        {{"go to _ellwood@mail.atelier-10.io now"}, "go to now\n"},
        {{"go to joel.ops\u2014-2024@staff.lumen.net now"}, "go to now\n"},
        {{"go to \"joel@staff.lumen.net\" now"}, "go to \"joel@staff.lumen.net\" now\n"},
        // The part split off keeps its bracket: the address is judged whole.
        {{"go to <nell_ wa11in@coolio.travel> now"}, "go to now\n"},
        // A local part OCR split at a blank between two letters; a web address before one is not one.
        {{"E-mail: lola.hol m@hill-top.info"}, "E-mail: lola.hol\n"},
        {{"see www.lumen.org ann@lumen.org"}, "see www.lumen.org ann@lumen.org\n"},
        // l beside other digits is common in names.
        {{"mail hill2@coolio.eu and o-neill38@alder.io now"},
            "mail hill2@coolio.eu and o-neill38@alder.io now\n"},
        // The doubt may be in a word OCR split off beside the "@".
        {{"mail maya.~40 jensen @ bluefin.eu now"}, "mail now\n"},
        // A domain without its last label (cut at a column's edge) is not an address of the page.
        {{"write to olof.dijkstra@bluefin.n and"}, "write to and\n"},
        {{"write to evlahos@alumni.alder"}, "write to\n"},
        // A full stop beside an i read as one, a 0 after a figure read as o; an initial i before a
        // name in i is written so.
        {{"write elliiachebe1@stillwater.com"}, "write\n"},
        {{"write lindqvist3o@lowfield.co.uk"}, "write\n"},
        {{"write gallery-1o1@lowfield.co.uk"}, "write\n"},
        {{"write iilves@wool-ll.com.au"}, "write iilves@wool-ll.com.au\n"},
        {{"the.library@office.pixel1 1.travel (room"}, "1.travel (room\n"},
        // Prose with an "@" is left alone.
        {{"12 units @ 4.50 each"}, "12 units @ 4.50 each\n"},
    };
    for (const auto& [lines, text] : cases)
        EXPECT_EQ(layOutOcrWords(wordsOf(lines)), text) << lines.front();
}

TEST(OcrWords, CapitalLettersReadForLettersOrDigitsInALowerCaseAddressAreMended)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Itollefsen@polar-lab.travel", "ltollefsen@polar-lab.travel\n"},
        {"isla@eu.nord-Iink.fi", "isla@eu.nord-link.fi\n"},
        {"salesO1@polar-lab.online", "sales01@polar-lab.online\n"},
        {"hollisS3@mx1.lumen.ac.nz", "hollis53@mx1.lumen.ac.nz\n"},
        {"mail.hOllis@mx1.lumen.ac.nz", "mail.hollis@mx1.lumen.ac.nz\n"},
        {"|.ilves@lists.gallery-101.org", "l.ilves@lists.gallery-101.org\n"},
        {"o.hollis@mx1.wool-lL.fi", "o.hollis@mx1.wool-ll.fi\n"},
        // (the blank OCR saw after the full stop is closed afterwards, over the whole text)
        {"E-mail: gillian. Lowell3@stillwater.net", "E-mail: gillian. lowell3@stillwater.net\n"},
        // A capital shaped as its small letter, read too large; only a domain's case does not matter.
        {"kalle@in.mill-Pond.ac.nz", "kalle@in.mill-pond.ac.nz\n"},
        {"mcPherson@mill-pond.de", "mcPherson@mill-pond.de\n"},
        // An L before a full stop is an l; one that starts a name may be an "l." with its stop lost.
        {"L.villalobos@lumen.online", "l.villalobos@lumen.online\n"},
        {"write Loldfield@mail.cobalt.net", "write\n"},
        // An S at the end of a name may be an s or a 5, an O beside an l an o or a 0.
        {"write paolo.wallinS@polar-lab.travel", "write\n"},
        {"write salesOl@flint.se", "write\n"},
        // An O or S beside the figure it would be is most often that figure read twice.
        {"write hillS58@nord-l1nk.eu", "write\n"},
        {"write emil.salesO01@ollo.net", "write\n"},
        {"write Llindqvist@willow-lane.info", "write\n"},
        // An L after a capital I is most often an l whose full stop OCR took for its foot.
        {"write lilly@wool-ILac.nz", "write\n"},
        // An address written with capitals keeps them.
        {"Ian.Olsen@Example.COM", "Ian.Olsen@Example.COM\n"},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(layOutOcrWords(wordsOf({line})), text) << line;
}

// `words` placed as OCR finds them on a page: each line 40 pixels below the one before, each word
// 200 pixels right of the one before.
std::vector<OcrWord> placed(std::vector<OcrWord> words)
{
    int line = -1;
    int column = 0;
    for (OcrWord& word : words) {
        if (word.startsLine) {
            ++line;
            column = 0;
        }
        word.boxes = {{column * 200, line * 40, column * 200 + 180, line * 40 + 30}};
        ++column;
    }
    return words;
}

TEST(OcrWords, AnAddressRightAfterAWordOfSmallLettersMayHaveLostAnUnderscoreBetweenThem)
{
    const std::pair<std::string, std::string> cases[] = {
        {"mail to bloom@atelier-10.online now", "mail to bloom@atelier-10.online now\n"},
        {"write to the bloom@atelier-10.online now", "write to the bloom@atelier-10.online now\n"},
        {"mail ann@solo.fi or bloom@atelier-10.online", "mail ann@solo.fi or bloom@atelier-10.online\n"},
        {"Aino bloom@atelier-10.online now", "Aino bloom@atelier-10.online now\n"},
        {"mail aino bloom@atelier-10.online now", "mail aino now\n"},
        {"at dolores^ oldfield@ollo.de, now", "at dolores now\n"},
    };
    for (const auto& [line, text] : cases)
        EXPECT_EQ(layOutOcrWords(wordsOf({line})), text) << line;
}

TEST(OcrWords, AnAddressWithAnIWhereThePictureShowsNoDotIsLeftOut)
{
    std::vector<OcrWord> words = wordsOf({"write to milo_viahos@hill-top.se today"});
    words[2].marksMissing = true;
    EXPECT_EQ(layOutOcrWords(words), "write to today\n");
    // Read again alike, it is still left out: a second reading sees the same i.
    const ReadAgain alike = [](const OcrBox&, int) { return std::string("milo_viahos@hill-top.se"); };
    EXPECT_EQ(layOutOcrWords(placed(words), kSureAddressCharacter, alike), "write to today\n");
    // The same where it is the part after a line's end of a wrapped address.
    std::vector<OcrWord> wrapped = wordsOf({"write to ottilie-", "okoro@toligate.eu today"});
    wrapped[3].marksMissing = true;
    EXPECT_EQ(layOutOcrWords(wrapped), "write to\n\ntoday\n");
}

TEST(OcrWords, AnAddressReadWithLittleConfidenceOrJoinedOverABlankIsKeptOnlyWhereASecondReadingAgrees)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> secondReading; // what reading again gives on each line
        std::string laidOut;
    };
    const Case cases[] = {
        // Alike, but for letter case, the brackets around it and the kind of dash.
        {{"write to^ team10@bluefin.nl~87 today"}, {"<Team10@bluefin.nl>,"},
            "write to team10@bluefin.nl today\n"},
        {{"write to^ support-~80", "team@idle-loop.de today"}, {"support\u2014", "team@idle-loop.de"},
            "write to support-team@idle-loop.de\ntoday\n"},
        {{"mail^ olsson55 @alder.nl~86 now"}, {"olsson55@alder.nl"}, "mail olsson55 @alder.nl now\n"},
        // Joined over the blank OCR saw beside a narrow 1, where the second reading agrees.
        {{"mail^ elli.holm@pixel1 1.info now"}, {"elli.holm@pixel1 1.info"},
            "mail elli.holm@pixel11.info now\n"},
        {{"mail^ elli.holm@pixel1 1.info now"}, {"elli.holm@pixel1 l.info"}, "mail now\n"},
        // A hyphen read beside a dash is one hyphen where the second reading agrees.
        {{"go to^ oliver-\u2014ellwood@polar-lab.com now"}, {"<oliver-ellwood@polar-lab.com>"},
            "go to oliver-ellwood@polar-lab.com now\n"},
        {{"go to^ oliver-\u2014ellwood@polar-lab.com now"}, {"oliver-eliwood@polar-lab.com"}, "go to now\n"},
        // Another reading, or none.
        {{"write to^ team10@bluefin.nl~87 today"}, {"teaml0@bluefin.nl"}, "write to today\n"},
        {{"write to^ support-~80", "team@idle-loop.de today"}, {"support-", "tearn@idle-loop.de"},
            "write to\ntoday\n"},
        {{"write to^ team10@bluefin.nl~87 today"}, {""}, "write to today\n"},
        // Read alike, but too unsure of a character the first time.
        {{"write to team10@bluefin.nl~50 today"}, {"team10@bluefin.nl"}, "write to today\n"},
    };
    for (const Case& c : cases) {
        const ReadAgain readAgain = [&](const OcrBox& part, int) {
            return c.secondReading.at(static_cast<std::size_t>(part.top / 40));
        };
        EXPECT_EQ(
            layOutOcrWords(placed(wordsOf(c.lines, false)), kSureAddressCharacter, readAgain), c.laidOut)
            << c.lines.front();
        // Without a second reading such an address is left out.
        EXPECT_EQ(layOutOcrWords(placed(wordsOf(c.lines, false))).find('@'), std::string::npos)
            << c.lines.front();
    }
    // A second reading misreads too: where it differs and a third reading, the next way, gives the
    // first again, the address is kept; where that differs too, it is left out.
    const auto ways = [](std::vector<std::string> readings) {
        return ReadAgain(
            [readings](const OcrBox&, int way) { return readings.at(static_cast<std::size_t>(way)); });
    };
    const std::vector<OcrWord> unsure = placed(wordsOf({"write to^ team10@bluefin.nl~87 today"}));
    EXPECT_EQ(layOutOcrWords(unsure, kSureAddressCharacter, ways({"teaml0@bluefin.nl", "team10@bluefin.nl"})),
        "write to team10@bluefin.nl today\n");
    EXPECT_EQ(
        layOutOcrWords(unsure, kSureAddressCharacter, ways({"teaml0@bluefin.nl", "tearn10@bluefin.nl"})),
        "write to today\n");
    // An address read surely is not read again.
    int reads = 0;
    const ReadAgain counted = [&](const OcrBox&, int) {
        ++reads;
        return std::string();
    };
    EXPECT_EQ(
        layOutOcrWords(placed(wordsOf({"write to^ team10@bluefin.nl"})), kSureAddressCharacter, counted),
        "write to team10@bluefin.nl\n");
    EXPECT_EQ(reads, 0);
}

TEST(OcrWords, AnAddressWhoseLastLetterTheAddressModelReadsAsAFigureIsLeftOut)
{
    // The model reads the printed parts of the address up to a little past its "@", the line before
    // a wrap first; each part asked for is noted as "top:left-right".
    std::vector<std::string> asked;
    const auto model = [&](std::vector<std::string> readings) {
        asked.clear();
        return ReadAsAddress([&asked, readings](const OcrBox& part) {
            asked.push_back(std::to_string(part.top) + ":" + std::to_string(part.left) + "-"
                + std::to_string(part.right));
            return readings.at(static_cast<std::size_t>(part.top / 40));
        });
    };
    const std::vector<OcrWord> sure = placed(wordsOf({"write to^ oliver.tollefseng@atelier-10.online now"}));
    EXPECT_EQ(layOutOcrWords(sure, kSureAddressCharacter, {}, model({"oliver.tollefsen9@ate\n"})),
        "write to now\n");
    // The word of 35 characters, 180 pixels wide, is read as far as its 21st: the "@" and three more.
    EXPECT_EQ(asked, (std::vector<std::string> {"0:400-508"}));
    EXPECT_EQ(layOutOcrWords(sure, kSureAddressCharacter, {}, model({"oliver.tollefseng@ate\n"})),
        "write to oliver.tollefseng@atelier-10.online now\n");
    // Where the model cannot read, the address stands as the rest of the rules leave it.
    EXPECT_EQ(layOutOcrWords(sure, kSureAddressCharacter, {}, model({""})),
        "write to oliver.tollefseng@atelier-10.online now\n");
    const std::vector<OcrWord> wrapped
        = placed(wordsOf({"write to^ sofia.", "bellinis@office.lowfield.co.uk now"}, false));
    EXPECT_EQ(layOutOcrWords(wrapped, kSureAddressCharacter, {}, model({"sofia. ", "bellini5@off"})),
        "write to\nnow\n");
    // Joined over the line's end, it is one word printed in two parts, each read whole.
    EXPECT_EQ(asked, (std::vector<std::string> {"0:400-580", "40:0-180"}));
    // A local part that ends in a figure is not read again: no figure can stand for it.
    EXPECT_EQ(layOutOcrWords(placed(wordsOf({"write to^ okoro35@lumen.se"})), kSureAddressCharacter, {},
                  model({"okoro3s@lumen.se"})),
        "write to okoro35@lumen.se\n");
    EXPECT_TRUE(asked.empty());
}

TEST(OcrWords, TopLevelDomainsComeFromThePublicSuffixList)
{
    for (const char* label : {"com", "uk", "museum", "travel", "NL", "info"})
        EXPECT_TRUE(isTopLevelDomain(label)) << label;
    for (const char* label : {"", "n", "alder", "pixel1", "c0m", "a"})
        EXPECT_FALSE(isTopLevelDomain(label)) << label;
}

} // namespace
} // namespace tessaly
