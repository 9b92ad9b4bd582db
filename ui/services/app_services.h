#pragma once

namespace tessaly {

class Clipboard;
class DialogServices;
class PrinterProvider;
class SettingsStore;

// The desktop as the windows reach it. The program passes the Qt implementations; tests pass
// scripted fakes.
struct AppServices {
    DialogServices& dialogs;
    Clipboard& clipboard;
    SettingsStore& settings;
    PrinterProvider& printers;
};

} // namespace tessaly
