#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

enum class MessageIcon { None, Information, Exclamation };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// One message box. A single CR in the prompt starts a new line; two leave an empty line.
struct Message {
    std::string prompt;
    // std::nullopt stands for the application title; an empty string is an empty title.
    std::optional<std::string> title;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // The button that Enter presses: the first one (OK or Yes) unless this is set.
    bool defaultIsNo = false;

    std::string shownTitle() const;
};

enum class FileDialogKind { Open, Save };

// What a window asks of an open or save dialog. The filter string holds description and
// pattern pairs, every part separated by '|'; one pattern part may hold several patterns
// separated by ';' ("HTML Files (*.htm,*.html)|*.htm;*.html").
struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string filter;
    int preselectedFilter = 1; // counted from 1
    std::string initialName; // the path chosen last in the same dialog object
    bool askBeforeReplacing = false;
    bool fileMustExist = true; // open dialogs only
};

// A progress dialog with a Cancel button, open while a long task runs; closed when destroyed.
// The task itself runs off the user-interface thread: the window updates this dialog and asks
// it whether to go on between waits for the task's results.
class ProgressDialog {
public:
    ProgressDialog() = default;
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;
    virtual ~ProgressDialog() = default;

    // Shows what is being done ("Reading report.pdf") and how far the task is: `value` of
    // `maximum` steps done ("n of N"). A maximum of 0 shows a busy indicator instead.
    virtual void setProgress(std::string_view label, int value, int maximum) = 0;
    // Whether Cancel was pressed. On the desktop this also handles the events waiting for the
    // program, so the window repaints and the Cancel button works while the task runs: call it
    // often (every few tens of milliseconds).
    virtual bool wasCancelled() = 0;
};

// Everything a window says to the user or asks of the desktop goes through here, so that
// every window runs headless under test with a scripted implementation.
class DialogServices {
public:
    DialogServices() = default;
    DialogServices(const DialogServices&) = delete;
    DialogServices& operator=(const DialogServices&) = delete;
    virtual ~DialogServices() = default;

    // Shows a modal message box and returns the button pressed.
    virtual MessageAnswer showMessage(const Message& message) = 0;
    // Shows an open or save dialog; the chosen full path, or std::nullopt when cancelled.
    virtual std::optional<std::string> chooseFile(const FileDialogRequest& request) = 0;
    // Opens a file path or web address with the desktop's default handler. Nothing is
    // reported back: a missing target gives no message from the program.
    virtual void shellOpen(std::string_view target) = 0;
    // Opens a progress dialog, modal over the active window, with this caption.
    virtual std::unique_ptr<ProgressDialog> openProgress(std::string_view caption) = 0;
};

// The result of a file dialog: the full path, and the file name without its folder.
struct FileChoice {
    std::string fullPath;
    std::string fileName;
};

// A window's one file dialog object (CommonDialog1, dlg1): it remembers the path chosen last
// and offers it as the initial file name of its next dialog.
class FileDialogObject {
public:
    std::optional<FileChoice> showOpen(
        DialogServices& dialogs, std::string filter, int preselectedFilter, bool fileMustExist = true);
    std::optional<FileChoice> showSave(DialogServices& dialogs, std::string filter, int preselectedFilter);

    const std::string& lastPath() const { return lastPath_; }

private:
    std::optional<FileChoice> show(DialogServices& dialogs, FileDialogRequest request);

    std::string lastPath_;
};

// The file name without its folder.
std::string fileNameOf(std::string_view path);

} // namespace tessaly
