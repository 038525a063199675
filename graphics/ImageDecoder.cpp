/*
 * Decodes PNG or JPEG data held in memory into 8-bit B,G,R,A rows, either into a DecodedImage it
 * allocates or into rows that the caller's ImageTarget supplies. Each format works through a
 * heap-held context that survives the library's error long-jump: the error handlers log, then jump
 * back to the setjmp in the matching Into function, which destroys the decoder and returns false.
 * DecodeImage and DecodeImageInto try PNG first when the signature matches, then fall back to
 * JPEG, so a PNG that fails is also offered to the JPEG decoder.
 */
#include "graphics/ImageDecoder.h"

#include "platform/Debug.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

// Only the first eight bytes are compared; shorter data never matches.
bool HasPngSignature(std::span<const uint8_t> data)
{
    return data.size() >= 8 && png_sig_cmp(data.data(), 0, 8) == 0;
}

// ---- PNG -----------------------------------------------------------------------------------
// libpng reports errors by long-jumping back into DecodePng. Everything that must survive the
// jump lives in the heap-held context, whose pointer is set before setjmp and never changed.

namespace {

struct PngContext {
    std::span<const uint8_t> data;
    size_t offset { 0 };
    std::vector<png_bytep> rows;
    DecodedImage image;
    // Rows of the caller's when set; otherwise `image` holds them.
    const ImageTarget* target { nullptr };
};

// libpng error functions must not return, so after logging it jumps back to the setjmp in
// DecodePngInto.
void PngError(png_structp png, png_const_charp message)
{
    DebugOutput(std::string("libpng error: ") + (message ? message : "unknown"));
    png_longjmp(png, 1);
}

// Warnings are dropped without a log line.
void PngWarning(png_structp, png_const_charp) { }

// offset never passes the span's size, so the subtraction cannot wrap; a request for more than
// remains becomes a PNG error instead of a read past the end.
void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (length > context->data.size() - context->offset)
        png_error(png, "read past the end of the data");
    std::memcpy(out, context->data.data() + context->offset, length);
    context->offset += length;
}

bool DecodePngInto(PngContext* context)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Every later png_error lands here; info exists by then, so both structures are destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, context, PngRead);
    // A picture wider or taller than kMaxImageSide makes png_read_info fail.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);

    // A tRNS chunk gives palette, grey or RGB pictures transparency, so they count as having alpha
    // and get it expanded into a real channel below.
    bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || hasTransparency;
    if (bitDepth == 16)
        png_set_strip_16(png);
    // Palette and grey samples under 8 bits are expanded to 8 bits, so that every layout reaches
    // the single 4-channel form checked below.
    if (colourType == PNG_COLOR_TYPE_PALETTE && bitDepth <= 8)
        png_set_expand(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand(png);
    if (hasTransparency)
        png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);

    // Compositing onto the background removes the alpha channel; the filler puts an opaque
    // one back, as for every picture stored without alpha.
    png_color_16p background = nullptr;
    bool composite = png_get_bKGD(png, info, &background) != 0 && background;
    if (!hasAlpha || composite)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // libpng delivers R,G,B; this swaps them to B,G,R to match the output rows.
    png_set_bgr(png);
    if (composite)
        png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    double fileGamma = 0.0;
    // Only a positive file gamma is converted to the 2.2 screen gamma; otherwise the samples stay
    // as stored.
    if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0.0)
        png_set_gamma(png, 2.2, fileGamma);
    png_read_update_info(png, info);

    // Each row must be exactly width times 4 bytes (400 for a width of 100); any other outcome of
    // the transforms errors out instead of overrunning the rows.
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 4
        || png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected pixel layout after transformation");

    context->image.width = int(width);
    context->image.height = int(height);
    uint8_t* first = nullptr;
    size_t pitch = size_t(width) * 4;
    // An allocation failure is turned into a PNG error, so it takes the same cleanup path as any
    // other failure.
    try {
        context->rows.resize(height);
        if (context->target != nullptr) {
            // The target receives the size and pitch and returns where the first row goes; null
            // fails the decode.
            first = (*context->target)(int(width), int(height), pitch);
        } else {
            context->image.bgra.assign(size_t(width) * size_t(height) * 4, 0);
            first = context->image.bgra.data();
        }
    } catch (const std::bad_alloc&) {
        png_error(png, "Visual PNG: out of memory");
    }
    if (first == nullptr || pitch < size_t(width) * 4)
        png_error(png, "no room for the picture");
    // Row y starts y times pitch bytes in: with a pitch of 400, row 2 starts at byte 800.
    for (png_uint_32 y = 0; y < height; ++y)
        context->rows[y] = first + size_t(y) * pitch;
    png_read_image(png, context->rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::optional<DecodedImage> DecodePng(std::span<const uint8_t> data)
{
    if (!HasPngSignature(data))
        return std::nullopt;
    auto context = std::make_unique<PngContext>();
    context->data = data;
    if (!DecodePngInto(context.get()))
        return std::nullopt;
    // The image is moved out before the context is freed.
    return std::move(context->image);
}

// ---- JPEG ----------------------------------------------------------------------------------

namespace {

// The decoder, its error manager and the jump buffer share one heap object, so client_data leads
// both handlers back to the jump and the flags.
struct JpegContext {
    jpeg_decompress_struct decoder {};
    jpeg_error_mgr errors {};
    std::jmp_buf jump {};
    bool endedEarly { false };
    std::vector<uint8_t> scanline;
    DecodedImage image;
    // Rows of the caller's when set; otherwise `image` holds them.
    const ImageTarget* target { nullptr };
};

// Replaces libjpeg's default exit, which would end the process: it formats and logs the message,
// then jumps to the setjmp in DecodeJpegInto.
void JpegErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    DebugOutput(std::string("libjpeg error: ") + message);
    auto* context = reinterpret_cast<JpegContext*>(info->client_data);
    std::longjmp(context->jump, 1);
}

void JpegMessage(j_common_ptr info, int level)
{
    // Warnings only; a picture cut short is reported as damaged rather than shown half grey.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        auto* context = reinterpret_cast<JpegContext*>(info->client_data);
        context->endedEarly = true;
    }
}

