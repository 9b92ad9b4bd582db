#include "document/ocr/ocr_engine.h"

#include "document/ocr/address_model.h"
#include "document/ocr/marks_check.h"
#include "document/ocr/ocr_library.h"
#include "document/ocr/ocr_words.h"
#include "document/ocr/page_preparation.h"
#include "document/ocr/part_rereading.h"

#include <algorithm>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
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
    ~Impl()
    {
        if (addressApi != nullptr) {
            ocr.end(addressApi);
            ocr.deleteApi(addressApi);
        }
        ocr.deleteApi(api);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The engine with the address model, started when the first address is checked: null where it
    // cannot start.
    TessBaseAPI* addressEngine()
    {
        if (!addressApiTried) {
            addressApiTried = true;
            addressApi = ocr.createApi();
            const std::span<const unsigned char> model = addressModelData();
            if (addressApi != nullptr
                && ocr.initFromMemory(addressApi, reinterpret_cast<const char*>(model.data()),
                       static_cast<int>(model.size()), "address", tesseract::OEM_LSTM_ONLY, nullptr, 0,
                       nullptr, nullptr, 0, 0)
                    != 0) {
                ocr.deleteApi(addressApi);
                addressApi = nullptr;
            }
            if (addressApi != nullptr) {
                ocr.setPageSegMode(addressApi, tesseract::PSM_SINGLE_LINE);
                // It reads a line with little confidence more often than the English model; the
                // line read again as light on dark would only double its time.
                ocr.setVariable(addressApi, "tessedit_do_invert", "0");
            }
        }
        return addressApi;
    }

    const OcrLibrary& ocr;
    TessBaseAPI* api;
    TessBaseAPI* addressApi = nullptr;
    bool addressApiTried = false;
};

namespace {

// How much larger than the page the address model reads a part: as large as the first way of
// reading again, where it reads best.
constexpr float kAddressModelEnlargement = kReadAgainEnlargements[0];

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

// The lowest confidence OCR has in a character of the word at `word`.
float lowestCharacterConfidence(const OcrLibrary& ocr, TessResultIterator* word)
{
    const IteratorPtr symbol(ocr.copyIterator(word), IteratorDeleter {&ocr});
    float lowest = 100;
    for (;;) {
        lowest = std::min(lowest, ocr.confidence(symbol.get(), tesseract::RIL_SYMBOL));
        if (ocr.isAtFinalElement(ocr.pageIterator(symbol.get()), tesseract::RIL_WORD, tesseract::RIL_SYMBOL)
            || !ocr.next(symbol.get(), tesseract::RIL_SYMBOL))
            return lowest;
    }
}

// The words OCR read on `page`, in reading order.
std::vector<OcrWord> readWords(const OcrLibrary& ocr, TessBaseAPI* api, Pix* page)
{
    std::vector<OcrWord> words;
    const PixPtr binarized(ocr.binarizedPage(api));
    MarksCheck marks(ocr, binarized.get(), page);
    const IteratorPtr word(ocr.getIterator(api), IteratorDeleter {&ocr});
    if (!word)
        return words;
    do {
        const LibraryText text {ocr, ocr.iteratorText(word.get(), tesseract::RIL_WORD)};
        if (text.text == nullptr || text.text[0] == '\0')
            continue;
        const TessPageIterator* page = ocr.pageIterator(word.get());
        OcrBox box;
        ocr.boundingBox(page, tesseract::RIL_WORD, &box.left, &box.top, &box.right, &box.bottom);
        words.push_back({text.text, lowestCharacterConfidence(ocr, word.get()),
            ocr.isAtBeginningOf(page, tesseract::RIL_TEXTLINE) != 0,
            ocr.isAtBeginningOf(page, tesseract::RIL_PARA) != 0, ocr.isDictionaryWord(word.get()) != 0,
            {box}});
    } while (ocr.next(word.get(), tesseract::RIL_WORD));
    // Only addresses are checked, elsewhere an i for an l changes nothing the scan finds: the words
    // that hold an "@" and those beside them, which may hold the rest of an address split at a blank
    // or at a line's end.
    for (const OcrWord& read : words)
        marks.learnStrokes(read.boxes.front(), read.text);
    std::vector<bool> checked(words.size(), false);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].text.find('@') == std::string::npos)
            continue;
        for (std::size_t at = i == 0 ? 0 : i - 1; at <= std::min(i + 1, words.size() - 1); ++at)
            if (!checked[at]) {
                checked[at] = true;
                words[at].marksMissing = marks.missesMarks(words[at].boxes.front(), words[at].text);
            }
    }
    return words;
}

} // namespace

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
    // A page read only in part (an error while its addresses were read again) leaves the engine
    // set for single lines.
    engine->impl_->ocr.setPageSegMode(engine->impl_->api, tesseract::PSM_AUTO);
    std::lock_guard lock(poolMutex);
    if (idleEngines == nullptr)
        idleEngines = &makeIdleEngines();
    idleEngines->push_back(std::move(engine));
}

std::string OcrEngine::read(const Pix& page, int resolution, const LoadOptions& options)
{
    const OcrLibrary& ocr = impl_->ocr;
    TessBaseAPI* api = impl_->api;
    const PreparedPage prepared = preparePage(ocr, page, resolution);
    Pix* read = prepared.picture ? prepared.picture.get() : const_cast<Pix*>(&page);
    ocr.setImage(api, read);
    if (prepared.resolution > 0)
        ocr.setSourceResolution(api, prepared.resolution);
    const std::unique_ptr<ETEXT_DESC, decltype(ocr.deleteMonitor)> monitor(
        ocr.createMonitor(), ocr.deleteMonitor);
    ocr.setCancelFunction(monitor.get(), cancelRecognition);
    ocr.setCancelArgument(monitor.get(), const_cast<LoadOptions*>(&options));
    if (ocr.recognize(api, monitor.get()) != 0 || options.cancelRequested()) {
        ocr.clear(api);
        return {};
    }
    std::vector<OcrWord> words = readWords(ocr, api, read);
    // The page's words are all taken: the engine is free to read the parts that hold addresses again.
    ocr.setPageSegMode(api, tesseract::PSM_SINGLE_LINE);
    const ReadAgain readAgain = [&](const OcrBox& part, int way) {
        if (options.cancelRequested() || way < 0 || way >= kWaysToReadAgain)
            return std::string();
        return readPartAgain(
            ocr, api, read, prepared.resolution, part, kReadAgainEnlargements[static_cast<std::size_t>(way)]);
    };
    const ReadAsAddress readAsAddress = [&](const OcrBox& part) {
        TessBaseAPI* addressApi = impl_->addressEngine();
        return options.cancelRequested() || addressApi == nullptr
            ? std::string()
            : readPartAgain(ocr, addressApi, read, prepared.resolution, part, kAddressModelEnlargement);
    };
    std::string text = layOutOcrWords(std::move(words), kSureAddressCharacter, readAgain, readAsAddress);
    ocr.setPageSegMode(api, tesseract::PSM_AUTO);
    ocr.clear(api);
    if (impl_->addressApi != nullptr)
        ocr.clear(impl_->addressApi);
    if (options.cancelRequested())
        return {};
    return text;
}

} // namespace tessaly
