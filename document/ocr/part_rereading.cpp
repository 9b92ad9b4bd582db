#include "document/ocr/part_rereading.h"

#include "document/ocr/ocr_engine.h"
#include "document/ocr/ocr_library.h"

#include <algorithm>

namespace tessaly {

std::string readPartAgain(
    const OcrLibrary& ocr, TessBaseAPI* api, Pix* page, int resolution, const OcrBox& part, float enlargement)
{
    const int height = part.bottom - part.top;
    if (height <= 0 || part.right <= part.left || enlargement < 1)
        return {};
    // A little of the ground around the words, for the letters' edges; not as much as would reach
    // the next line.
    const int margin = std::max(2, height / 8);
    const int left = std::max(0, part.left - margin);
    const int top = std::max(0, part.top - margin);
    const int right = std::min(ocr.width(page), part.right + margin);
    const int bottom = std::min(ocr.height(page), part.bottom + margin);
    if (right <= left || bottom <= top)
        return {};
    BOX* box = ocr.createBox(left, top, right - left, bottom - top);
    const PixPtr clipped(ocr.clip(page, box, nullptr));
    ocr.destroyBox(&box);
    if (!clipped)
        return {};
    const PixPtr grey(ocr.toGrey(clipped.get(), 0));
    if (!grey)
        return {};
    const PixPtr enlarged(enlargement > 1 ? ocr.scale(grey.get(), enlargement, enlargement) : nullptr);
    if (enlargement > 1 && !enlarged)
        return {};
    // The engine finds a line's letters best with white ground around them.
    const PixPtr framed(ocr.addBorder(enlarged ? enlarged.get() : grey.get(), height, 255));
    if (!framed)
        return {};
    ocr.setImage(api, framed.get());
    if (resolution > 0)
        ocr.setSourceResolution(api, static_cast<int>(resolution * enlargement));
    char* text = ocr.getText(api);
    if (text == nullptr)
        return {};
    std::string read(text);
    ocr.deleteText(text);
    return read;
}

} // namespace tessaly