bool DecodeJpegInto(JpegContext* context, std::span<const uint8_t> data)
{
    jpeg_decompress_struct* decoder = &context->decoder;
    // jpeg_create_decompress keeps err and client_data, so the handlers can be installed before it
    // and already cover its failures.
    decoder->err = jpeg_std_error(&context->errors);
    context->errors.error_exit = JpegErrorExit;
    context->errors.emit_message = JpegMessage;
    decoder->client_data = context;
    // Every ERREXIT jumps here; the decoder is destroyed and the decode fails.
    if (setjmp(context->jump)) {
        jpeg_destroy_decompress(decoder);
        return false;
    }
    jpeg_create_decompress(decoder);
    jpeg_mem_src(decoder, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(decoder, TRUE);
    if (decoder->image_width > unsigned(kMaxImageSide) || decoder->image_height > unsigned(kMaxImageSide))
        ERREXIT1(decoder, JERR_IMAGE_TOO_BIG, unsigned(kMaxImageSide));
    // Four-component pictures keep their colour space and are copied as four samples; all others,
    // grey included, are asked for as RGB.
    if (decoder->num_components != 4)
        decoder->out_color_space = JCS_RGB;
    jpeg_start_decompress(decoder);

    int width = int(decoder->output_width);
    int height = int(decoder->output_height);
    int components = decoder->output_components;
    // Any other component count ends in the error jump.
    if (components != 3 && components != 4)
        ERREXIT(decoder, JERR_CONVERSION_NOTIMPL);
    uint8_t* first = nullptr;
    size_t pitch = size_t(width) * 4;
    try {
        context->scanline.resize(size_t(width) * size_t(components));
        if (context->target != nullptr) {
            first = (*context->target)(width, height, pitch);
        } else {
            context->image.bgra.assign(size_t(width) * size_t(height) * 4, 0);
            first = context->image.bgra.data();
        }
    } catch (const std::bad_alloc&) {
        ERREXIT1(decoder, JERR_OUT_OF_MEMORY, 0);
    }
    // A target that refuses the size ends in the error jump.
    if (first == nullptr || pitch < size_t(width) * 4)
        ERREXIT1(decoder, JERR_OUT_OF_MEMORY, 1);
    context->image.width = width;
    context->image.height = height;
    while (decoder->output_scanline < decoder->output_height) {
        uint8_t* row = first + size_t(decoder->output_scanline) * pitch;
        JSAMPROW in = context->scanline.data();
        // A read that returns no line ends the loop and leaves the remaining rows as they were.
        if (jpeg_read_scanlines(decoder, &in, 1) != 1)
            break;
        for (int x = 0; x < width; ++x) {
            const uint8_t* texel = context->scanline.data() + size_t(x) * size_t(components);
            // Samples arrive as R,G,B(,A); swapping the first and third writes B,G,R, and
            // three-component pictures get an opaque alpha of 0xFF.
            row[x * 4 + 0] = texel[2];
            row[x * 4 + 1] = texel[1];
            row[x * 4 + 2] = texel[0];
            row[x * 4 + 3] = components == 4 ? texel[3] : 0xFF;
        }
    }
    // After an early end the decompression is not finished; the decoder is only destroyed, and
    // false is returned even though rows may already be written.
    if (!context->endedEarly)
        jpeg_finish_decompress(decoder);
    jpeg_destroy_decompress(decoder);
    return !context->endedEarly;
}

} // namespace

std::optional<DecodedImage> DecodeJpeg(std::span<const uint8_t> data)
{
    // Fewer than four bytes are refused without calling libjpeg.
    if (data.size() < 4)
        return std::nullopt;
    auto context = std::make_unique<JpegContext>();
    if (!DecodeJpegInto(context.get(), data)) {
        if (context->endedEarly)
            DebugOutput(std::string_view("libjpeg error: the data ends before the picture does"));
        return std::nullopt;
    }
    return std::move(context->image);
}

std::optional<DecodedImage> DecodeImage(std::span<const uint8_t> data)
{
    // A PNG whose decode fails still falls through to DecodeJpeg below.
    if (HasPngSignature(data)) {
        if (auto image = DecodePng(data))
            return image;
    }
    return DecodeJpeg(data);
}

bool DecodeImageInto(std::span<const uint8_t> data, const ImageTarget& target)
{
    // An empty target fails at once, before any decoding.
    if (!target)
        return false;
    if (HasPngSignature(data)) {
        auto context = std::make_unique<PngContext>();
        context->data = data;
        context->target = &target;
        if (DecodePngInto(context.get()))
            return true;
    }
    if (data.size() < 4)
        return false;
    // A new context, so nothing from the failed PNG attempt carries over.
    auto context = std::make_unique<JpegContext>();
    context->target = &target;
    if (!DecodeJpegInto(context.get(), data)) {
        if (context->endedEarly)
            DebugOutput(std::string_view("libjpeg error: the data ends before the picture does"));
        return false;
    }
    return true;
}
