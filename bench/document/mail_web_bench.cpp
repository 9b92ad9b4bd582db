// Timed driver for mail and web documents, run by hand: mail_web_bench [work folder]
// Generates its inputs in a temporary folder and compares, in one run and on the same files:
//   - loading a 100 MB mbox of base64 and quoted-printable messages with `ripmime --mailbox`
//     unpacking it;
//   - loading a 20 MB web page (a table with character references and mailto: links) with
//     `xmllint --html --noout` parsing it, and the same for a page whose style sheet hides a decoy in
//     every address (read twice, the second time matching its rules);
//   - loading a 100 MB plain file with reading it into memory (what the format checks cost).
// Times are CPU seconds (user and system), the best of three runs.
#include "bench/cpu_time.h"
#include "document/document_loader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using tessaly::bench::childCpuSeconds;
using tessaly::bench::ownCpuSeconds;

namespace fs = std::filesystem;

// Each figure is the best of kRepeats runs; the sizes are decimal, so 100 * 1000 * 1000 bytes
// prints as 100.0 MB.
constexpr int kRepeats = 3;
constexpr std::size_t kMailboxSize = 100 * 1000 * 1000;
constexpr std::size_t kPageSize = 20 * 1000 * 1000;

void writeFile(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

// Keeps the smallest CPU time over kRepeats runs; ownCpuSeconds counts every thread of this
// process, so a loader working on several threads still has all its work added up.
double bestTime(const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
        const double start = ownCpuSeconds();
        work();
        best = std::min(best, ownCpuSeconds() - start);
    }
    return best;
}

// std::system waits for its shell, so the rise in childCpuSeconds is the command's CPU time
// together with the shell's. `before` runs outside that span. A failing command is reported, but
// its time still counts toward the best.
double commandTime(
    const std::string& command, const std::function<void()>& before = [] {})
{
    double best = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
        before();
        const double start = childCpuSeconds();
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "command failed: %s\n", command.c_str());
        best = std::min(best, childCpuSeconds() - start);
    }
    return best;
}

std::string base64(const std::string& bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t line = 0;
    // Each group of three bytes becomes four characters; bytes past the end read as zero and their
    // places become '='. For "Me", 0x4D and 0x65 give the triple 0x4D6500, written "TWU=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto byte = [&](std::size_t k) {
            return k < bytes.size() ? static_cast<unsigned>(static_cast<unsigned char>(bytes[k])) : 0u;
        };
        const unsigned triple = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
        out += kAlphabet[(triple >> 18) & 63];
        out += kAlphabet[(triple >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[triple & 63] : '=';
        // Nineteen groups make a line of 76 characters.
        if (++line == 19) {
            out += '\n';
            line = 0;
        }
    }
    // A newline always ends the output, so an empty input gives just "\n".
    return out + '\n';
}

