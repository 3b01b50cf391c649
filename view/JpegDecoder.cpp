#include "JpegDecoder.h"

#include <bit>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// A picture larger than this on either side is not one of ours: refusing it before the pixel
// buffer is allocated keeps a forged header from asking for gigabytes (16384^2 * 4 bytes = 1 GiB is
// already the worst case we accept).
constexpr JDIMENSION MaxSide = 16384; // [pixel]

// libjpeg reports a fatal error by calling error_exit, whose default ends the process. Ours keeps
// the formatted message and jumps back to the setjmp in runDecoder instead.
struct ErrorManager {
    jpeg_error_mgr base; // first member, so that a jpeg_error_mgr* is also an ErrorManager*
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (msg_level -1) are libjpeg's word for corrupt data that it papers over, e.g. a truncated
// file whose missing rows come out grey. The only picture we decode is our own, so such damage is
// a build fault that must not pass as a picture: a warning ends decoding like an error. Trace
// messages (level >= 0) are dropped; nothing is ever printed to stderr.
void emitMessage(j_common_ptr cinfo, int msgLevel) {
    if (msgLevel < 0) {
        errorExit(cinfo);
    }
}

void outputMessage(j_common_ptr) {}

// How the decoder writes one pixel straight into the 0xFFRRGGBB words of RgbImage: in memory that
// word is B, G, R, A on a little-endian machine and A, R, G, B on a big-endian one. The alpha
// variants (not the X ones) are asked for because only they promise 0xFF in the fourth byte.
#if defined(JCS_ALPHA_EXTENSIONS)
constexpr bool DecodesInPlace = true;
constexpr J_COLOR_SPACE OutputSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
#else
// A plain libjpeg without the colour space extensions: decode to RGB triples and repack.
constexpr bool DecodesInPlace = false;
constexpr J_COLOR_SPACE OutputSpace = JCS_RGB;
#endif
constexpr int OutputComponents = DecodesInPlace ? 4 : 3;

// All libjpeg calls that may end in errorExit. Kept free of automatic objects with destructors, so
// that the longjmp back to setjmp skips nothing that would need cleaning up; the picture and the
// row buffer belong to the caller. Returns false with manager.message set on failure.
bool runDecoder(jpeg_decompress_struct& cinfo, ErrorManager& manager, const unsigned char* data,
                std::size_t size, RgbImage& image, std::vector<JSAMPLE>& rgbRow) {
    if (setjmp(manager.jump) != 0) {
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);

    if (cinfo.image_width > MaxSide || cinfo.image_height > MaxSide) {
        std::snprintf(manager.message, sizeof manager.message,
                      "JPEG picture of %ux%u pixels exceeds the limit of %u pixels a side",
                      cinfo.image_width, cinfo.image_height, MaxSide);
        return false;
    }

    cinfo.out_color_space = OutputSpace;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != OutputComponents) {
        std::snprintf(manager.message, sizeof manager.message,
                      "JPEG decoder produced %d components a pixel, expected %d",
                      cinfo.output_components, OutputComponents);
        return false;
    }

    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    if (!DecodesInPlace) {
        rgbRow.resize(static_cast<std::size_t>(width) * 3);
    }

    while (cinfo.output_scanline < cinfo.output_height) {
        Pixel* row = image.pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * width;
        JSAMPROW target = DecodesInPlace ? reinterpret_cast<JSAMPROW>(row) : rgbRow.data();
        jpeg_read_scanlines(&cinfo, &target, 1);
        if (!DecodesInPlace) {
            for (int x = 0; x < width; ++x) {
                const JSAMPLE* rgb = &rgbRow[static_cast<std::size_t>(x) * 3];
                row[x] = rgbPixel(rgb[0], rgb[1], rgb[2]);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

// Frees everything libjpeg allocated, on every way out of decodeJpeg (a std::bad_alloc from the
// pixel buffer included). Safe on a struct that jpeg_create_decompress never reached.
struct DecompressorGuard {
    jpeg_decompress_struct& cinfo;
    ~DecompressorGuard() { jpeg_destroy_decompress(&cinfo); }
};

} // namespace

JpegDecodeResult decodeJpeg(const unsigned char* data, std::size_t size) {
    ErrorManager manager{};
    jpeg_decompress_struct cinfo{};
    cinfo.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = errorExit;
    manager.base.emit_message = emitMessage;
    manager.base.output_message = outputMessage;
    DecompressorGuard guard{cinfo};

    JpegDecodeResult result;
    std::vector<JSAMPLE> rgbRow;
    if (!runDecoder(cinfo, manager, data, size, result.image, rgbRow)) {
        result.image = RgbImage();
        result.error = manager.message[0] != '\0' ? manager.message : "JPEG decoding failed";
    }
    return result;
}
