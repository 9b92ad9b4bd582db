#pragma once

#include "ui/services/dialog_services.h"

#include <QString>
#include <QStringList>

namespace tessaly {

// Message boxes, file dialogs and shell open on Qt. Every dialog is modal over the window
// that is active when it opens.
class QtDialogServices final : public DialogServices {
public:
    MessageAnswer showMessage(const Message& message) override;
    std::optional<std::string> chooseFile(const FileDialogRequest& request) override;
    void shellOpen(std::string_view target) override;
    std::unique_ptr<ProgressDialog> openProgress(std::string_view caption) override;
};

// A prompt or label text as Qt shows it: every CR, and every CR LF pair, becomes a line break.
QString toDisplayText(std::string_view prompt);

// The filter string as Qt name filters, "Description (pattern pattern)". Windows' "*.*" means
// every file; on Linux that is "*".
QStringList toQtNameFilters(std::string_view filter);

} // namespace tessaly