// Quoted-printable with soft line breaks every 72 characters; 8-bit bytes and "@" encoded.
std::string quotedPrintable(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t column = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        std::string piece;
        // Newlines pass through as hard line breaks and restart the column count.
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        // A byte such as 0xE9 becomes "=E9"; '=' itself must be encoded, and '@' is encoded too,
        // so addresses do not appear literally in the encoded body.
        if (byte >= 0x80 || c == '=' || c == '@')
            piece = {'=', kHex[byte >> 4], kHex[byte & 15]};
        else
            piece = std::string(1, c);
        // The soft break goes before a piece that would pass column 72, so an encoded triple is
        // never split across lines.
        if (column + piece.size() > 72) {
            out += "=\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

// Prose with an address in most lines, some of it Latin-1 for the quoted-printable parts.
std::string bodyText(std::mt19937& random, std::size_t lines, bool latin1)
{
    static const char* kWords[] = {"meeting", "report", "invoice", "please", "the", "attached", "for",
        "review", "team", "project", "schedule", "budget", "draft", "thanks", "regards", "question"};
    std::string text;
    for (std::size_t line = 0; line < lines; ++line) {
        for (int word = 0; word < 10; ++word) {
            text += kWords[random() % 16];
            text += ' ';
        }
        if (line % 3 == 0)
            text += "contact" + std::to_string(random() % 100000) + "@example" + std::to_string(random() % 50)
                + ".org";
        if (latin1 && line % 4 == 0)
            text += " caf\xE9 na\xEFve";
        text += '\n';
    }
    return text;
}

std::string mailbox()
{
    // The fixed seed makes every run write the same mailbox. The loop stops after the message that
    // reaches kMailboxSize, so the file ends a little past it; the reserve leaves room for that
    // last message.
    std::mt19937 random(7);
    std::string binary(8192, '\0');
    std::string box;
    box.reserve(kMailboxSize + 100000);
    for (std::size_t n = 0; box.size() < kMailboxSize; ++n) {
        box += "From sender" + std::to_string(n) + "@example.com Mon Oct  7 10:00:00 2024\n";
        // substr(0, 12) keeps twelve characters, which encode the first nine bytes: all of
        // "Message 0", but only "Message 1" of "Message 10".
        box += "From: Sender <sender" + std::to_string(n) + "@example.com>\nTo: list@example.org\n"
            + "Subject: =?utf-8?b?" + base64("Message " + std::to_string(n)).substr(0, 12) + "?=\n"
            + "Date: Mon, 7 Oct 2024 10:00:00 +0200\nMessage-ID: <m" + std::to_string(n)
            + "@example.com>\nMIME-Version: 1.0\n";
        // n % 3 cycles through a base64 body, a quoted-printable Latin-1 body, and a multipart
        // message with a quoted-printable part and a base64 attachment.
        switch (n % 3) {
        case 0:
            box += "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
                + base64(bodyText(random, 40, false)) + "\n";
            break;
        case 1:
            box += "Content-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
                   "quoted-printable\n\n"
                + quotedPrintable(bodyText(random, 40, true)) + "\n";
            break;
        default:
            // The 8192-byte attachment is refilled with fresh bytes from the same generator for
            // each multipart message.
            for (char& c : binary)
                c = static_cast<char>(random());
            // The part boundary is "b" and the message number, and "--b<n>--" closes the last
            // part.
            box += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(n) + "\"\n\n--b"
                + std::to_string(n)
                + "\nContent-Type: text/plain; charset=iso-8859-1\nContent-Transfer-Encoding: "
                  "quoted-printable\n\n"
                + quotedPrintable(bodyText(random, 20, true)) + "\n--b" + std::to_string(n)
                + "\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
                  "Content-Disposition: attachment; filename=\"data.bin\"\nContent-Transfer-Encoding: "
                  "base64\n\n"
                + base64(binary) + "--b" + std::to_string(n) + "--\n\n";
            break;
        }
    }
    return box;
}

std::string page(bool hidingRules)
{
    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Staff</title>"
                       "<style>td { color: #333 }</style>";
    if (hidingRules)
        html += "<style>.d { display: none } table td > i.h { visibility: hidden } #top { display: block }"
                ".a, .b, .c { color: red } [data-x] { display: inline }</style>";
    html += "</head><body>\n<table>\n";
    // Rows are added until the page reaches kPageSize, so the last row takes it slightly past.
    for (std::size_t row = 0; html.size() < kPageSize; ++row) {
        const std::string n = std::to_string(row);
        // The decoy sits inside "us...er", so once its spans are left out the cell reads "user"
        // and the number; without the hiding rules it is empty.
        const std::string decoy = hidingRules ? "<span class=\"d\">x</span><i class=\"h\">y</i>" : "";
        // Each row writes its addresses in several ways: "@" and "." as numeric references inside
        // spans, a mailto: with &#117; and %40, and &commat; and &period; in plain text.
        html += "<tr><td>Person&nbsp;" + n + " &amp; Caf&eacute;</td><td>us" + decoy + "er" + n
            + "<span>&#64;</span>example<span>&#46;</span>org</td><td><a href=\"mailto:&#117;ser" + n
            + "%40example.com\">mail</a></td><td>desk&commat;example&period;net &lt;" + n
            + "&gt;</td></tr>\n";
    }
    return html + "</table></body></html>\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "tessaly-mail-web-bench";
    fs::create_directories(work);
    std::printf("Inputs in %s\n", work.c_str());

    const fs::path box = work / "mailbox.mbox";
    const fs::path html = work / "page.html";
    const fs::path styledHtml = work / "page-with-hiding-rules.html";
    const fs::path plain = work / "plain.txt";
    const fs::path unpacked = work / "unpacked";
    // All inputs are written before any timing, so generating them is never measured.
    writeFile(box, mailbox());
    writeFile(html, page(false));
    writeFile(styledHtml, page(true));
    // The plain file is 100 MB of the letter x.
    writeFile(plain, std::string(kMailboxSize, 'x'));

    {
        std::size_t textSize = 0;
        const double ours = bestTime([&] { textSize = tessaly::loadDocumentText(box.string()).text.size(); });
        // The preparation step empties the output folder before each run, untimed, so every run
        // unpacks into an empty folder.
        const double peer = commandTime(
            "ripmime -q --mailbox -i '" + box.string() + "' -d '" + unpacked.string() + "'", [&] {
                fs::remove_all(unpacked);
                fs::create_directories(unpacked);
            });
        std::printf(
            "mbox %.1f MB (-> %.1f MB text): loader %.3f CPU s, ripmime --mailbox %.3f CPU s: %.2fx its time "
            "(target <= 1.0x)\n",
            static_cast<double>(fs::file_size(box)) / 1e6, static_cast<double>(textSize) / 1e6, ours, peer,
            ours / peer);
        // The unpacked files are removed once the figure is printed.
        fs::remove_all(unpacked);
    }
    for (const fs::path& file : {html, styledHtml}) {
        std::size_t textSize = 0;
        const double ours
            = bestTime([&] { textSize = tessaly::loadDocumentText(file.string()).text.size(); });
        // xmllint's complaints about the HTML are discarded with 2>/dev/null; only its CPU time is
        // used.
        const double peer = commandTime("xmllint --html --noout '" + file.string() + "' 2>/dev/null");
        std::printf(
            "%s %.1f MB (-> %.1f MB text): loader %.3f CPU s, xmllint --html --noout %.3f CPU s: %.2fx "
            "its time (target <= 1.5x)\n",
            file.filename().c_str(), static_cast<double>(fs::file_size(file)) / 1e6,
            static_cast<double>(textSize) / 1e6, ours, peer, ours / peer);
    }
    {
        const double ours = bestTime([&] { (void)tessaly::loadDocumentText(plain.string()); });
        // Reading the file into memory is the baseline, so the ratio shows what the loader's
        // format checks add.
        const double peer = bestTime([&] {
            std::ifstream in(plain, std::ios::binary);
            std::string bytes(fs::file_size(plain), '\0');
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        });
        std::printf("Plain %.1f MB: loader %.3f CPU s, reading into memory %.3f CPU s (%.2fx its time)\n",
            static_cast<double>(fs::file_size(plain)) / 1e6, ours, peer, ours / peer);
    }

    // Only the default temporary folder is removed; a folder given on the command line keeps its
    // inputs.
    if (argc <= 1)
        fs::remove_all(work);
    return 0;
}
