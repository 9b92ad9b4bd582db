#include "document/ocr/ocr_words.h"

#include "document/ocr/address_rereading.h"
#include "document/ocr/figure_check.h"
#include "document/page_text.h"

#include <algorithm>
#include <array>
#include <span>

namespace tessaly {
namespace {

// Every top-level domain, sorted, from the public suffix list the build was made with.
constexpr auto kTopLevelDomains = std::to_array<std::string_view>({
#include "ocr_top_level_domains.inc"
});

bool isSmallLetter(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isLowerOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool isLetterOrDigit(char c)
{
    return isLowerOrDigit(c) || isCapital(c);
}

// `text` with its capital letters made small.
std::string lowered(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (isCapital(c))
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool contains(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}

// `word` with the dash that ends it as a hyphen: OCR reads a hyphen at a line's end now and then as
// a dash, and a wrapped address holds a hyphen.
std::string withFinalHyphen(std::string word)
{
    for (const std::string_view dash : kDashesReadForHyphens) {
        if (word.ends_with(dash)) {
            word.resize(word.size() - dash.size());
            word.push_back('-');
            break;
        }
    }
    return word;
}

// A word's text after the brackets and quotes that open it ("<anna." is "anna.").
std::string_view withoutOpening(std::string_view word)
{
    while (!word.empty() && (word.front() == '<' || word.front() == '(' || word.front() == '"'))
        word.remove_prefix(1);
    return word;
}

// Lower-case address characters with at least one letter or digit: what a local part's start holds.
bool isLocalPartStart(std::string_view text)
{
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return isLowerOrDigit(c) || c == '.' || c == '_' || c == '-';
    }) && std::ranges::any_of(text, isLowerOrDigit);
}

// The address characters a word starts with, when they begin in lower case or a digit: what the
// rest of a domain wrapped after a dot looks like ("com", "lilac.ch;").
bool continuesDomain(std::string_view word)
{
    return !word.empty() && isLowerOrDigit(word.front()) && !contains(word, '@');
}

enum class Wrap { None, Join, Carry, Doubtful };

// Whether `word` is one that may lead to an address in running text ("write to", "mail").
bool leadsToAddress(std::string_view word)
{
    constexpr std::string_view kLeadingToAddresses[]
        = {"at", "to", "via", "from", "cc", "email", "e-mail", "mail", "contact", "write", "reach"};
    return std::ranges::find(kLeadingToAddresses, word) != std::end(kLeadingToAddresses);
}

// Whether `previous`, the word before `last` at a line's end, says that an address starts with
// `last`: "at" ("reachable at joel."), a label ("E-mail:", "Ilves:"), or a list's comma before a
// word of no language ("tel. 929 9792, wilma."); or whether `last` opens one with a bracket
// ("<press."). No sentence ends in a lower-case word there.
bool introducesAddress(std::string_view previous, std::string_view last, bool lastInDictionary)
{
    return previous == "at" || (previous.size() > 1 && previous.back() == ':')
        || (previous.size() > 1 && previous.back() == ',' && !lastInDictionary) || last.starts_with('<');
}

// Whether `previous`, the word before a word of the language and a full stop at a line's end, is one
// of running text that no address follows ("by telephone.", "the receipts."): the line ends a
// sentence, and an address on the next line starts there. After the words that may lead to an
// address ("write to press.", "mail press.") it may be the address's start.
bool endsSentence(std::string_view previous)
{
    return !previous.empty() && std::ranges::all_of(previous, isSmallLetter) && !leadsToAddress(previous);
}

// Whether the line ending in `last` wraps an address that the line starting with `next` continues.
// `lastIsDomain`: `last` follows an "@"; `lastInDictionary`: it is a word of the language;
// `previous`: the word before it on its line, if any.
Wrap wrapBetween(std::string_view last, bool lastIsDomain, bool lastInDictionary, std::string_view next,
    bool nextIsAddress, bool sameParagraph, std::string_view previous)
{
    if (last.empty() || next.empty())
        return Wrap::None;
    // OCR sometimes puts an address's "@" and domain on a line of their own.
    if (next.front() == '@')
        return isAddressCharacter(last.back()) ? Wrap::Carry : Wrap::None;
    if (last.size() < 2)
        return Wrap::None;
    if (last.back() == '-')
        return isLetterOrDigit(next.front()) ? Wrap::Join : Wrap::None;
    if (last.back() != '.')
        return Wrap::None;
    const std::string_view before = withoutOpening(last.substr(0, last.size() - 1));
    if (lastIsDomain || contains(before, '@'))
        return continuesDomain(next) && !nextIsAddress ? Wrap::Join : Wrap::None;
    if (!nextIsAddress || !isLowerOrDigit(next.front()))
        return Wrap::None;
    if (!isLocalPartStart(before))
        return Wrap::Doubtful; // "|." may be "l." read with a bar, "Smith." a sentence's end
    // "joel.hr." and "l." are the start of a local part. "emil." may as well end a sentence: within
    // a paragraph it does not, as a sentence does not start with a lower-case address, unless it is
    // a word of the language ("receipts."), which OCR may have joined to the entry of a list after it;
    // nor does it after a word that introduces an address.
    const bool plainWord = before.size() > 1 && std::ranges::all_of(before, isSmallLetter);
    if (!plainWord || (sameParagraph && !lastInDictionary)
        || introducesAddress(previous, last, lastInDictionary))
        return Wrap::Join;
    return lastInDictionary && endsSentence(previous) ? Wrap::None : Wrap::Doubtful;
}

struct Line {
    std::vector<OcrWord> words;
    bool startsParagraph = false;
};

std::vector<Line> toLines(std::vector<OcrWord> words)
{
    std::vector<Line> lines;
    for (OcrWord& word : words) {
        if (lines.empty() || word.startsLine || word.startsParagraph)
            lines.push_back({{}, word.startsParagraph});
        lines.back().words.push_back(std::move(word));
    }
    return lines;
}

// Moves the first word of `next` to the end of `line`, with the word after it when it is a lone "@".
void carryFirstWord(Line& line, Line& next)
{
    const bool alone = next.words.front().text == "@";
    line.words.push_back(std::move(next.words.front()));
    next.words.erase(next.words.begin());
    if (alone && !next.words.empty())
        carryFirstWord(line, next);
}

// The number of words at the start of `line` that may be specks of dirt OCR read as marks or
// letters ("~", "we" read unsurely) rather than words of the text.
std::size_t leadingSpecks(const std::vector<OcrWord>& line, float sure)
{
    std::size_t specks = 0;
    while (specks + 1 < line.size()
        && ((!std::ranges::any_of(line[specks].text, isLetterOrDigit) && !contains(line[specks].text, '@'))
            || (line[specks].text.size() <= 2 && line[specks].confidence < sure)))
        ++specks;
    return specks;
}

// The last label of the domain after the last "@" of `text`, without the full stop of a sentence.
std::string_view lastDomainLabel(std::string_view text)
{
    const std::size_t at = text.rfind('@');
    std::size_t end = at + 1;
    while (end < text.size() && isAddressCharacter(text[end]))
        ++end;
    std::string_view domain = text.substr(at + 1, end - at - 1);
    while (!domain.empty() && (domain.back() == '.' || domain.back() == '-'))
        domain.remove_suffix(1);
    const std::size_t dot = domain.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : domain.substr(dot + 1);
}

// Whether `word`, ending a line before one that starts with an address, may be the start of the
// address with its hyphen lost: a word of no language in small letters ("oliver" for "oliver-").
bool mayHaveLostHyphen(const OcrWord& word)
{
    return !word.inDictionary && word.text.size() > 1 && std::ranges::all_of(word.text, isLowerOrDigit)
        && std::ranges::any_of(word.text, isSmallLetter);
}

// Whether `word` holds a capital letter right after a small one, as OCR reads a word it could not
// ("oO:" for "o."). Few words are written so ("McAllister" is); before an address on the next line,
// such a word leaves the address out, as it may have held its start.
bool holdsCapitalAfterSmall(std::string_view word)
{
    for (std::size_t i = 1; i < word.size(); ++i)
        if (isSmallLetter(word[i - 1]) && isCapital(word[i]))
            return true;
    return false;
}

// Whether `label` is a country's top-level domain of two letters that is no English word ("uk", "au",
// not "in" or "to"), in either case: OCR's dictionary holds some of them as abbreviations ("Uk").
bool isCountryCodeOfNoLanguage(std::string_view label)
{
    constexpr std::string_view kWords[] = {"am", "an", "as", "at", "be", "by", "do", "go", "he", "hi", "id",
        "if", "in", "is", "it", "me", "my", "no", "of", "on", "or", "so", "to", "tv", "up", "us", "we"};
    return label.size() == 2 && std::ranges::find(kWords, lowered(label)) == std::end(kWords);
}

// Whether `word`, ending a line before one that starts with an address, may be an initial and its
// full stop that start the address, the stop lost or taken for a letter's foot ("L" for "l.").
bool mayBeInitialThatLostStop(std::string_view word)
{
    return word.size() == 1 && (isLetterOrDigit(word.front()) || word.front() == '|');
}

// Whether the address ending a line in `word` may have lost its last label to the next line, which
// starts with `next`, where OCR lost the dot at the line's end or read the label's first letter as a
// capital ("lumen.co." / "Uk,"): its domain ends in a label that is most often a second level
// ("lumen.co", "alder.com") and the next line starts with a top-level domain of no language ("uk;").
bool mayHaveLostLastLabel(const OcrWord& word, const OcrWord& next)
{
    constexpr std::string_view kSecondLevels[] = {"ac", "co", "com", "edu", "gov", "net", "org"};
    std::string_view label = next.text;
    while (!label.empty() && std::string_view(",;:.>)").find(label.back()) != std::string_view::npos)
        label.remove_suffix(1);
    const std::string_view rest = label.empty() ? label : label.substr(1);
    const bool small = !label.empty() && (isSmallLetter(label.front()) || isCapital(label.front()))
        && std::ranges::all_of(rest, isSmallLetter);
    return contains(word.text, '@') && (isLetterOrDigit(word.text.back()) || word.text.back() == '.')
        && std::ranges::find(kSecondLevels, lastDomainLabel(word.text)) != std::end(kSecondLevels) && small
        && isTopLevelDomain(label) && (!next.inDictionary || isCountryCodeOfNoLanguage(label));
}

// Joins the address that `ending` ends in with the line `following` it, where that line continues it.
void joinLineEnd(Line& ending, Line& following, float sure)
{
    if (ending.words.empty() || following.words.empty())
        return;
    // Specks before a line's address hide whether the line before wraps it: where it may, the
    // address is left out, as it may be the end of one.
    if (const std::size_t specks = leadingSpecks(following.words, sure); specks > 0) {
        const OcrWord& last = ending.words.back();
        OcrWord& first = following.words[specks];
        const std::vector<OcrWord>& nextLine = following.words;
        const bool isAddress = contains(first.text, '@')
            || (specks + 1 < nextLine.size() && nextLine[specks + 1].text.starts_with('@'));
        const std::vector<OcrWord>& line = ending.words;
        const bool lastIsDomain = line.size() > 1 && line[line.size() - 2].text.ends_with('@');
        if (isAddress
            && (last.confidence < sure
                || wrapBetween(withFinalHyphen(last.text), lastIsDomain, last.inDictionary, first.text, true,
                       !following.startsParagraph, {})
                    != Wrap::None))
            first.confidence = 0;
        return;
    }
    OcrWord& last = ending.words.back();
    OcrWord& next = following.words.front();
    const std::string lastText = withFinalHyphen(last.text);
    // OCR may read the "@" of the next line's address as a word of its own, or split it off.
    const std::vector<OcrWord>& nextLine = following.words;
    const bool nextIsAddress
        = contains(next.text, '@') || (nextLine.size() > 1 && nextLine[1].text.starts_with('@'));
    // A domain OCR split off its "@" ("press.office @ office.").
    const std::vector<OcrWord>& line = ending.words;
    const bool lastIsDomain = line.size() > 1 && line[line.size() - 2].text.ends_with('@');
    const std::string_view previous = line.size() > 1 ? std::string_view(line[line.size() - 2].text) : "";
    Wrap wrap = wrapBetween(lastText, lastIsDomain, last.inDictionary, next.text, nextIsAddress,
        !following.startsParagraph, previous);
    // A line's end that OCR could not read, or a word that lost its hyphen there, may have held the
    // start of the next line's address.
    if (wrap == Wrap::None && nextIsAddress
        && (last.confidence < sure || mayHaveLostHyphen(last) || holdsCapitalAfterSmall(last.text)
            || mayBeInitialThatLostStop(last.text)))
        wrap = Wrap::Doubtful;
    if (wrap == Wrap::None && mayHaveLostLastLabel(last, next))
        last.confidence = 0;
    switch (wrap) {
    case Wrap::None:
        break;
    case Wrap::Doubtful:
        next.confidence = 0;
        break;
    case Wrap::Join: {
        last.text = lastText + next.text;
        last.confidence = std::min(last.confidence, next.confidence);
        last.boxes.insert(last.boxes.end(), next.boxes.begin(), next.boxes.end());
        // What was found doubtful in either part holds for the whole.
        last.marksMissing = last.marksMissing || next.marksMissing;
        last.dashesJoined = last.dashesJoined || next.dashesJoined;
        std::vector<OcrWord>& rest = following.words;
        rest.erase(rest.begin());
        // The "@" and domain OCR split off the joined word come along.
        if (!rest.empty() && rest.front().text.starts_with('@'))
            carryFirstWord(ending, following);
        break;
    }
    case Wrap::Carry:
        carryFirstWord(ending, following);
        break;
    }
}

void joinWrappedAddresses(std::vector<Line>& lines, float sure)
{
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // Where a join took the whole of the next line and the address still ends in a dot or a hyphen,
        // the line after that may continue it too ("noel_wallin@willow-" / "lane.co." / "uk").
        for (std::size_t next = i + 1; next < lines.size(); ++next) {
            joinLineEnd(lines[i], lines[next], sure);
            if (!lines[next].words.empty() || lines[i].words.empty()
                || !contains("-.", lines[i].words.back().text.back()))
                break;
        }
    }
}

// Whether an address that starts `word` may have lost the start of its local part to OCR, which often
// reads an underscore as a blank ("aino_bloom@" as "aino bloom@"): after a word of small letters on
// its line, unless it is one of running text before an address ("write to the kestrel-team@").
bool mayHaveLostUnderscore(const OcrWord& before, const OcrWord& word)
{
    constexpr std::string_view kBeforeAddresses[] = {"a", "an", "and", "by", "for", "in", "is", "of", "on",
        "or", "our", "the", "their", "this", "use", "with", "your"};
    return !word.startsLine && !before.text.empty() && std::ranges::all_of(before.text, isSmallLetter)
        && !leadsToAddress(before.text)
        && std::ranges::find(kBeforeAddresses, before.text) == std::end(kBeforeAddresses);
}

// Whether an address that starts `word` may be the end of one that OCR split at a blank it made up
// between two letters ("lola.hol m@"): after a word of small letters and digits with a dot or an
// underscore inside, as a local part has, on its line. A web address ("www.lumen.org") is not one.
bool mayHaveLostLocalPart(const OcrWord& before, const OcrWord& word)
{
    const std::string_view text = before.text;
    const std::string_view inside = text.substr(0, text.empty() ? 0 : text.size() - 1);
    return !word.startsLine && isLocalPartStart(text) && std::ranges::any_of(text, isSmallLetter)
        && isLowerOrDigit(text.back()) && (contains(inside, '.') || contains(inside, '_'))
        && !text.starts_with("www.");
}

// Whether `word` holds an "@" between address characters.
bool holdsAt(std::string_view word)
{
    for (std::size_t at = word.find('@'); at != std::string_view::npos; at = word.find('@', at + 1))
        if (at > 0 && at + 1 < word.size() && isAddressCharacter(word[at - 1])
            && isAddressCharacter(word[at + 1]))
            return true;
    return false;
}

// Whether `text`, words joined, holds an "@" between address characters and before a domain that
// ends in letters, as an address read with blanks beside its "@" does ("12 units @ 4.50" does not).
bool holdsSpacedAddress(std::string_view text)
{
    const std::size_t at = text.rfind('@');
    if (at == 0 || at + 1 >= text.size() || !isAddressCharacter(text[at - 1])
        || !isAddressCharacter(text[at + 1]))
        return false;
    std::size_t end = at + 1;
    while (end < text.size() && isAddressCharacter(text[end]))
        ++end;
    const char final = text[end - 1];
    return (final >= 'a' && final <= 'z') || (final >= 'A' && final <= 'Z') || final == '.';
}

// OCR reads l as a capital I or a bar (or an L after a small letter, a digit, a dot, a hyphen or an
// underscore, or before a full stop), and o, s, 0 and 5 as capital O and S, in addresses printed in
// lower case. Mends them where the address holds no other capital letter: beside a digit O and S are
// 0 and 5, beside a letter O is o (but beside an l, which may be a 1), between letters S is s. False
// where an O or S may be either ("wallinS" may be "wallins" or "wallin5"), where it is most often a
// figure read twice, and where an L starts the local part before a letter: it may be an l, or an "l."
// whose full stop OCR took for the L's foot ("Loldfield" for "l.oldfield").
bool mendCapitals(std::vector<OcrWord>& words, std::size_t first, std::size_t last, const std::string& joined)
{
    const auto misread = [](char c) { return c == 'I' || c == 'L' || c == 'O' || c == 'S'; };
    // These capitals have the shapes of their small letters and differ only in size, which OCR misjudges
    // now and then ("mill-Pond"). A domain's case does not matter, so there they are made small.
    const auto smallInDomain
        = [](char c) { return std::string_view("CKPUVWXZ").find(c) != std::string_view::npos; };
    const std::size_t at = joined.find('@');
    bool lowerCase = std::ranges::any_of(joined, isSmallLetter);
    for (std::size_t i = 0; i < joined.size() && lowerCase; ++i)
        lowerCase = !isCapital(joined[i]) || misread(joined[i])
            || (at != std::string::npos && i > at && smallInDomain(joined[i]));
    if (!lowerCase)
        return true;
    bool sure = true;
    bool inDomain = false;
    for (std::size_t i = first; i <= last; ++i) {
        std::string& text = words[i].text;
        const std::string read = text;
        for (std::size_t j = 0; j < text.size(); ++j) {
            // The character before, in this word or at the end of the one before it.
            const char before = j > 0                     ? text[j - 1]
                : i > first && !words[i - 1].text.empty() ? words[i - 1].text.back()
                                                          : ' ';
            inDomain = inDomain || text[j] == '@';
            if (inDomain && smallInDomain(text[j])) {
                text[j] = static_cast<char>(text[j] - 'A' + 'a');
                continue;
            }
            const char after = j + 1 < text.size() ? text[j + 1] : ' ';
            // Beside an l that no letter follows on its other side, which may be a 1, an O may as well
            // be a 0 ("salesOl@" for "sales01@"; "hOllis" is "hollis").
            const auto mayBeOne = [&](std::size_t at, std::size_t beyond) {
                return at < text.size() && (text[at] == 'l' || text[at] == 'I' || text[at] == '|')
                    && (beyond >= text.size() || !isSmallLetter(text[beyond]));
            };
            if (text[j] == 'L' && j > 0 && read[j - 1] == 'I')
                sure = false; // "ILac" for "ll.ac", its full stop lost
            if (text[j] == 'I'
                || (text[j] == 'L'
                    && (isLowerOrDigit(before) || before == '.' || before == '-' || before == '_'
                        || (!inDomain && after == '.')))
                || (text[j] == '|' && isAddressCharacter(after)))
                text[j] = 'l';
            else if (text[j] == 'L' && !inDomain)
                sure = false; // "Llindqvist" may be "llindqvist", "Loldfield" "l.oldfield"
            else if (text[j] == 'O' || text[j] == 'S') {
                if (isDigit(before) || isDigit(after)) {
                    text[j] = text[j] == 'O' ? '0' : '5';
                    // Beside the figure it would be, it is most often that figure read twice, once
                    // as a letter ("hillS58" for "hill58", "salesO01" for "sales01").
                    sure = sure && before != text[j] && after != text[j];
                } else if (text[j] == 'O' && (isSmallLetter(before) || isSmallLetter(after))
                    && !(j > 0 && mayBeOne(j - 1, j > 1 ? j - 2 : text.size())) && !mayBeOne(j + 1, j + 2))
                    text[j] = 'o';
                else if (text[j] == 'S' && isSmallLetter(before) && isSmallLetter(after))
                    text[j] = 's';
                else
                    sure = false;
            }
        }
    }
    return sure;
}

// Whether the local part of `address` (words joined) follows something other than a blank, a
// bracket, a quote or a colon: a part of it that OCR read as another character ("joel.ops\u2014-2024@")
// is then cut off.
bool followsAPart(std::string_view address)
{
    std::size_t start = address.rfind('@');
    while (start > 0 && isAddressCharacter(address[start - 1]))
        --start;
    return start > 0 && std::string_view(":;,<([\"'").find(address[start - 1]) == std::string_view::npos;
}

// Whether OCR may have read the letter l for the digit 1 or the other way round in `address`. OCR
// tells them apart by their shapes alone, which in many fonts are the same stroke, and these mixes
// are ones that names do not hold:
// - a 1 before an l ("pixel1l", "mx1l"), or three l in a row ("pixel11" read as "pixelll");
// - two l before a 1 in a domain ("pixell1"; in a local part, a name that ends in ll may be
//   followed by digits);
// - a lone l against a digit in the local part, where a name meets the digits after it ("teaml0"
//   for "team10", "olssonl3" for "olsson13");
// - a 1 within a word's letters ("o1dmill"; beside an l it is one of the mixes above, or a name's
//   "l1"), or two before a letter ("nord-11nk" for "nord-l1nk").
bool mixesLAndOne(std::string_view address)
{
    if (address.find("lll") != std::string_view::npos || address.find("1l") != std::string_view::npos
        || address.find("ll1", address.rfind('@')) != std::string_view::npos)
        return true;
    const auto isLetterButL = [](char c) { return isSmallLetter(c) && c != 'l'; };
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] != '1')
            continue;
        const std::size_t end = address.find_first_not_of('1', i);
        const char before = i > 0 ? address[i - 1] : ' ';
        const char after = end == std::string_view::npos ? ' ' : address[end];
        if (end - i == 1 ? isLetterButL(before) && isLetterButL(after) : isSmallLetter(after))
            return true;
        i = end == std::string_view::npos ? address.size() : end;
    }
    const std::string_view local = address.substr(0, address.rfind('@'));
    for (std::size_t i = 0; i < local.size(); ++i) {
        if (local[i] != 'l' || (i > 0 && local[i - 1] == 'l')
            || (i + 1 < local.size() && local[i + 1] == 'l'))
            continue;
        if ((i > 0 && isDigit(local[i - 1])) || (i + 1 < local.size() && isDigit(local[i + 1])))
            return true;
    }
    return false;
}

