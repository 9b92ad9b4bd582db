#include "document/ocr_engine.h"

#include <leptonica/allheaders.h>
#include <mutex>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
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

} // namespace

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
    std::string text = read ? std::string(read.get()) : std::string();
    api.Clear();
    return text;
}

} // namespace tessaly
