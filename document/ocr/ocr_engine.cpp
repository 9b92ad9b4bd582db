#include "document/ocr/ocr_engine.h"

#include "document/ocr/ocr_library.h"

#include <mutex>
#include <vector>

namespace tessaly {

void PixDeleter::operator()(Pix* pix) const
{
    // A picture exists only once the library is loaded.
    ocrLibrary()->destroyPicture(&pix);
}

struct OcrEngine::Impl {
    explicit Impl(const OcrLibrary& library)
        : ocr(library)
        , api(library.createApi())
    {
    }
    ~Impl() { ocr.deleteApi(api); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    const OcrLibrary& ocr;
    TessBaseAPI* api;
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

// Text the library made, which it frees.
struct LibraryText {
    LibraryText(const OcrLibrary& library, char* made)
        : ocr(library)
        , text(made)
    {
    }
    ~LibraryText() { ocr.deleteText(text); }
    LibraryText(const LibraryText&) = delete;
    LibraryText& operator=(const LibraryText&) = delete;

    const OcrLibrary& ocr;
    char* text;
};

struct IteratorDeleter {
    const OcrLibrary* ocr;
    void operator()(TessResultIterator* iterator) const { ocr->deleteIterator(iterator); }
};
using IteratorPtr = std::unique_ptr<TessResultIterator, IteratorDeleter>;

// Whether OCR doubts the first letter or digit before the "@" of the word at `word`.
bool doubtsFirstAddressLetter(const OcrLibrary& ocr, TessResultIterator* word)
{
    const IteratorPtr symbol(ocr.copyIterator(word), IteratorDeleter {&ocr});
    for (;;) {
        const LibraryText text {ocr, ocr.iteratorText(symbol.get(), tesseract::RIL_SYMBOL)};
        if (text.text != nullptr && text.text[0] == '@')
            return false;
        if (text.text != nullptr && isLetterOrDigit(text.text[0]))
            return ocr.confidence(symbol.get(), tesseract::RIL_SYMBOL) < kSureFirstLetter;
        if (ocr.isAtFinalElement(ocr.pageIterator(symbol.get()), tesseract::RIL_WORD, tesseract::RIL_SYMBOL)
            || !ocr.next(symbol.get(), tesseract::RIL_SYMBOL))
            return false;
    }
}

// The words holding an "@" whose first address letter OCR doubts, in reading order.
std::vector<std::string> doubtfulAddressWords(const OcrLibrary& ocr, TessBaseAPI* api)
{
    std::vector<std::string> words;
    const IteratorPtr word(ocr.getIterator(api), IteratorDeleter {&ocr});
    if (!word)
        return words;
    do {
        const LibraryText text {ocr, ocr.iteratorText(word.get(), tesseract::RIL_WORD)};
        if (text.text != nullptr && std::string_view(text.text).find('@') != std::string_view::npos
            && doubtsFirstAddressLetter(ocr, word.get()))
            words.emplace_back(text.text);
    } while (ocr.next(word.get(), tesseract::RIL_WORD));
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
    // OpenMP keeps this setting per thread, so each thread that reads pages makes it for itself:
    // made once, on the thread that loads the library, it leaves the others unlimited.
    if (const OcrLibrary* ocr = ocrLibrary())
        ocr->setMaxActiveLevels(0);
}

OcrEngine::OcrEngine(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
}

OcrEngine::~OcrEngine()
{
    impl_->ocr.end(impl_->api);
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
    const OcrLibrary* ocr = ocrLibrary();
    if (ocr == nullptr)
        return nullptr;
    auto impl = std::make_unique<Impl>(*ocr);
    // The library's diagnostics ("Estimating resolution as ...") are not for the user. Where they
    // go is one setting of the whole library, not of an engine: it is set once, before any
    // engine starts, rather than by every thread that starts one while others may read it.
    static std::once_flag quietLibrary;
    std::call_once(quietLibrary, [&] { ocr->setVariable(impl->api, "debug_file", "/dev/null"); });
    if (ocr->init(impl->api, nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0)
        return nullptr;
    ocr->setPageSegMode(impl->api, tesseract::PSM_AUTO);
    // Lines read with little confidence are not read again as light text on a dark ground: that
    // costs time on every noisy scan, and addresses are printed dark on light.
    ocr->setVariable(impl->api, "tessedit_do_invert", "0");

    return std::unique_ptr<OcrEngine>(new OcrEngine(std::move(impl)));
}

void OcrEngine::release(std::unique_ptr<OcrEngine> engine)
{
    if (!engine)
        return;
    engine->impl_->ocr.clear(engine->impl_->api);
    std::lock_guard lock(poolMutex);
    if (idleEngines == nullptr)
        idleEngines = &makeIdleEngines();
    idleEngines->push_back(std::move(engine));
}

std::string OcrEngine::read(const Pix& page, int resolution, const LoadOptions& options)
{
    const OcrLibrary& ocr = impl_->ocr;
    TessBaseAPI* api = impl_->api;
    ocr.setImage(api, const_cast<Pix*>(&page));
    if (resolution > 0)
        ocr.setSourceResolution(api, resolution);
    const std::unique_ptr<ETEXT_DESC, decltype(ocr.deleteMonitor)> monitor(
        ocr.createMonitor(), ocr.deleteMonitor);
    ocr.setCancelFunction(monitor.get(), cancelRecognition);
    ocr.setCancelArgument(monitor.get(), const_cast<LoadOptions*>(&options));
    if (ocr.recognize(api, monitor.get()) != 0 || options.cancelRequested()) {
        ocr.clear(api);
        return {};
    }
    const LibraryText read {ocr, ocr.getText(api)};
    std::string text
        = read.text != nullptr ? dropOcrWords(read.text, doubtfulAddressWords(ocr, api)) : std::string();
    ocr.clear(api);
    return text;
}

} // namespace tessaly
