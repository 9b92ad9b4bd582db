#include "output/report_layout.h"
#include "support/file_size_limit.h"
#include "ui/platform/qt_printer.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>
#include <sstream>
#include <unistd.h>

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// One printed line as poppler reads it back: its words, and where its first word starts.
struct PrintedLine {
    std::string text;
    double left = 0;
    double top = 0;
    double fontSize = 0;
    std::string fontName;
};

using PrintedPage = std::vector<PrintedLine>;

std::vector<PrintedPage> readPdf(const fs::path& path)
{
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.string()));
    if (!document)
        return {};
    std::vector<PrintedPage> pages;
    for (int index = 0; index < document->pages(); ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        PrintedPage lines;
        for (const poppler::text_box& box : page->text_list(poppler::page::text_list_include_font)) {
            const std::string word = box.text().to_utf8().data();
            if (!lines.empty() && std::abs(lines.back().top - box.bbox().top()) < 0.5) {
                lines.back().text += " " + word;
                continue;
            }
            lines.push_back(
                {word, box.bbox().left(), box.bbox().top(), box.get_font_size(), box.get_font_name()});
        }
        pages.push_back(std::move(lines));
    }
    return pages;
}

std::vector<std::string> nonEmpty(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (!line.empty())
            kept.push_back(line);
    return kept;
}

// Prints the lines as the list report does, into a PDF file.
bool printPdf(const fs::path& path, const std::vector<std::string>& lines)
{
    QtPrinterProvider provider;
    std::unique_ptr<TextPrinter> printer = provider.openPdfFile(path.string());
    if (!printer)
        return false;
    printer->setFont("arial", 10, false);
    for (const std::string& line : lines)
        printer->printLine(line);
    return printer->endDocument();
}

std::vector<std::string> addresses(int count)
{
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i)
        list.push_back("person" + std::to_string(i) + "@example.org");
    return list;
}

std::vector<std::string> reportOf(const std::vector<std::string>& list)
{
    return reportLines(std::vector<std::string_view>(list.begin(), list.end()));
}

std::size_t filesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class QtPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("tessaly-printer-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

// Liberation Sans, which fontconfig gives for "arial": a blank is 0.2778 em wide, and lines
// are 1.149 em apart.
constexpr double kIndentPoints = 4 * 0.2778 * 10;
constexpr double kLineSpacingPoints = 1.149 * 10;

// Where Qt's PDF engine puts the printable area on the page, in points.
QMarginsF pdfMargins()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    return printer.pageLayout().margins(QPageLayout::Point);
}

std::vector<std::string> textsOf(const std::vector<PrintedPage>& pages)
{
    std::vector<std::string> texts;
    for (const PrintedPage& page : pages)
        for (const PrintedLine& line : page)
            texts.push_back(line.text);
    return texts;
}

TEST_F(QtPrinter, PaintsTheLinesInOrderAtTheFontsLineSpacingBehindOneIndent)
{
    const std::vector<std::string> lines = reportOf(addresses(3));
    const fs::path pdf = folder_ / "list.pdf";
    ASSERT_TRUE(printPdf(pdf, lines));

    const std::vector<PrintedPage> pages = readPdf(pdf);
    ASSERT_EQ(pages.size(), 1u);
    // Poppler drops the blank that ends the total line.
    std::vector<std::string> expected = nonEmpty(lines);
    expected.back().pop_back();
    EXPECT_EQ(textsOf(pages), expected);

    // Every line, the empty ones too, takes one line's room below the top of the printable
    // area: the credit line is the second line, the addresses the fifth to seventh, the
    // total the ninth.
    const QMarginsF margins = pdfMargins();
    const int lineNumbers[] = {2, 3, 5, 6, 7, 9};
    const PrintedPage& page = pages[0];
    ASSERT_EQ(page.size(), std::size(lineNumbers));
    for (std::size_t i = 0; i < page.size(); ++i) {
        SCOPED_TRACE(page[i].text);
        EXPECT_NEAR(page[i].left, margins.left() + kIndentPoints, 0.2);
        EXPECT_NEAR(page[i].top, margins.top() + (lineNumbers[i] - 1) * kLineSpacingPoints, 0.5);
        EXPECT_NEAR(page[i].fontSize, 10, 0.1);
        EXPECT_EQ(page[i].fontName.find("LiberationSans"), 0u) << page[i].fontName;
    }
}

