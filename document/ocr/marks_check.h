#pragma once

#include "document/ocr/ocr_engine.h"
#include "document/ocr/ocr_words.h"
#include "document/ocr/stroke_shapes.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tessaly {

struct OcrLibrary;

// Finds the words of a page that OCR read with a small mark the picture does not show, which the
// engine does with full confidence: an i or a j where it shows no dot (most often an l or a 1 read
// as i: "vlahos" as "viahos", "nord-l1nk" as "nord-link"), or a hyphen where it shows a full stop
// ("g-holm" for "g.holm"); and those with an l, 1 or i drawn as the page draws another of them.
class MarksCheck {
public:
    // `binarized`: the page in black and white (1 bit a pixel) as the engine read it; `page`: the page
    // given to the engine, looked at in grey where the engine's black and white joined a dot to its
    // letter. Either may be null.
    MarksCheck(const OcrLibrary& ocr, Pix* binarized, Pix* page);

    // Whether the picture of the word read as `text` within `box` shows fewer dots over letters than
    // the reading holds, a full stop where it holds a hyphen, or an l, 1 or i drawn as another.
    bool missesMarks(const OcrBox& box, std::string_view text);

    // Learns how the page draws its l, 1 and i from the word read as `text` within `box`. Every word
    // of the page is learnt from before any is checked.
    void learnStrokes(const OcrBox& box, std::string_view text);

private:
    // The dots over letters the picture shows within `box` (the middle of each across it), at the
    // level of grey that shows the most, up to `wanted`; none where the page cannot be looked at.
    std::optional<std::vector<int>> dotsShown(const OcrBox& box, int wanted);

    const OcrLibrary& ocr_;
    Pix* binarized_;
    Pix* page_;
    PixPtr grey_; // made for the first word that needs it
    PageStrokes strokes_;
};

} // namespace tessaly
