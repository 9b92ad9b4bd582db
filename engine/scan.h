#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

class DialogServices;
class ResultList;

// The main window's state as the scan reads and writes it.
class ScanWindow {
public:
    ScanWindow() = default;
    ScanWindow(const ScanWindow&) = delete;
    ScanWindow& operator=(const ScanWindow&) = delete;
    virtual ~ScanWindow() = default;

    // The loaded document's plain text.
    virtual std::string_view documentText() const = 0;
    virtual std::string domainText() const = 0;
    // The extraction limit as the window holds it, as text.
    virtual std::string extractionLimitText() const = 0;
    // Only values within the bar's range, 0 to 100, are passed.
    virtual void setProgress(int value) = 0;
    virtual void setCaption(std::string_view caption) = 0;
    virtual void setCountLabel(std::string_view text) = 0;
    virtual ResultList& resultList() = 0;
    virtual DialogServices& dialogs() = 0;
};

inline constexpr std::string_view kScanCaption = "Extracting Email Adresses";
inline constexpr std::string_view kExtractionLimitText = "50000";

// Start The Scan: refuses an empty file box, otherwise runs the scan.
void startTheScan(ScanWindow& window, std::string_view fileBoxText);

// Adds every address of the document that passes the domain filter and is not yet in the
// result list, then reports the new total: a batch of one document, with the progress shown.
void runScan(ScanWindow& window);

// Several documents scanned in turn into the same list, as Start The Scan repeated on each:
// the domain text and the extraction limit as the window holds them when the batch starts.
class ScanBatch {
public:
    explicit ScanBatch(ScanWindow& window);

    // Whether the progress bar follows the count as the document's addresses are added.
    enum class Progress { Shown, Hidden };

    // Adds the addresses of one more document. False once the limit is reached: the user
    // has been told, and the batch ends there.
    bool addDocument(std::string_view text, Progress progress = Progress::Hidden);
    // Reports the result as a scan does at its end.
    void finish();

private:
    ScanWindow& window_;
    std::string domainText_;
    std::string limitText_;
    std::optional<std::size_t> limit_;
};

} // namespace tessaly
