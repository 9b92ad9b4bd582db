#include "document/ocr/jpeg_picture.h"

#include "document/ocr/picture_text.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

namespace tessaly {
namespace {

// The decoder's default error handling writes to the standard error stream and ends the
// process; here an error jumps back to the caller and warnings are only counted.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr decoder)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(decoder->err)->jump, 1);
}

void onMessage(j_common_ptr)
{
}

// What the guarded steps below share with the caller: plain data only, as a jump passes over the
// frames of the steps.
struct JpegRows {
    jpeg_decompress_struct* decoder = nullptr;
    const OcrLibrary* ocr = nullptr;
    Pix* picture = nullptr;
    int cut = -1; // the first row decoded after the data ran out
};

template<typename Step> bool guarded(JpegErrors& errors, Step step, JpegRows* rows)
{
    if (setjmp(errors.jump) != 0)
        return false;
    step(rows);
    return true;
}

// The smallest of the decoder's scales (1, 2, 4, 8) that brings the picture within the budget;
// 0 when none does.
unsigned int scaleDenominator(std::uint64_t width, std::uint64_t height)
{
    for (unsigned int denominator = 1; denominator <= 8; denominator *= 2) {
        const std::uint64_t scaledWidth = (width + denominator - 1) / denominator;
        const std::uint64_t scaledHeight = (height + denominator - 1) / denominator;
        if (scaledWidth * scaledHeight <= kMostPicturePixels)
            return denominator;
    }
    return 0;
}

int dotsPerInch(const jpeg_decompress_struct& decoder, unsigned int denominator)
{
    double density = decoder.X_density;
    if (decoder.density_unit == 2)
        density *= 2.54; // dots per centimetre
    else if (decoder.density_unit != 1)
        return 0; // an aspect ratio, not a resolution
    return static_cast<int>(density / denominator + 0.5);
}

std::string scaledWarning(std::uint64_t width, std::uint64_t height, unsigned int denominator)
{
    return pictureTooLargeError(width, height) + " It was read at 1/" + std::to_string(denominator)
        + " of its size.";
}

} // namespace

std::optional<DecodedPicture> decodeJpeg(const OcrLibrary& ocr, std::string_view bytes)
{
    DecodedPicture decoded;
    jpeg_decompress_struct decoder {};
    JpegErrors errors {};
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.output_message = onMessage;
    JpegRows rows {&decoder, &ocr, nullptr};
    const auto header = [&bytes](JpegRows* into) {
        jpeg_create_decompress(into->decoder);
        jpeg_mem_src(into->decoder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        jpeg_read_header(into->decoder, TRUE);
    };
    if (!guarded(errors, header, &rows)) {
        jpeg_destroy_decompress(&decoder);
        decoded.error = kPictureDamagedError;
        return decoded;
    }
    if (decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&decoder);
        return std::nullopt;
    }
    const std::uint64_t width = decoder.image_width;
    const std::uint64_t height = decoder.image_height;
    const unsigned int denominator = scaleDenominator(width, height);
    if (denominator == 0) {
        jpeg_destroy_decompress(&decoder);
        decoded.error = pictureTooLargeError(width, height);
        return decoded;
    }
    decoder.out_color_space = JCS_GRAYSCALE;
    decoder.scale_num = 1;
    decoder.scale_denom = denominator;
    if (!guarded(
            errors, [](JpegRows* into) { jpeg_start_decompress(into->decoder); }, &rows)) {
        jpeg_destroy_decompress(&decoder);
        decoded.error = kPictureDamagedError;
        return decoded;
    }
    decoded.picture = makeWhitePicture(
        ocr, static_cast<int>(decoder.output_width), static_cast<int>(decoder.output_height));
    if (!decoded.picture) {
        jpeg_destroy_decompress(&decoder);
        decoded.error = kPictureOutOfMemoryError;
        return decoded;
    }
    decoded.resolution = dotsPerInch(decoder, denominator);
    rows.picture = decoded.picture.get();
    const auto pixels = [](JpegRows* into) {
        jpeg_decompress_struct* reading = into->decoder;
        while (reading->output_scanline < reading->output_height) {
            JSAMPROW row = pictureRow(*into->ocr, into->picture, static_cast<int>(reading->output_scanline));
            jpeg_read_scanlines(reading, &row, 1);
            if (into->cut < 0 && reading->err->num_warnings > 0)
                into->cut = static_cast<int>(reading->output_scanline);
        }
        jpeg_finish_decompress(reading);
    };
    // The decoder ends a file cut short as if it ended there, with a warning.
    if (!guarded(errors, pixels, &rows) || errors.manager.num_warnings > 0) {
        decoded.warning = kPictureCutShortWarning;
        // The decoder reads a row of blocks ahead of the rows it gives; past the end of the data
        // they are flat grey.
        const int blockRows = decoder.max_v_samp_factor * DCTSIZE / static_cast<int>(denominator);
        const int cut = rows.cut >= 0 ? rows.cut : static_cast<int>(decoder.output_scanline);
        keepWholeLinesAbove(ocr, decoded.picture.get(), cut - 2 * blockRows);
    }
    if (denominator > 1) {
        const std::string scaled = scaledWarning(width, height, denominator);
        decoded.warning = decoded.warning.empty() ? scaled : decoded.warning + " " + scaled;
    }
    jpeg_destroy_decompress(&decoder);
    finishGreyPicture(ocr, decoded.picture.get());
    return decoded;
}

} // namespace tessaly