TEST_F(QtPrinter, ALongListRunsOnOverSeveralPagesWithoutARepeatedHeading)
{
    const std::vector<std::string> lines = reportOf(addresses(200));
    const fs::path pdf = folder_ / "list.pdf";
    ASSERT_TRUE(printPdf(pdf, lines));

    const std::vector<PrintedPage> pages = readPdf(pdf);
    ASSERT_GE(pages.size(), 3u);
    std::vector<std::string> expected = nonEmpty(lines);
    expected.back().pop_back();
    EXPECT_EQ(textsOf(pages), expected); // the credit line and rule once, no page numbers

    const QMarginsF margins = pdfMargins();
    for (std::size_t index = 1; index < pages.size(); ++index) {
        SCOPED_TRACE("page " + std::to_string(index + 1));
        // A following page starts with its first line at the top of the printable area, and
        // every line keeps the indent.
        ASSERT_FALSE(pages[index].empty());
        EXPECT_NEAR(pages[index].front().top, margins.top(), 0.5);
        for (const PrintedLine& line : pages[index])
            EXPECT_NEAR(line.left, margins.left() + kIndentPoints, 0.2) << line.text;
    }
}

TEST_F(QtPrinter, APdfThatCannotBeWrittenFailsAndLeavesNoFile)
{
    // No folder to write in: the job cannot start.
    QtPrinterProvider provider;
    EXPECT_EQ(provider.openPdfFile((folder_ / "missing" / "list.pdf").string()), nullptr);

    // A disk that fills up while the job runs, here a file size limit: the job fails, and
    // the file that was there before stays as it was.
    const fs::path pdf = folder_ / "list.pdf";
    std::ofstream(pdf) << "kept";
    bool printed = true;
    {
        const testing::FileSizeLimit limit(2048);
        printed = printPdf(pdf, reportOf(addresses(200)));
    }

    EXPECT_FALSE(printed);
    std::ifstream in(pdf);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "kept");
    EXPECT_EQ(filesIn(folder_), 1u);
}

// Prints where the default printer is a virtual PDF printer, as scripts/start-print-server.sh
// sets up; skips where there is no printer, or a real one.
TEST_F(QtPrinter, TheDefaultPrinterReceivesTheJob)
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) {
        // The provider says so, which is what leads to the PDF offer.
        EXPECT_EQ(QtPrinterProvider().openDefaultPrinter(), nullptr);
        GTEST_SKIP() << "No printer is installed, so nothing can be printed.";
    }
    if (!printer.makeAndModel().contains(QStringLiteral("PDF"), Qt::CaseInsensitive))
        GTEST_SKIP() << "The default printer " << printer.printerName().toStdString()
                     << " is not a virtual PDF printer; no paper is printed.";
    const std::string queue = printer.printerName().toStdString();
    const auto jobCount = [&queue] {
        const std::string command = "lpstat -W all -o '" + queue + "' 2>/dev/null";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        int count = 0;
        char buffer[512];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
            ++count;
        return count;
    };
    const int before = jobCount();

    QtPrinterProvider provider;
    std::unique_ptr<TextPrinter> job = provider.openDefaultPrinter();
    ASSERT_NE(job, nullptr);
    job->setFont("arial", 10, false);
    for (const std::string& line : reportOf(addresses(3)))
        job->printLine(line);
    EXPECT_TRUE(job->endDocument());
    EXPECT_EQ(jobCount(), before + 1) << "no job reached the queue " << queue;
}

} // namespace
} // namespace tessaly