// Whether `address` holds a pair of characters that OCR makes of others and addresses seldom hold:
// "ii" after the first letter, where a full stop beside an i was read as one ("elliiachebe" for
// "elli.achebe"; an initial i may start a name in i, "iilves"), and a small o after a figure, which
// is a 0 ("lindqvist3o", "gallery-1o1").
bool holdsMisreadPair(std::string_view address)
{
    if (address.find("ii", 1) != std::string_view::npos)
        return true;
    for (std::size_t i = 1; i < address.size(); ++i)
        if (address[i] == 'o' && isDigit(address[i - 1]))
            return true;
    return false;
}

// Whether `address` starts as no address does but a part of one may: with a hyphen or a dot ("bill
// -hollis5@..." read with a blank), or with a digit for an initial ("1.tollefsen" for
// "l.tollefsen").
bool startsLikeAPart(std::string_view address)
{
    return address.empty() || address.front() == '-' || address.front() == '.' || address.front() == '_'
        || (address.size() > 1 && isDigit(address[0]) && address[1] == '.');
}

// In many fonts the digit 1 is drawn narrow in the middle of a digit's width, and OCR reads a blank
// beside it ("pixel1 1.online"). Joins a domain that ends in 1 and in no top-level domain with the
// digits and domain that follow it; the address is then kept only where a second reading agrees.
void closeGapsBesideOne(std::vector<OcrWord>& words)
{
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        OcrWord& word = words[i];
        const OcrWord& next = words[i + 1];
        const std::size_t at = word.text.rfind('@');
        if (at == std::string::npos || !word.text.ends_with('1') || next.text.empty()
            || !isDigit(next.text.front())
            || word.text.find_first_not_of("0123456789", at + 1) == std::string::npos)
            continue;
        const std::string domain = word.text.substr(at);
        if (isTopLevelDomain(lastDomainLabel(domain))
            || !isTopLevelDomain(lastDomainLabel(domain + next.text)))
            continue;
        word.text += next.text;
        word.confidence = std::min(word.confidence, next.confidence);
        word.boxes.insert(word.boxes.end(), next.boxes.begin(), next.boxes.end());
        word.gapClosed = true;
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

// OCR reads some hyphens as a hyphen and a dash side by side ("oliver-\u2014ellwood"); makes them one
// hyphen, and marks the word as one whose address a second reading must confirm.
void joinHyphenAndDash(OcrWord& word)
{
    for (const std::string_view dash : kDashesReadForHyphens)
        for (const std::string& pair : {"-" + std::string(dash), std::string(dash) + "-"})
            for (std::size_t at = word.text.find(pair); at != std::string::npos; at = word.text.find(pair)) {
                word.text = word.text.substr(0, at) + '-' + word.text.substr(at + pair.size());
                word.dashesJoined = true;
            }
}

// The address model misreads a character of a local part now and then where the page's reading is
// right; it is believed on a figure at the local part's end only where it reads the rest as the page's
// reading does but for this many characters.
constexpr int kOtherMisreadsBesideFigure = 1;
// How far past its "@" the address model reads the word that holds it, in the word's characters.
constexpr int kCharactersReadPastAt = 3;

// The local part of an address and its "@" as the address model reads them, one printed part after
// another. Only the local part is compared, and reading costs in proportion to the pixels read: the
// word that holds the "@" is read only a little past it, where its characters' share of the word puts
// it (a few characters more, for letters wider than others), and the words after it not at all.
std::string localPartAsAddress(std::span<const OcrWord> words, const ReadAsAddress& readAsAddress)
{
    std::string reading;
    const auto read = [&](const OcrBox& box) {
        std::string part = readAsAddress(box);
        while (!part.empty() && (part.back() == '\n' || part.back() == ' '))
            part.pop_back();
        reading += part;
    };
    for (const OcrWord& word : words) {
        const std::size_t at = word.text.find('@');
        if (at == std::string::npos || word.boxes.size() != 1) {
            std::ranges::for_each(word.boxes, read);
        } else {
            OcrBox box = word.boxes.front();
            const auto characters = static_cast<int>(word.text.size());
            const int past = static_cast<int>(at) + 1 + kCharactersReadPastAt;
            box.right = std::min(box.right, box.left + (box.right - box.left) * past / characters);
            read(box);
        }
        if (at != std::string::npos)
            break;
    }
    return reading;
}

// Leaves out each address of the line that OCR doubts, with the words split off beside its "@".
void dropDoubtfulAddresses(
    std::vector<OcrWord>& words, float sure, const ReadAgain& readAgain, const ReadAsAddress& readAsAddress)
{
    std::vector<bool> dropped(words.size(), false);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!contains(words[i].text, '@'))
            continue;
        std::size_t first = i;
        while (first > 0
            && (words[first - 1].text.ends_with('@') || words[first].text.starts_with('@')
                || (endsInSplitLocalPart(words[first - 1].text)
                    && (isLowerOrDigit(words[first].text.front()) || words[first].text.front() == 'L'
                        || words[first].text.front() == 'I'))))
            --first;
        std::size_t last = i;
        while (last + 1 < words.size()
            && (words[last].text.ends_with('@') || words[last + 1].text.starts_with('@')))
            ++last;
        const auto join = [&] {
            std::string joined;
            for (std::size_t j = first; j <= last; ++j)
                joined += withoutOpening(words[j].text);
            return joined;
        };
        float confidence = 100;
        for (std::size_t j = first; j <= last; ++j)
            confidence = std::min(confidence, words[j].confidence);
        i = last;
        const bool oneWord = std::ranges::any_of(words.begin() + static_cast<std::ptrdiff_t>(first),
            words.begin() + static_cast<std::ptrdiff_t>(last) + 1,
            [](const OcrWord& word) { return holdsAt(word.text); });
        if (!oneWord && !holdsSpacedAddress(join()))
            continue;
        const std::string asRead = join();
        const bool mended = mendCapitals(words, first, last, asRead);
        const std::string address = join();
        // OCR splits a name from the digits that end it ("villalobos 14@", "dahl1 5@"): an address
        // right after a word, that starts with a digit or follows one, may be the end of a name.
        const std::string_view start = withoutOpening(words[first].text);
        const char before = first > 0 ? words[first - 1].text.back() : ' ';
        const bool splitFromName
            = isLowerOrDigit(before) && !start.empty() && (isDigit(start.front()) || isDigit(before));
        bool doubtful = !mended || followsAPart(address) || splitFromName
            || (first > 0
                && (mayHaveLostUnderscore(words[first - 1], words[first])
                    || mayHaveLostLocalPart(words[first - 1], words[first])))
            || mixesLAndOne(address) || holdsMisreadPair(address) || startsLikeAPart(address)
            || !isTopLevelDomain(lastDomainLabel(address));
        const auto anyWord = [&](bool OcrWord::*flag) {
            return std::any_of(words.begin() + static_cast<std::ptrdiff_t>(first),
                words.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                [&](const OcrWord& word) { return word.*flag; });
        };
        // An i where the picture shows no dot is another letter, and a hyphen where it shows a full
        // stop is that full stop; a second reading would read them as before.
        doubtful = doubtful || anyWord(&OcrWord::marksMissing);
        // A character read with little confidence is most often another character: the address is
        // kept only where a second reading, which sees the letters otherwise, gives it once more.
        if (!doubtful
            && (confidence < sure || anyWord(&OcrWord::gapClosed) || anyWord(&OcrWord::dashesJoined))) {
            const std::span<const OcrWord> printed(
                words.begin() + static_cast<std::ptrdiff_t>(first), last - first + 1);
            doubtful = !readAgain || confidence < kLeastConfirmedCharacter
                || !readsAlikeAgain(printed, asRead, readAgain);
        }
        if (!doubtful && readAsAddress && localPartEndsInLetter(address))
            doubtful = readsFigureForLetter(address,
                localPartAsAddress(std::span<const OcrWord>(
                                       words.begin() + static_cast<std::ptrdiff_t>(first), last - first + 1),
                    readAsAddress),
                kOtherMisreadsBesideFigure);
        if (doubtful)
            std::fill(dropped.begin() + static_cast<std::ptrdiff_t>(first),
                dropped.begin() + static_cast<std::ptrdiff_t>(last) + 1, true);
    }
    std::size_t index = 0;
    std::erase_if(words, [&](const OcrWord&) { return dropped[index++]; });
}

} // namespace

