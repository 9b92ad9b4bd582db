#include "engine/scan.h"

#include "engine/address_recognizer.h"
#include "engine/result_list.h"
#include "ui/services/dialog_services.h"

#include <charconv>
#include <optional>

namespace tessaly {
namespace {

constexpr int kProgressMaximum = 100;

// Text that is not a whole number never equals a count.
std::optional<std::size_t> parseLimit(std::string_view text)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void showNothingFound(DialogServices& dialogs, std::string_view domainText)
{
    Message message;
    message.prompt
        = "No Results found for " + std::string(domainText) + "\r" + "See the Help file for Domain Tips";
    message.title = "Nothing Found";
    message.icon = MessageIcon::Exclamation;
    dialogs.showMessage(message);
}

void showLimitReached(DialogServices& dialogs, std::string_view limitText)
{
    Message message;
    message.prompt = "Tessaly can extract at most " + std::string(limitText)
        + " addresses in one list. The scan stopped at " + std::string(limitText) + ".";
    message.title = "Extraction limit";
    message.icon = MessageIcon::Information;
    dialogs.showMessage(message);
}

} // namespace

void startTheScan(ScanWindow& window, std::string_view fileBoxText)
{
    if (fileBoxText.empty()) {
        Message message;
        message.prompt = "Please select a file to scan";
        message.title = "Select a File";
        message.icon = MessageIcon::Exclamation;
        window.dialogs().showMessage(message);
        return;
    }
    runScan(window);
}

void runScan(ScanWindow& window)
{
    ScanBatch scan(window);
    // Reaching the limit ends the scan where it stands, with the count left as it was.
    if (scan.addDocument(window.documentText(), ScanBatch::Progress::Shown))
        scan.finish();
}

ScanBatch::ScanBatch(ScanWindow& window)
    : window_(window)
    , domainText_(window.domainText())
    , limitText_(window.extractionLimitText())
    , limit_(parseLimit(limitText_))
{
    window_.setCaption(kScanCaption);
}

bool ScanBatch::addDocument(std::string_view text, Progress progress)
{
    ResultList& list = window_.resultList();
    int shownProgress = -1;
    for (const std::string_view match : findAddresses(text)) {
        // The bar shows the count before each match while it lies within its range, and
        // keeps its value once the count has passed the range.
        const std::size_t countBefore = list.count();
        if (progress == Progress::Shown && countBefore <= kProgressMaximum
            && static_cast<int>(countBefore) != shownProgress) {
            shownProgress = static_cast<int>(countBefore);
            window_.setProgress(shownProgress);
        }

        if (domainText_.empty()) {
            list.append(match);
            // An equality test: a list that already holds more never meets it.
            if (limit_ == list.count()) {
                showLimitReached(window_.dialogs(), limitText_);
                return false;
            }
        } else if (passesDomainFilter(match, domainText_)) {
            list.append(match);
        }
    }
    return true;
}

void ScanBatch::finish()
{
    const ResultList& list = window_.resultList();
    if (list.count() == 0)
        showNothingFound(window_.dialogs(), domainText_);
    window_.setProgress(0);
    window_.setCountLabel(std::to_string(list.count()) + " Email(s) Extracted.");
}

} // namespace tessaly
