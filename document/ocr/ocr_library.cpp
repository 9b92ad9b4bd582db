/*
 * Opens the OCR engine and picture libraries at run time and fills an OcrLibrary table with their
 * C functions, looked up one by one by symbol name. ocrLibrary() runs the loading once, through a
 * function-local static set by a lambda, so threads that call it together wait for a single load
 * and all see the same table. A failed load is kept as well: every later call returns null without
 * trying again. After a successful load the picture library's messages are turned off.
 */
#include "document/ocr/ocr_library.h"

#include <dlfcn.h>

namespace tessaly {
namespace {

// Fills `function` with the symbol `name` of `library` and its dependencies; false when absent.
template<typename Function> bool resolve(void* library, const char* name, Function& function)
{
    // dlsym gives a void pointer; it is cast to the field's exact pointer type, which the header
    // declares with decltype of the library's own declaration, so a call through it is checked
    // against that prototype.
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

bool load(OcrLibrary& ocr)
{
    // Never unloaded: engines live in a pool until the program ends. Bound lazily: the few
    // functions used are looked up below, and binding all of the engine's at once costs every
    // reader a millisecond as it starts.
    void* engine = ::dlopen(TESSALY_TESSERACT_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    // RTLD_LOCAL keeps these symbols out of the global lookup, so they are reached only through
    // the two handles.
    void* pictures = ::dlopen(TESSALY_LEPTONICA_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    if (engine == nullptr || pictures == nullptr)
        return false;
    // The && chain stops at the first symbol not found and returns false, leaving the later fields
    // unset; ocrLibrary() then hands out no table, so a partly filled one is never used.
    // omp_set_max_active_levels is looked up through the engine's handle, which dlsym searches
    // together with the libraries the engine brought in.
    return resolve(engine, "TessBaseAPICreate", ocr.createApi)
        && resolve(engine, "TessBaseAPIDelete", ocr.deleteApi)
        && resolve(engine, "TessBaseAPIInit2", ocr.init)
        && resolve(engine, "TessBaseAPIInit5", ocr.initFromMemory)
        && resolve(engine, "TessBaseAPISetVariable", ocr.setVariable)
        && resolve(engine, "TessBaseAPISetPageSegMode", ocr.setPageSegMode)
        && resolve(engine, "TessBaseAPISetImage2", ocr.setImage)
        && resolve(engine, "TessBaseAPISetSourceResolution", ocr.setSourceResolution)
        && resolve(engine, "TessBaseAPIRecognize", ocr.recognize)
        && resolve(engine, "TessBaseAPIGetUTF8Text", ocr.getText)
        && resolve(engine, "TessBaseAPIGetIterator", ocr.getIterator)
        && resolve(engine, "TessBaseAPIGetThresholdedImage", ocr.binarizedPage)
        && resolve(engine, "TessBaseAPIClear", ocr.clear) && resolve(engine, "TessBaseAPIEnd", ocr.end)
        && resolve(engine, "TessDeleteText", ocr.deleteText)
        && resolve(engine, "TessResultIteratorCopy", ocr.copyIterator)
        && resolve(engine, "TessResultIteratorDelete", ocr.deleteIterator)
        && resolve(engine, "TessResultIteratorNext", ocr.next)
        && resolve(engine, "TessResultIteratorGetUTF8Text", ocr.iteratorText)
        && resolve(engine, "TessResultIteratorConfidence", ocr.confidence)
        && resolve(engine, "TessResultIteratorWordIsFromDictionary", ocr.isDictionaryWord)
        && resolve(engine, "TessResultIteratorGetPageIteratorConst", ocr.pageIterator)
        && resolve(engine, "TessPageIteratorIsAtFinalElement", ocr.isAtFinalElement)
        && resolve(engine, "TessPageIteratorIsAtBeginningOf", ocr.isAtBeginningOf)
        && resolve(engine, "TessPageIteratorBoundingBox", ocr.boundingBox)
        && resolve(engine, "TessMonitorCreate", ocr.createMonitor)
        && resolve(engine, "TessMonitorDelete", ocr.deleteMonitor)
        && resolve(engine, "TessMonitorSetCancelFunc", ocr.setCancelFunction)
        && resolve(engine, "TessMonitorSetCancelThis", ocr.setCancelArgument)
        && resolve(engine, "omp_set_max_active_levels", ocr.setMaxActiveLevels)
        && resolve(pictures, "setMsgSeverity", ocr.setMessageSeverity)
        && resolve(pictures, "leptSetStderrHandler", ocr.setMessageHandler)
        && resolve(pictures, "pixCreate", ocr.createPicture)
        && resolve(pictures, "pixCreateNoInit", ocr.createPictureNoInit)
        && resolve(pictures, "pixEndianByteSwap", ocr.swapWordBytes)
        && resolve(pictures, "pixDestroy", ocr.destroyPicture)
        && resolve(pictures, "pixGetData", ocr.pictureData)
        && resolve(pictures, "pixGetWpl", ocr.wordsPerLine) && resolve(pictures, "pixGetWidth", ocr.width)
        && resolve(pictures, "pixGetHeight", ocr.height) && resolve(pictures, "pixGetDepth", ocr.depth)
        && resolve(pictures, "pixScale", ocr.scale) && resolve(pictures, "pixFindSkewAndDeskew", ocr.deskew)
        && resolve(pictures, "boxCreate", ocr.createBox) && resolve(pictures, "boxDestroy", ocr.destroyBox)
        && resolve(pictures, "pixClipRectangle", ocr.clip) && resolve(pictures, "pixConvertTo8", ocr.toGrey)
        && resolve(pictures, "pixAddBorder", ocr.addBorder)
        && resolve(pictures, "pixConvertTo1", ocr.toBlackAndWhite)
        && resolve(pictures, "pixFindSkew", ocr.findSkew)
        && resolve(pictures, "pixSetResolution", ocr.setResolution)
        && resolve(pictures, "pixGetXRes", ocr.horizontalResolution)
        && resolve(pictures, "pixReadMem", ocr.readPicture)
        && resolve(pictures, "pixReadHeaderMem", ocr.readPictureHeader);
}

} // namespace

const OcrLibrary* ocrLibrary()
{
    // Value-initialised, so every pointer is null until load fills it.
    static OcrLibrary library {};
    // C++ runs this initialiser once, and other threads that call at the same time block until it
    // finishes.
    static const bool loaded = [] {
        if (!load(library))
            return false;
        // The picture library writes what it finds wrong with a file to the standard error
        // stream, some of it even when told to report nothing; the loader reports the outcome.
        library.setMessageSeverity(L_SEVERITY_NONE);
        // A lambda without captures converts to the plain function pointer the handler takes; this
        // one discards each message.
        library.setMessageHandler([](const char*) {});
        return true;
    }();
    return loaded ? &library : nullptr;
}

} // namespace tessaly
