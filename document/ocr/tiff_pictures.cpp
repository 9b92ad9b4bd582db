/*
 * Reads TIFF pictures held in memory through the TIFF library, whose callbacks serve the bytes
 * from a MemoryStream instead of a file. listTiffPages walks the page headers once to choose which
 * pages to decode, within page, pixel and size limits. TiffPageReader keeps one file open and
 * decodes a chosen page into a grey picture, strip by strip or tile by tile. Both reset tiffFailed
 * before the calls whose failure matters; the process-wide handlers set it, and it tells a damaged
 * file from an ordinary end.
 */
#include "document/ocr/tiff_pictures.h"

#include "document/ocr/picture_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <tiffio.h>

namespace tessaly {
namespace {

// Set by the library's error handler on the thread whose call failed.
thread_local bool tiffFailed = false;

void onTiffError(const char*, const char*, va_list)
{
    tiffFailed = true;
}

// The library treats a list of pages that loops back as ended, with only a warning; the file is
// damaged all the same.
void onTiffWarning(const char*, const char* format, va_list)
{
    // Warnings other than a page list that loops back leave the flag alone.
    if (format != nullptr && std::strstr(format, "IFD loop") != nullptr)
        tiffFailed = true;
}

// The library writes its errors and warnings to the standard error stream unless handlers are set;
// they are set for the whole process (the picture library shares them), once.
void quietTiffLibrary()
{
    // call_once makes readers that start together on several threads install the handlers a single
    // time.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(onTiffError);
        TIFFSetWarningHandler(onTiffWarning);
    });
}

// The bytes must outlive every library call made with the stream; `at` is where the next read
// starts.
struct MemoryStream {
    std::string_view bytes;
    toff_t at = 0;
};

tmsize_t readStream(thandle_t handle, void* into, tmsize_t size)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    // Copies what is left, up to `size`: with 10 bytes and `at` at 8, a read of 4 copies 2 and
    // leaves `at` at 10, and the next read gives 0, which the library takes as the end.
    if (size < 0 || stream->at >= stream->bytes.size())
        return 0;
    const std::size_t count
        = std::min<std::size_t>(static_cast<std::size_t>(size), stream->bytes.size() - stream->at);
    std::memcpy(into, stream->bytes.data() + stream->at, count);
    stream->at += count;
    return static_cast<tmsize_t>(count);
}

// The file is opened for reading only, so any write reports failure.
tmsize_t writeStream(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekStream(thandle_t handle, toff_t offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    // SEEK_SET counts from 0, and the offset is added unchecked; a seek past the end only makes
    // later reads return 0.
    const toff_t base = whence == SEEK_CUR ? stream->at : whence == SEEK_END ? stream->bytes.size() : 0;
    stream->at = base + offset;
    return stream->at;
}

int closeStream(thandle_t)
{
    return 0;
}

toff_t streamSize(thandle_t handle)
{
    return static_cast<MemoryStream*>(handle)->bytes.size();
}

// Refusing to map makes the library read every byte through readStream.
int mapStream(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapStream(thandle_t, void*, toff_t)
{
}

// A page missing either size gives 0 pixels; the product is taken in 64 bits so two 32-bit sizes
// cannot overflow.
std::uint64_t pixelsOf(TIFF* tiff)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    return std::uint64_t {width} * height;
}

int dotsPerInch(TIFF* tiff)
{
    float resolution = 0;
    std::uint16_t unit = RESUNIT_INCH;
    // A missing, non-positive, NaN or absurdly large resolution gives 0.
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resolution) == 0 || !(resolution > 0 && resolution < 100000))
        return 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // 118.11 per centimetre gives 118.11 × 2.54 + 0.5 = 300.5, so 300; a unit other than inch or
    // centimetre gives 0.
    if (unit == RESUNIT_CENTIMETER)
        return static_cast<int>(resolution * 2.54F + 0.5F);
    return unit == RESUNIT_INCH ? static_cast<int>(resolution + 0.5F) : 0;
}

