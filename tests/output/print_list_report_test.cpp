/*
 * Checks the printed list report. reportLines builds the page's lines from the addresses.
 * printListReport sends those lines to a printer job in a fixed font. Without a default printer,
 * it prints on the one installed printer or asks whether to save a PDF instead. FakePrinters
 * records jobs, printers opened by name, PDF paths and whether each job ended. It can be told
 * there is no default printer, to fail jobs or to refuse opening a PDF. ScriptedDialogs supplies
 * the answers and file choices queued before each call.
 */
#include "output/print_list_report.h"
#include "output/report_layout.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

using testing::FakePrinters;
using testing::ScriptedDialogs;

// A rule of 87 hyphens, the third line of every report after an empty line and the credit.
const std::string kRule(87, '-');
const std::string kCredit = "Printed by Tessaly - https://tessaly.example.org";

// A report is an empty line, the credit, the rule, an empty line, one line per address, another
// empty line and a total ending in a space. So 0 addresses give 6 lines with the two empty lines
// adjacent, and 3 addresses give 9 lines.
TEST(ReportLayout, LinesForNoneOneAndThreeAddresses)
{
    struct Case {
        std::vector<std::string_view> addresses;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, {"", kCredit, kRule, "", "", "There are a Total of 0 Email(s) in the list. "}},
        {{"a@b.cd"}, {"", kCredit, kRule, "", "a@b.cd", "", "There are a Total of 1 Email(s) in the list. "}},
        {{"a@b.cd", "c@d.ef", "e@f.gh"},
            {"", kCredit, kRule, "", "a@b.cd", "c@d.ef", "e@f.gh", "",
                "There are a Total of 3 Email(s) in the list. "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportLines(c.addresses), c.lines);
}

TEST(PrintListReport, PrintsOnTheDefaultPrinterInArialTenPoints)
{
    ScriptedDialogs dialogs;
    FakePrinters printers;
    FileDialogObject fileDialog;
    printListReport({"a@b.cd"}, dialogs, printers, fileDialog);
    ASSERT_EQ(printers.jobs.size(), 1u);
    // jobs holds pointers, so the size is asserted before the first one is dereferenced.
    const auto& job = *printers.jobs[0];
    EXPECT_EQ(job.fontFace, "arial");
    EXPECT_EQ(job.fontPoints, 10);
    EXPECT_FALSE(job.fontBold);
    // The job's lines must equal reportLines for the same list: the printer gets the layout
    // unchanged.
    EXPECT_EQ(job.lines, reportLines({"a@b.cd"}));
    EXPECT_TRUE(job.ended);
    // A successful print on the default printer asks and reports nothing.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(PrintListReport, WithoutAPrinterOffersAPdfFile)
{
    ScriptedDialogs dialogs;
    FakePrinters printers;
    printers.hasDefaultPrinter = false;
    FileDialogObject fileDialog;
    // Replies are queued in the order the code asks: the Yes to the question first, then the path
    // from the save dialog.
    dialogs.answerNext(MessageAnswer::Yes);
    dialogs.chooseNext("/tmp/list.pdf");
    printListReport({"a@b.cd"}, dialogs, printers, fileDialog);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].prompt, "No printer is installed.\r\rSave the list as a PDF file instead?");
    EXPECT_EQ(dialogs.messages[0].shownTitle(), "print");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(dialogs.messages[0].buttons, MessageButtons::YesNo);
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].filter, "PDF Files (*.pdf)|*.pdf");
    EXPECT_EQ(dialogs.fileRequests[0].kind, FileDialogKind::Save);
    // The chosen path is the one a PDF job was opened on, and that job must still be ended.
    EXPECT_EQ(printers.pdfPaths, std::vector<std::string> {"/tmp/list.pdf"});
    ASSERT_EQ(printers.jobs.size(), 1u);
    EXPECT_TRUE(printers.jobs[0]->ended);
}

// With no default printer, no installed printer and two installed printers give different
// questions. Exactly one installed printer is used by name without asking, so the queued No is
// then never read.
TEST(PrintListReport, WithoutADefaultPrinterTheOnlyPrinterPrintsOrTheOfferSaysWhy)
{
    struct Case {
        std::vector<std::string> installed;
        const char* prompt; // nullptr: printed on the only printer without a question
    };
    const Case cases[] = {
        {{}, "No printer is installed.\r\rSave the list as a PDF file instead?"},
        {{"Office", "Lab"}, "No default printer is set.\r\rSave the list as a PDF file instead?"},
        {{"Office"}, nullptr},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        FakePrinters printers;
        printers.hasDefaultPrinter = false;
        printers.otherPrinters = c.installed;
        FileDialogObject fileDialog;
        dialogs.answerNext(MessageAnswer::No);
        printListReport({"a@b.cd"}, dialogs, printers, fileDialog);
        if (c.prompt == nullptr) {
            EXPECT_TRUE(dialogs.messages.empty());
            // The single installed printer must be the one opened by name.
            EXPECT_EQ(printers.openedByName, c.installed);
            ASSERT_EQ(printers.jobs.size(), 1u);
            EXPECT_EQ(printers.jobs[0]->lines, reportLines({"a@b.cd"}));
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u) << c.prompt;
            EXPECT_EQ(dialogs.messages[0].prompt, c.prompt);
            EXPECT_TRUE(printers.jobs.empty()) << c.prompt;
        }
    }
}

TEST(PrintListReport, DecliningOrCancellingThePdfPrintsNothing)
{
    // Declining answers No; accepting answers Yes but queues no file, so the save dialog returns
    // no choice. Either way no job may start.
    for (const bool declineQuestion : {true, false}) {
        ScriptedDialogs dialogs;
        FakePrinters printers;
        printers.hasDefaultPrinter = false;
        FileDialogObject fileDialog;
        dialogs.answerNext(declineQuestion ? MessageAnswer::No : MessageAnswer::Yes);
        printListReport({"a@b.cd"}, dialogs, printers, fileDialog); // no file queued: cancelled
        EXPECT_TRUE(printers.jobs.empty());
        // Only the question is shown: a cancelled save dialog adds no message of its own.
        EXPECT_EQ(dialogs.messages.size(), 1u);
    }
}

// The first half fails a job on the default printer. The second reuses the same printers, with
// failJobs still set, and takes the PDF route with a PDF that cannot be opened.
TEST(PrintListReport, AFailedJobIsReported)
{
    ScriptedDialogs dialogs;
    FakePrinters printers;
    printers.failJobs = true;
    FileDialogObject fileDialog;
    printListReport({"a@b.cd"}, dialogs, printers, fileDialog);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].prompt, "The list could not be printed.");
    EXPECT_EQ(dialogs.messages[0].shownTitle(), "print");
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Exclamation);

    // Fresh dialogs make message indices start at zero again, so the question is first and the
    // failure second.
    ScriptedDialogs pdfDialogs;
    printers.hasDefaultPrinter = false;
    printers.pdfCanOpen = false;
    pdfDialogs.answerNext(MessageAnswer::Yes);
    pdfDialogs.chooseNext("/nonexistent/folder/list.pdf");
    printListReport({"a@b.cd"}, pdfDialogs, printers, fileDialog);
    ASSERT_EQ(pdfDialogs.messages.size(), 2u);
    EXPECT_EQ(pdfDialogs.messages[1].prompt, "The list could not be printed.");
}

} // namespace
} // namespace tessaly
