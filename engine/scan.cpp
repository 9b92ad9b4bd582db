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
    window.setCaption(kScanCaption);
    ResultList& list = window.resultList();
    const std::string domainText = window.domainText();
    // Nothing else runs while a scan does, so the limit text is read once.
    const std::string limitText = window.extractionLimitText();
    const std::optional<std::size_t> limit = parseLimit(limitText);
    const std::vector<std::string_view> matches = findAddresses(window.documentText());

    int shownProgress = -1;
    for (const std::string_view match : matches) {
        // The bar shows the count before each match while it lies within its range, and
        // keeps its value once the count has passed the range.
        const std::size_t countBefore = list.count();
        if (countBefore <= kProgressMaximum && static_cast<int>(countBefore) != shownProgress) {
            shownProgress = static_cast<int>(countBefore);
            window.setProgress(shownProgress);
        }

        if (domainText.empty()) {
            list.append(match);
            // An equality test: a list that already holds more never meets it.
            if (limit == list.count()) {
                showLimitReached(window.dialogs(), limitText);
                return;
            }
        } else if (passesDomainFilter(match, domainText)) {
            list.append(match);
        }
    }

    if (list.count() == 0)
        showNothingFound(window.dialogs(), domainText);
    window.setProgress(0);
    window.setCountLabel(std::to_string(list.count()) + " Email(s) Extracted.");
}

} // namespace tessaly

namespace tessaly {

ScanBatch::ScanBatch(ScanWindow& window)
    : window_(window)
    , domainText_(window.domainText())
    , limitText_(window.extractionLimitText())
{
    window_.setCaption(kScanCaption);
}

bool ScanBatch::addDocument(std::string_view text)
{
    ResultList& list = window_.resultList();
    const std::optional<std::size_t> limit = parseLimit(limitText_);
    for (const std::string_view match : findAddresses(text)) {
        if (domainText_.empty()) {
            list.append(match);
            if (limit == list.count()) {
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