unsigned char greyOf(std::uint32_t abgr)
{
    const std::uint32_t grey = (TIFFGetR(abgr) * 299 + TIFFGetG(abgr) * 587 + TIFFGetB(abgr) * 114) / 1000;
    // Opaque pure red gives 255 × 299 / 1000 = 76; black at alpha 128 gives (0 + 255 × 127) / 255
    // = 127; alpha 0 gives 255.
    const std::uint32_t alpha = TIFFGetA(abgr);
    // Composed on white, where the page is transparent.
    return static_cast<unsigned char>((grey * alpha + 255 * (255 - alpha)) / 255);
}

} // namespace

// On the heap so the stream's address, handed to the library when the file opens, stays fixed
// while the TIFF is open.
struct TiffPageReader::File {
    MemoryStream stream;
    TIFF* tiff = nullptr;
};

namespace {

TIFF* openTiff(MemoryStream& stream)
{
    quietTiffLibrary();
    // A failure left over from an earlier call on this thread must not count against this file.
    tiffFailed = false;
    // "m": the bytes are read through the stream, never mapped.
    return TIFFClientOpen("picture", "rm", &stream, readStream, writeStream, seekStream, closeStream,
        streamSize, mapStream, unmapStream);
}

} // namespace

// A page's index counts every header seen, skipped ones included, so `directories` holds the
// file's own indexes for TiffPageReader::page.
TiffPageList listTiffPages(std::string_view bytes)
{
    TiffPageList list;
    MemoryStream stream {bytes};
    TIFF* tiff = openTiff(stream);
    if (tiff == nullptr) {
        list.error = kPictureDamagedError;
        return list;
    }
    std::uint64_t total = 0;
    std::uint64_t largestWidth = 0;
    std::uint64_t largestHeight = 0;
    int directory = 0;
    bool tooLarge = false;
    for (;; ++directory) {
        const std::uint64_t pixels = pixelsOf(tiff);
        // An oversized page is left out, but the last one's size is kept for the refusal message,
        // its height recovered as pixels / width.
        if (pixels > kMostPicturePixels) {
            tooLarge = true;
            std::uint32_t width = 0;
            TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
            largestWidth = width;
            largestHeight = width == 0 ? 0 : pixels / width;
        } else if (pixels > 0) {
            // Pages of 0 pixels are passed over. Reaching the total ends the list before this
            // page; the warning counts the pages kept, and 2'000'000'000 / 1'000'000 gives "2000
            // million".
            if (total + pixels > kMostTiffPixels) {
                list.warning = "Only the first " + std::to_string(list.directories.size())
                    + " pages of the picture were read: its pages hold more than "
                    + std::to_string(kMostTiffPixels / 1'000'000) + " million pixels in all.";
                break;
            }
            total += pixels;
            list.directories.push_back(directory);
        }
        // After the 500th header, one more is read only to learn whether pages remain, so a file
        // of exactly 500 gets no warning; headers are counted, not pages kept.
        if (directory + 1 >= kMostTiffPages) {
            if (TIFFReadDirectory(tiff) != 0)
                list.warning
                    = "Only the first " + std::to_string(kMostTiffPages) + " pages of the picture were read.";
            break;
        }
        // The library stops at a list of pages that loops back, as at one that is damaged.
        tiffFailed = false;
        // The library returns 0 both at the list's normal end and on damage; only tiffFailed, set
        // during this call, tells them apart.
        if (TIFFReadDirectory(tiff) == 0) {
            if (tiffFailed)
                list.warning = kPictureCutShortWarning;
            break;
        }
    }
    TIFFClose(tiff);
    // Refused pages make an error only when no page is left to read; otherwise the refusal joins
    // any earlier warning.
    if (tooLarge) {
        const std::string refused = pictureTooLargeError(largestWidth, largestHeight);
        if (list.directories.empty())
            list.error = refused;
        else
            list.warning = list.warning.empty() ? refused : list.warning + " " + refused;
    } else if (list.directories.empty()) {
        list.error = kPictureDamagedError;
    }
    return list;
}

