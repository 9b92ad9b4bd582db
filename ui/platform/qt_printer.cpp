#include "ui/platform/qt_printer.h"

#include "output/atomic_write.h"
#include "product_info.h"
#include "ui/platform/local_paths.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <utility>

namespace tessaly {
namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The staged PDF file as Qt can open it. A folder or file name that is not UTF-8 cannot be
// spelt in a QString; the open file is then reached through its descriptor.
QString qtPathOf(const FileReplacement& file)
{
    const QString path = pathForDisplay(file.temporaryPath());
    if (pathFromQt(path) == file.temporaryPath())
        return path;
    return QStringLiteral("/proc/self/fd/") + QString::number(file.descriptor());
}

// Qt's PDF engine ignores write errors, so a disk that fills up during the job leaves a file
// without its trailer. A complete PDF ends with the end-of-file marker.
bool endsLikeACompletePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    file.seek(file.size() - 16);
    return file.read(16).contains("%%EOF");
}

// A printer used as a text device: every line at the font's line spacing below the one
// before, starting at the top left of the printable area, behind the indent of four blanks.
class PaintedTextPrinter final : public TextPrinter {
public:
    // Starts the job. A finished PDF job puts its file in place through `pdfFile`.
    PaintedTextPrinter(std::unique_ptr<QPrinter> printer, std::unique_ptr<FileReplacement> pdfFile)
        : printer_(std::move(printer))
        , pdfFile_(std::move(pdfFile))
    {
        printer_->setDocName(fromUtf8(product::kName));
        if (printer_->isValid() && painter_.begin(printer_.get()))
            useFont(painter_.font());
        else
            failed_ = true;
    }

    ~PaintedTextPrinter() override
    {
        // A job that was never ended is not sent.
        if (painter_.isActive()) {
            printer_->abort();
            painter_.end();
        }
    }

    void setFont(std::string_view face, double points, bool bold) override
    {
        QFont font(fromUtf8(face));
        font.setPointSizeF(points);
        font.setBold(bold);
        if (painter_.isActive())
            useFont(font);
    }

    void printLine(std::string_view text) override
    {
        if (failed_ || !painter_.isActive())
            return;
        if (linesOnPage_ > 0 && top_ + lineSpacing_ > printer_->height()) {
            if (!printer_->newPage()) {
                failed_ = true;
                return;
            }
            top_ = 0;
            linesOnPage_ = 0;
        }
        if (!text.empty())
            painter_.drawText(QPointF(indent_, top_ + ascent_), fromUtf8(text));
        top_ += lineSpacing_;
        ++linesOnPage_;
    }

    bool endDocument() override
    {
        if (!painter_.isActive())
            return false;
        bool ok = !failed_;
        if (!ok)
            printer_->abort();
        ok = painter_.end() && ok;
        ok = ok && printer_->printerState() != QPrinter::Error
            && printer_->printerState() != QPrinter::Aborted;
        if (pdfFile_) {
            ok = ok && endsLikeACompletePdf(qtPathOf(*pdfFile_));
            ok = ok && pdfFile_->commit().empty();
        }
        return ok;
    }

private:
    void useFont(const QFont& font)
    {
        painter_.setFont(font);
        // Measured on the printer, whose resolution differs from the screen's.
        const QFontMetricsF metrics(painter_.font(), printer_.get());
        indent_ = metrics.horizontalAdvance(QStringLiteral("    "));
        lineSpacing_ = metrics.lineSpacing();
        ascent_ = metrics.ascent();
    }

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<FileReplacement> pdfFile_;
    QPainter painter_;
    qreal indent_ = 0;
    qreal lineSpacing_ = 0;
    qreal ascent_ = 0;
    qreal top_ = 0;
    int linesOnPage_ = 0;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<TextPrinter> QtPrinterProvider::openDefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    return std::make_unique<PaintedTextPrinter>(
        std::make_unique<QPrinter>(info, QPrinter::HighResolution), nullptr);
}

std::vector<std::string> QtPrinterProvider::printerNames()
{
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

std::unique_ptr<TextPrinter> QtPrinterProvider::openPrinter(const std::string& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(fromUtf8(name));
    if (info.isNull())
        return nullptr;
    return std::make_unique<PaintedTextPrinter>(
        std::make_unique<QPrinter>(info, QPrinter::HighResolution), nullptr);
}

std::unique_ptr<TextPrinter> QtPrinterProvider::openPdfFile(const std::string& path)
{
    auto pdfFile = std::make_unique<FileReplacement>(path);
    if (!pdfFile->error().empty())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(qtPathOf(*pdfFile));
    return std::make_unique<PaintedTextPrinter>(std::move(printer), std::move(pdfFile));
}

} // namespace tessaly
