#pragma once

#include <leptonica/allheaders.h>
#include <string>
#include <tesseract/capi.h>

namespace tessaly {

// The OCR engine and its picture library, loaded when a document first needs them. Linked
// at start-up they made up half of the programs' start, spent on every run, though few
// documents need OCR. The functions are the libraries' C interfaces.
struct OcrLibrary {
    // The engine.
    decltype(&TessBaseAPICreate) createApi;
    decltype(&TessBaseAPIDelete) deleteApi;
    decltype(&TessBaseAPIInit2) init;
    decltype(&TessBaseAPIInit5) initFromMemory;
    decltype(&TessBaseAPISetVariable) setVariable;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode;
    decltype(&TessBaseAPISetImage2) setImage;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution;
    decltype(&TessBaseAPIRecognize) recognize;
    decltype(&TessBaseAPIGetUTF8Text) getText;
    decltype(&TessBaseAPIGetIterator) getIterator;
    decltype(&TessBaseAPIGetThresholdedImage) binarizedPage;
    decltype(&TessBaseAPIClear) clear;
    decltype(&TessBaseAPIEnd) end;
    decltype(&TessDeleteText) deleteText;
    decltype(&TessResultIteratorCopy) copyIterator;
    decltype(&TessResultIteratorDelete) deleteIterator;
    decltype(&TessResultIteratorNext) next;
    decltype(&TessResultIteratorGetUTF8Text) iteratorText;
    decltype(&TessResultIteratorConfidence) confidence;
    decltype(&TessResultIteratorWordIsFromDictionary) isDictionaryWord;
    decltype(&TessResultIteratorGetPageIteratorConst) pageIterator;
    decltype(&TessPageIteratorIsAtFinalElement) isAtFinalElement;
    decltype(&TessPageIteratorIsAtBeginningOf) isAtBeginningOf;
    decltype(&TessPageIteratorBoundingBox) boundingBox;
    decltype(&TessMonitorCreate) createMonitor;
    decltype(&TessMonitorDelete) deleteMonitor;
    decltype(&TessMonitorSetCancelFunc) setCancelFunction;
    decltype(&TessMonitorSetCancelThis) setCancelArgument;
    // The OpenMP runtime the engine brings.
    void (*setMaxActiveLevels)(int levels);

    // Pictures.
    decltype(&setMsgSeverity) setMessageSeverity;
    decltype(&leptSetStderrHandler) setMessageHandler;
    decltype(&pixCreate) createPicture;
    decltype(&pixCreateNoInit) createPictureNoInit;
    decltype(&pixEndianByteSwap) swapWordBytes;
    decltype(&pixDestroy) destroyPicture;
    decltype(&pixGetData) pictureData;
    decltype(&pixGetWpl) wordsPerLine;
    decltype(&pixGetWidth) width;
    decltype(&pixGetHeight) height;
    decltype(&pixGetDepth) depth;
    decltype(&pixScale) scale;
    decltype(&boxCreate) createBox;
    decltype(&boxDestroy) destroyBox;
    decltype(&pixClipRectangle) clip;
    decltype(&pixConvertTo8) toGrey;
    decltype(&pixAddBorder) addBorder;
    decltype(&pixFindSkewAndDeskew) deskew;
    decltype(&pixConvertTo1) toBlackAndWhite;
    decltype(&pixFindSkew) findSkew;
    decltype(&pixSetResolution) setResolution;
    decltype(&pixGetXRes) horizontalResolution;
    decltype(&pixReadMem) readPicture;
    decltype(&pixReadHeaderMem) readPictureHeader;
};

// The libraries, loaded on the first call from any thread; null when they cannot be loaded.
const OcrLibrary* ocrLibrary();

inline constexpr const char* kOcrLibraryMissingError
    = "Text recognition is not available: its library could not be loaded.";

} // namespace tessaly
