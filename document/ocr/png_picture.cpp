#include "document/ocr/png_picture.h"

#include "document/ocr/picture_text.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace tessaly {
namespace {

struct PngInput {
    std::string_view bytes;
    std::size_t at = 0;
};

void readBytes(png_structp png, png_bytep into, png_size_t size)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (size > input->bytes.size() - input->at)
        png_error(png, "cut short");
    std::memcpy(into, input->bytes.data() + input->at, size);
    input->at += size;
}

// The library writes its errors and warnings to the standard error stream unless told otherwise;
// an error must not return to it, and the loader reports the outcome.
[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp)
{
}

// What the guarded steps below leave for the caller.
struct PngRows {
    Pix* picture = nullptr;
    const OcrLibrary* ocr = nullptr;
    int passes = 1;
    int height = 0;
    int rowsDone = 0; // of the last pass
};

// Runs `step`, which may leave through onError; false when it did. Only plain data lives in the
// frames a jump passes over.
template<typename Step> bool guarded(png_structp png, Step step, PngRows* rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    step(png, rows);
    return true;
}

} // namespace

DecodedPicture decodePng(const OcrLibrary& ocr, std::string_view bytes)
{
    DecodedPicture decoded;
    PngInput input {bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        decoded.error = kPictureOutOfMemoryError;
        return decoded;
    }
    png_set_read_fn(png, &input, readBytes);
    // Checksums and the stream's own check are not needed to show the pixels, as viewers show them.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_benign_errors(png, 1);

    PngRows rows;
    rows.ocr = &ocr;
    const auto header = [info](png_structp reading, PngRows*) { png_read_info(reading, info); };
    if (!guarded(png, header, &rows)) {
        png_destroy_read_struct(&png, &info, nullptr);
        decoded.error = kPictureDamagedError;
        return decoded;
    }
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (std::uint64_t {width} * height > kMostPicturePixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        decoded.error = pictureTooLargeError(width, height);
        return decoded;
    }
    decoded.resolution = static_cast<int>(png_get_x_pixels_per_inch(png, info));

    const auto transforms = [info](png_structp reading, PngRows* into) {
        const int type = png_get_color_type(reading, info);
        const png_uint_16 white = png_get_bit_depth(reading, info) == 16 ? 0xFFFF : 0xFF;
        png_set_expand(reading);
        if ((type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(reading, info, PNG_INFO_tRNS) != 0) {
            // Text drawn on a transparent ground is read as printed on white paper.
            png_color_16 ground {0, white, white, white, white};
            png_set_background(reading, &ground, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        }
        png_set_strip_16(reading);
        if ((type & PNG_COLOR_MASK_COLOR) != 0)
            png_set_rgb_to_gray_fixed(reading, PNG_ERROR_ACTION_NONE, -1, -1);
        into->passes = png_set_interlace_handling(reading);
        png_read_update_info(reading, info);
    };
    if (!guarded(png, transforms, &rows) || png_get_channels(png, info) != 1
        || png_get_rowbytes(png, info) != width) {
        png_destroy_read_struct(&png, &info, nullptr);
        decoded.error = kPictureDamagedError;
        return decoded;
    }

    decoded.picture = makeWhitePicture(ocr, static_cast<int>(width), static_cast<int>(height));
    if (!decoded.picture) {
        png_destroy_read_struct(&png, &info, nullptr);
        decoded.error = kPictureOutOfMemoryError;
        return decoded;
    }
    rows.picture = decoded.picture.get();
    rows.height = static_cast<int>(height);
    const auto pixels = [](png_structp reading, PngRows* into) {
        // An interlaced picture fills every row on each pass, over what the passes before left.
        for (int pass = 0; pass < into->passes; ++pass)
            for (int y = 0; y < into->height; ++y) {
                into->rowsDone = pass + 1 == into->passes ? y : 0;
                png_read_row(reading, pictureRow(*into->ocr, into->picture, y), nullptr);
            }
    };
    if (!guarded(png, pixels, &rows)) {
        decoded.warning = kPictureCutShortWarning;
        // An interlaced picture cut before its last pass is whole but coarse: nothing is cut.
        if (rows.passes == 1)
            keepWholeLinesAbove(ocr, decoded.picture.get(), rows.rowsDone);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    finishGreyPicture(ocr, decoded.picture.get());
    return decoded;
}

} // namespace tessaly