bool endsInSplitLocalPart(std::string_view word)
{
    const std::string_view part = withoutOpening(word);
    return part.size() >= 2 && (part.back() == '.' || part.back() == '_' || part.back() == '-')
        && isLocalPartStart(part);
}

bool isTopLevelDomain(std::string_view label)
{
    if (label.empty() || label.size() > 63)
        return false;
    return std::ranges::binary_search(kTopLevelDomains, std::string_view(lowered(label)));
}

std::string layOutOcrWords(
    std::vector<OcrWord> words, float sure, const ReadAgain& readAgain, const ReadAsAddress& readAsAddress)
{
    for (OcrWord& word : words)
        joinHyphenAndDash(word);
    std::vector<Line> lines = toLines(std::move(words));
    joinWrappedAddresses(lines, sure);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Without a second reading such a join could not be kept.
        if (readAgain)
            closeGapsBesideOne(lines[i].words);
        dropDoubtfulAddresses(lines[i].words, sure, readAgain, readAsAddress);
        if (i > 0 && lines[i].startsParagraph)
            text.push_back('\n');
        for (std::size_t j = 0; j < lines[i].words.size(); ++j) {
            if (j > 0)
                text.push_back(' ');
            text += lines[i].words[j].text;
        }
        text.push_back('\n');
    }
    return text;
}

} // namespace tessaly