TiffPageReader::TiffPageReader(std::string_view bytes)
    : file_(std::make_unique<File>())
{
    file_->stream.bytes = bytes;
    file_->tiff = openTiff(file_->stream);
}

TiffPageReader::~TiffPageReader()
{
    if (file_->tiff != nullptr)
        TIFFClose(file_->tiff);
}

DecodedPicture TiffPageReader::page(const OcrLibrary& ocr, int directory)
{
    DecodedPicture decoded;
    TIFF* tiff = file_->tiff;
    // Reset so errors reported while this page decodes, even ones the reading calls get past, end
    // in the cut-short warning.
    tiffFailed = false;
    char why[1024];
    if (tiff == nullptr || TIFFSetDirectory(tiff, static_cast<tdir_t>(directory)) == 0
        || TIFFRGBAImageOK(tiff, why) == 0) {
        decoded.error = kPictureDamagedError;
        return decoded;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    decoded.picture = makeWhitePicture(ocr, static_cast<int>(width), static_cast<int>(height));
    if (!decoded.picture) {
        decoded.error = kPictureOutOfMemoryError;
        return decoded;
    }
    decoded.resolution = dotsPerInch(tiff);
    Pix* picture = decoded.picture.get();
    // Pieces (strips of rows, or tiles) decoded one at a time, each as its bottom row first.
    std::uint32_t pieceWidth = width;
    std::uint32_t pieceHeight = 0;
    const bool tiled = TIFFIsTiled(tiff) != 0;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &pieceWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &pieceHeight);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &pieceHeight);
        // A strip height of 0 becomes 1, and one taller than the page becomes the page height.
        pieceHeight = std::min(std::max(pieceHeight, std::uint32_t {1}), height);
    }
    // Refuses pieces far larger than the page, which would make the buffer huge; the slack lets
    // tiles overhang the edges, so 16 by 16 tiles on a 10 by 10 page pass.
    if (pieceWidth == 0 || pieceHeight == 0
        || std::uint64_t {pieceWidth} * pieceHeight > std::uint64_t {width} * height + 65536 * 64) {
        decoded.picture.reset();
        decoded.error = kPictureDamagedError;
        return decoded;
    }
    std::vector<std::uint32_t> piece(std::size_t {pieceWidth} * pieceHeight);
    bool damaged = false;
    for (std::uint32_t top = 0; top < height && !damaged; top += pieceHeight) {
        for (std::uint32_t left = 0; left < width && !damaged; left += pieceWidth) {
            const int read = tiled ? TIFFReadRGBATile(tiff, left, top, piece.data())
                                   : TIFFReadRGBAStrip(tiff, top, piece.data());
            // Rows above `top` are complete, but the band from `top` may hold earlier tiles of it,
            // so that band's first row is passed.
            if (read == 0) {
                damaged = true;
                keepWholeLinesAbove(ocr, picture, static_cast<int>(top));
                break;
            }
            // The last band and right-hand tiles are clipped to the page: with height 100 and
            // strips of 16, the last strip starts at 96 and gives 4 rows.
            const std::uint32_t rows = std::min(pieceHeight, height - top);
            const std::uint32_t columns = std::min(pieceWidth, width - left);
            for (std::uint32_t y = 0; y < rows; ++y) {
                // A strip's rows are its own count; a tile's are always the full tile height.
                const std::uint32_t stored = tiled ? pieceHeight - 1 - y : rows - 1 - y;
                // In that 4-row strip y = 0 reads stored row 3; in a bottom tile 16 high it reads
                // row 15. Rows are always pieceWidth apart in the buffer.
                const std::uint32_t* from = piece.data() + std::size_t {stored} * pieceWidth;
                unsigned char* into = pictureRow(ocr, picture, static_cast<int>(top + y)) + left;
                for (std::uint32_t x = 0; x < columns; ++x)
                    into[x] = greyOf(from[x]);
            }
            // A strip covers every column, so it is read once per band.
            if (!tiled)
                break;
        }
    }
    if (damaged || tiffFailed)
        decoded.warning = kPictureCutShortWarning;
    finishGreyPicture(ocr, picture);
    return decoded;
}

} // namespace tessaly
