#include "document/ocr_engine.h"

#include <leptonica/allheaders.h>
#include <mutex>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <vector>

// From the OpenMP runtime that the OCR library links.
extern "C" void omp_set_max_active_levels(int levels);

namespace tessaly {

void PixDeleter::operator()(Pix* pix) const
{
    pixDestroy(&pix);
}

struct OcrEngine::Impl {
    tesseract::TessBaseAPI api;
};

namespace {

std::mutex poolMutex;
// The pool is made when the first engine comes back, after that engine has started: statics are
// destroyed in the reverse order of their making, so the engines end before the dictionary cache
// that the library makes as an engine starts, and give their dictionaries back to it.
std::vector<std::unique_ptr<OcrEngine>>* idleEngines = nullptr;

std::vector<std::unique_ptr<OcrEngine>>& makeIdleEngines()
{
    static std::vector<std::unique_ptr<OcrEngine>> engines;
    return engines;
}

bool cancelRecognition(void* options, int)
{
    return static_cast<const LoadOptions*>(options)->cancelRequested();
}

// OCR is sure of nearly every letter it reads in a printed address (confidence 98 or more). When it
// doubts the first letter before the "@", that letter is most often a misread one ("I" for "l", "S"
// for "5" split off from the rest of the name), and the address it would give is not on the page.
constexpr float kSureFirstLetter = 97.0F;

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether OCR doubts the first letter or digit before the "@" of the word at `word`.
bool doubtsFirstAddressLetter(const tesseract::ResultIterator& word)
{
    tesseract::ResultIterator symbol(word);
    for (;;) {
        const std::unique_ptr<char[]> text(symbol.GetUTF8Text(tesseract::RIL_SYMBOL));
        if (text && text[0] == '@')
            return false;
        if (text && isLetterOrDigit(text[0]))
            return symbol.Confidence(tesseract::RIL_SYMBOL) < kSureFirstLetter;
        if (symbol.IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL)
            || !symbol.Next(tesseract::RIL_SYMBOL))
            return false;
    }
}

// The words holding an "@" whose first address letter OCR doubts, in reading order.
std::vector<std::string> doubtfulAddressWords(tesseract::TessBaseAPI& api)
{
    std::vector<std::string> words;
    const std::unique_ptr<tesseract::ResultIterator> word(api.GetIterator());
    if (!word)
        return words;
    do {
        const std::unique_ptr<char[]> text(word->GetUTF8Text(tesseract::RIL_WORD));
        if (text && std::string_view(text.get()).find('@') != std::string_view::npos
            && doubtsFirstAddressLetter(*word))
            words.emplace_back(text.get());
    } while (word->Next(tesseract::RIL_WORD));
    return words;
}

} // namespace

std::string dropOcrWords(std::string_view text, const std::vector<std::string>& words)
{
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    const auto isBlank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    for (const std::string& word : words) {
        for (std::size_t at = text.find(word, copied); at != std::string_view::npos;
             at = text.find(word, at + 1)) {
            const std::size_t end = at + word.size();
            if ((at == 0 || isBlank(text[at - 1])) && (end == text.size() || isBlank(text[end]))) {
                out.append(text.substr(copied, at - copied));
                copied = end;
                break;
            }
        }
    }
    out.append(text.substr(copied));
    return out;
}

void limitOcrToCallingThread()
{
    // A parallel region opened at nesting level 0 with at most 0 active levels runs on one thread.
    omp_set_max_active_levels(0);
}

OcrEngine::OcrEngine(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
}

OcrEngine::~OcrEngine()
{
    impl_->api.End();
}

std::unique_ptr<OcrEngine> OcrEngine::acquire()
{
    {
        std::lock_guard lock(poolMutex);
        if (idleEngines != nullptr && !idleEngines->empty()) {
            std::unique_ptr<OcrEngine> engine = std::move(idleEngines->back());
            idleEngines->pop_back();
            return engine;
        }
    }
    auto impl = std::make_unique<Impl>();
    // The library's diagnostics ("Estimating resolution as ...") are not for the user.
    impl->api.SetVariable("debug_file", "/dev/null");
    if (impl->api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    impl->api.SetPageSegMode(tesseract::PSM_AUTO);
    // Lines read with little confidence are not read again as light text on a dark ground: that
    // costs time on every noisy scan, and addresses are printed dark on light.
    impl->api.SetVariable("tessedit_do_invert", "0");

    return std::unique_ptr<OcrEngine>(new OcrEngine(std::move(impl)));
}

void OcrEngine::release(std::unique_ptr<OcrEngine> engine)
{
    if (!engine)
        return;
    engine->impl_->api.Clear();
    std::lock_guard lock(poolMutex);
    if (idleEngines == nullptr)
        idleEngines = &makeIdleEngines();
    idleEngines->push_back(std::move(engine));
}

std::string OcrEngine::read(const Pix& page, int resolution, const LoadOptions& options)
{
    tesseract::TessBaseAPI& api = impl_->api;
    api.SetImage(const_cast<Pix*>(&page));
    if (resolution > 0)
        api.SetSourceResolution(resolution);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelRecognition;
    monitor.cancel_this = const_cast<LoadOptions*>(&options);
    if (api.Recognize(&monitor) != 0 || options.cancelRequested()) {
        api.Clear();
        return {};
    }
    std::unique_ptr<char[]> read(api.GetUTF8Text());
    std::string text = read ? dropOcrWords(read.get(), doubtfulAddressWords(api)) : std::string();
    api.Clear();
    return text;
}

} // namespace tessaly
