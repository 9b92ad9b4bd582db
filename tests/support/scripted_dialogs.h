#pragma once

#include "ui/services/clipboard.h"
#include "ui/services/dialog_services.h"
#include "ui/services/settings_store.h"
#include "ui/services/text_printer.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaly::testing {

// What a scripted progress dialog was shown, in order.
struct ProgressRecord {
    std::string caption;
    struct Update {
        std::string label;
        int value = 0;
        int maximum = 0;
        bool operator==(const Update&) const = default;
    };
    std::vector<Update> updates;
    int cancelChecks = 0;
    bool closed = false;
};

// Dialog services for tests: answers are queued in advance, and every call is recorded with
// its exact texts so that a test can assert what the user would have read.
class ScriptedDialogs final : public DialogServices {
public:
    // The next message box returns this answer. Without one queued, a box returns its
    // default button.
    void answerNext(MessageAnswer answer) { answers_.push_back(answer); }
    // The next file dialog returns this path; without one queued, a dialog is cancelled.
    void chooseNext(std::string path) { files_.emplace_back(std::move(path)); }
    void cancelNext() { files_.emplace_back(std::nullopt); }

    MessageAnswer showMessage(const Message& message) override
    {
        messages.push_back(message);
        if (!answers_.empty()) {
            const MessageAnswer answer = answers_.front();
            answers_.pop_front();
            return answer;
        }
        if (message.buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        return message.defaultIsNo ? MessageAnswer::No : MessageAnswer::Yes;
    }

    std::optional<std::string> chooseFile(const FileDialogRequest& request) override
    {
        fileRequests.push_back(request);
        if (files_.empty())
            return std::nullopt;
        std::optional<std::string> path = std::move(files_.front());
        files_.pop_front();
        return path;
    }

    void shellOpen(std::string_view target) override { opened.emplace_back(target); }

    // The next progress dialog reports Cancel once it has been given `updates` updates
    // (0: at the first question).
    void cancelProgressAfter(int updates) { cancelAfter_ = updates; }

    std::unique_ptr<ProgressDialog> openProgress(std::string_view caption) override
    {
        progress.push_back(std::make_shared<ProgressRecord>());
        progress.back()->caption = std::string(caption);
        const std::optional<int> cancelAfter = cancelAfter_;
        cancelAfter_.reset();
        return std::make_unique<Progress>(progress.back(), cancelAfter);
    }

    std::vector<Message> messages;
    std::vector<FileDialogRequest> fileRequests;
    std::vector<std::string> opened;
    std::vector<std::shared_ptr<ProgressRecord>> progress;

private:
    class Progress final : public ProgressDialog {
    public:
        Progress(std::shared_ptr<ProgressRecord> record, std::optional<int> cancelAfter)
            : record_(std::move(record))
            , cancelAfter_(cancelAfter)
        {
        }
        ~Progress() override { record_->closed = true; }

        void setProgress(std::string_view label, int value, int maximum) override
        {
            record_->updates.push_back({std::string(label), value, maximum});
        }
        bool wasCancelled() override
        {
            ++record_->cancelChecks;
            return cancelAfter_ && static_cast<int>(record_->updates.size()) >= *cancelAfter_;
        }

    private:
        std::shared_ptr<ProgressRecord> record_;
        std::optional<int> cancelAfter_;
    };

    std::optional<int> cancelAfter_;
    std::deque<MessageAnswer> answers_;
    std::deque<std::optional<std::string>> files_;
};

class FakeClipboard final : public Clipboard {
public:
    bool setText(std::string_view utf8Text) override
    {
        if (!available)
            return false;
        text = std::string(utf8Text);
        return true;
    }

    bool available = true;
    std::optional<std::string> text;
};

class MemorySettings final : public SettingsStore {
public:
    std::optional<std::string> value(std::string_view section, std::string_view key) const override
    {
        const auto it = values.find({std::string(section), std::string(key)});
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }

    void setValue(std::string_view section, std::string_view key, std::string_view value) override
    {
        values[{std::string(section), std::string(key)}] = std::string(value);
    }

    std::map<std::pair<std::string, std::string>, std::string> values;
};

// A printer that records what it was given. `pages` holds the lines of the whole document.
class RecordingPrinter final : public TextPrinter {
public:
    struct Record {
        std::string fontFace;
        double fontPoints = 0;
        bool fontBold = false;
        std::vector<std::string> lines;
        bool ended = false;
    };

    explicit RecordingPrinter(std::shared_ptr<Record> record, bool failAtEnd)
        : record_(std::move(record))
        , failAtEnd_(failAtEnd)
    {
    }

    void setFont(std::string_view face, double points, bool bold) override
    {
        record_->fontFace = std::string(face);
        record_->fontPoints = points;
        record_->fontBold = bold;
    }
    void printLine(std::string_view text) override { record_->lines.emplace_back(text); }
    bool endDocument() override
    {
        record_->ended = true;
        return !failAtEnd_;
    }

private:
    std::shared_ptr<Record> record_;
    bool failAtEnd_;
};

// Printers for tests: a default printer (or none), PDF files, and jobs that fail.
class FakePrinters final : public PrinterProvider {
public:
    std::unique_ptr<TextPrinter> openDefaultPrinter() override
    {
        if (!hasDefaultPrinter)
            return nullptr;
        jobs.push_back(std::make_shared<RecordingPrinter::Record>());
        return std::make_unique<RecordingPrinter>(jobs.back(), failJobs);
    }

    std::unique_ptr<TextPrinter> openPdfFile(const std::string& path) override
    {
        pdfPaths.push_back(path);
        if (!pdfCanOpen)
            return nullptr;
        jobs.push_back(std::make_shared<RecordingPrinter::Record>());
        return std::make_unique<RecordingPrinter>(jobs.back(), failJobs);
    }

    bool hasDefaultPrinter = true;
    bool pdfCanOpen = true;
    bool failJobs = false;
    std::vector<std::shared_ptr<RecordingPrinter::Record>> jobs;
    std::vector<std::string> pdfPaths;
};

} // namespace tessaly::testing
