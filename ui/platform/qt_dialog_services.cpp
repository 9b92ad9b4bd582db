/*
 * Shows message boxes, file and progress dialogs and opens files or addresses on Qt, turning the
 * services' plain strings into Qt text. A dialog takes the active modal widget, or else the active
 * window, as its parent. CR line breaks in prompts are converted to Qt line breaks. Filter strings
 * of description and pattern pairs are converted to Qt name filters. A progress dialog shows at
 * once and only updates while its owner calls setProgress or wasCancelled, which process pending
 * events.
 */
#include "ui/platform/qt_dialog_services.h"

#include "ui/services/file_filter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

namespace tessaly {
namespace {

QWidget* dialogParent()
{
    // A modal widget comes first, so a message raised over a progress dialog stacks above it. With
    // no active window, the result is null.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QMessageBox::Icon toQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::None:
        break;
    }
    // None, and any value outside the switch, shows no icon.
    return QMessageBox::NoIcon;
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A window-modal QProgressDialog. It shows at once: a task started from a drop or a command
// is long enough to be worth showing, and a dialog that appears late looks like a hang.
class QtProgressDialog final : public ProgressDialog {
public:
    QtProgressDialog(QWidget* parent, std::string_view caption)
        : dialog_(parent)
    {
        dialog_.setWindowTitle(fromUtf8(caption));
        // Without an active window (files dropped from another program's window) nothing
        // would be blocked by a window-modal dialog, so it blocks the whole program.
        dialog_.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
        // A zero range shows a busy indicator until setProgress gives a maximum. With auto close
        // and reset off, reaching the maximum neither hides nor rewinds the dialog.
        dialog_.setMinimumDuration(0);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setMinimumWidth(420);
        dialog_.setRange(0, 0);
        dialog_.show();
        // This paints the dialog before the caller starts its work, which processes no events
        // until it next polls.
        QCoreApplication::processEvents();
    }

    void setProgress(std::string_view label, int value, int maximum) override
    {
        dialog_.setLabelText(toDisplayText(label));
        // The maximum is set before the value so the old range cannot clamp it. A maximum of 0
        // brings back the busy indicator.
        dialog_.setMaximum(maximum);
        dialog_.setValue(value);
    }

    bool wasCancelled() override
    {
        // The owner's polling drives the user interface: up to 20 ms of events each call, so a
        // Cancel click is seen.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
};

} // namespace

QString toDisplayText(std::string_view prompt)
{
    QString text = fromUtf8(prompt);
    // CR LF pairs are replaced first; otherwise each pair would become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QStringList toQtNameFilters(std::string_view filter)
{
    QStringList nameFilters;
    for (const FileFilter& entry : parseFilterString(filter)) {
        QStringList patterns;
        for (const std::string& pattern : entry.patterns)
            patterns << (pattern == "*.*" ? QStringLiteral("*") : fromUtf8(pattern));
        // An entry without patterns matches every file.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // The pair "Text Files (*.txt)|*.txt" becomes "Text Files (*.txt) (*.txt)", and
        // HideNameFilterDetails then hides the repeated part.
        nameFilters << fromUtf8(entry.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                + QLatin1Char(')');
    }
    return nameFilters;
}

MessageAnswer QtDialogServices::showMessage(const Message& message)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(fromUtf8(message.shownTitle()));
    // Plain text, so a path containing '<' is not taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(toDisplayText(message.prompt));
    box.setIcon(toQtIcon(message.icon));
    if (message.buttons == MessageButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return MessageAnswer::Ok;
    }
    // Every buttons value other than Ok gets Yes and No, with Escape answering No.
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(message.defaultIsNo ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::optional<std::string> QtDialogServices::chooseFile(const FileDialogRequest& request)
{
    QFileDialog dialog(dialogParent());
    const QStringList nameFilters = toQtNameFilters(request.filter);
    dialog.setNameFilters(nameFilters);
    // The description already names its patterns, as the filter strings are written.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The requested index counts from 1. A value of 0 or one past the list selects nothing.
    const int preselected = request.preselectedFilter - 1;
    if (preselected >= 0 && preselected < nameFilters.size())
        dialog.selectNameFilter(nameFilters.at(preselected));
    if (request.kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.askBeforeReplacing);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!request.initialName.empty()) {
        const QFileInfo initial(fromUtf8(request.initialName));
        // A relative initial name is resolved against the current directory.
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

void QtDialogServices::shellOpen(std::string_view target)
{
    const QString text = fromUtf8(target);
    // Text containing "://" is opened as an address, and anything else is opened as a local file
    // path.
    const QUrl url = text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl::fromLocalFile(text);
    QDesktopServices::openUrl(url);
}

} // namespace tessaly

namespace tessaly {

std::unique_ptr<ProgressDialog> QtDialogServices::openProgress(std::string_view caption)
{
    // With no active window, the parent is null and the dialog becomes application-modal.
    return std::make_unique<QtProgressDialog>(dialogParent(), caption);
}

} // namespace tessaly
