#include "common/image_readers.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/image_formats.h"
#include "common/input_file.h"

namespace {

// A bound on the pixels of one picture, so that a small compressed file
// cannot announce a picture that exhausts memory (64 Mi pixels, 192 MiB).
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 26;

unsigned Little16(const unsigned char* at) { return unsigned(at[0]) | (unsigned(at[1]) << 8); }
std::uint32_t Little32(const unsigned char* at) {
    return std::uint32_t(at[0]) | (std::uint32_t(at[1]) << 8) | (std::uint32_t(at[2]) << 16) |
           (std::uint32_t(at[3]) << 24);
}

// Sizes `picture` for width x height pixels. False with `reason` set when
// the size is empty, too large or cannot be had.
bool Allocate(Image& picture, std::uint64_t width, std::uint64_t height, std::string& reason) {
    if (width == 0 || height == 0) {
        reason = "the picture is empty";
        return false;
    }
    if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels) {
        reason = "the picture is too large";
        return false;
    }
    try {
        picture.pixels.assign(std::size_t(width * height * 3), 0);
    } catch (const std::bad_alloc&) {
        reason = "not enough memory for the picture";
        return false;
    }
    picture.width = int(width);
    picture.height = int(height);
    return true;
}

const char kShort[] = "the file is shorter than its header says";

}  // namespace

// ---- TGA

bool DecodeTga(const unsigned char* data, std::size_t size, Image& picture, std::string& reason) {
    if (size < kTgaHeaderSize) {
        reason = kShort;
        return false;
    }
    const unsigned idLength = data[0];
    const unsigned mapType = data[1];
    const unsigned type = data[2];
    const unsigned depth = data[16];
    const bool grey = type == 3 || type == 11;
    const bool runs = type == 10 || type == 11;
    if (mapType != 0 || (type != 2 && type != 3 && type != 10 && type != 11) ||
        (grey ? depth != 8 : depth != 24 && depth != 32)) {
        reason = "TGA: only true-colour (24, 32 bits) and grey (8 bits) pictures are read";
        return false;
    }
    const std::size_t bytesPerPixel = depth / 8;
    // The most pixels the data can hold: one pixel's bytes each, or in runs
    // at most 128 pixels per packet of a count byte and one pixel. A header
    // announcing more is refused before the picture is allocated, so a
    // 30-byte file cannot claim 64 Mi pixels of memory.
    const std::size_t body =
        size > kTgaHeaderSize + idLength ? size - kTgaHeaderSize - idLength : 0;
    const std::uint64_t most = runs ? std::uint64_t(body / (1 + bytesPerPixel)) * 128
                                    : std::uint64_t(body / bytesPerPixel);
    if (std::uint64_t(Little16(data + 12)) * Little16(data + 14) > most) {
        reason = kShort;
        return false;
    }
    if (!Allocate(picture, Little16(data + 12), Little16(data + 14), reason)) return false;
    const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
    std::size_t at = kTgaHeaderSize + idLength;
    // Pixels in file order; each is moved to its row once decoded.
    const bool topFirst = (data[17] & 0x20) != 0;
    auto place = [&](std::size_t index, const unsigned char* in) {
        const std::size_t x = index % std::size_t(picture.width);
        const std::size_t fileRow = index / std::size_t(picture.width);
        const std::size_t row = topFirst ? fileRow : std::size_t(picture.height) - 1 - fileRow;
        unsigned char* out = picture.pixels.data() + 3 * (row * std::size_t(picture.width) + x);
        if (grey) {
            out[0] = out[1] = out[2] = in[0];
        } else {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    };
    std::size_t index = 0;
    while (index < count) {
        std::size_t run = 1;
        bool repeat = false;
        if (runs) {
            if (at >= size) break;
            repeat = (data[at] & 0x80) != 0;
            run = std::size_t(data[at] & 0x7F) + 1;
            at++;
            if (run > count - index) run = count - index;
        } else {
            run = count;
        }
        const std::size_t need = repeat ? bytesPerPixel : run * bytesPerPixel;
        if (at > size || size - at < need) break;
        for (std::size_t k = 0; k < run; k++)
            place(index + k, data + at + (repeat ? 0 : k * bytesPerPixel));
        at += need;
        index += run;
    }
    if (index < count) {
        reason = kShort;
        return false;
    }
    return true;
}

// ---- BMP

bool DecodeBmp(const unsigned char* data, std::size_t size, Image& picture, std::string& reason) {
    if (size < 54) {
        reason = kShort;
        return false;
    }
    const std::uint32_t offset = Little32(data + 10);
    const std::int32_t width = std::int32_t(Little32(data + 18));
    const std::int32_t height = std::int32_t(Little32(data + 22));
    const unsigned depth = Little16(data + 28);
    const std::uint32_t compression = Little32(data + 30);
    if ((depth != 24 && depth != 32) || (compression != 0 && !(compression == 3 && depth == 32))) {
        reason = "BMP: only uncompressed 24- and 32-bit pictures are read";
        return false;
    }
    const bool topFirst = height < 0;
    const std::uint64_t rows =
        topFirst ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
    if (width <= 0) {
        reason = "the picture is empty";
        return false;
    }
    // Rows the data does not hold are refused before the picture is
    // allocated.
    const std::size_t bytesPerPixel = depth / 8;
    const std::size_t stride = (std::size_t(width) * depth + 31) / 32 * 4;
    if (offset > size || (size - offset) / stride < rows) {
        reason = kShort;
        return false;
    }
    if (!Allocate(picture, std::uint64_t(width), rows, reason)) return false;
    for (std::size_t r = 0; r < rows; r++) {
        const unsigned char* in = data + offset + r * stride;
        const std::size_t row = topFirst ? r : rows - 1 - r;
        unsigned char* out = picture.pixels.data() + row * std::size_t(width) * 3;
        for (std::size_t x = 0; x < std::size_t(width); x++, in += bytesPerPixel, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return true;
}

// ---- PPM

namespace {

// Reads the next whole number of a PPM header or plain body, skipping
// white space and comments. False at the end of the data or on anything else.
bool PpmNumber(const unsigned char* data, std::size_t size, std::size_t& at, std::uint32_t& value) {
    for (;;) {
        while (at < size && (data[at] == ' ' || (data[at] >= '\t' && data[at] <= '\r'))) at++;
        if (at < size && data[at] == '#') {
            while (at < size && data[at] != '\n') at++;
            continue;
        }
        break;
    }
    if (at >= size || data[at] < '0' || data[at] > '9') return false;
    std::uint64_t number = 0;
    while (at < size && data[at] >= '0' && data[at] <= '9') {
        number = number * 10 + unsigned(data[at] - '0');
        if (number > 0xFFFFFFFFu) return false;
        at++;
    }
    value = std::uint32_t(number);
    return true;
}

}  // namespace

bool DecodePpm(const unsigned char* data, std::size_t size, Image& picture, std::string& reason) {
    if (size < 2) {
        reason = kShort;
        return false;
    }
    const bool plain = data[1] == '3';
    std::size_t at = 2;
    std::uint32_t width = 0, height = 0, maximum = 0;
    if (!PpmNumber(data, size, at, width) || !PpmNumber(data, size, at, height) ||
        !PpmNumber(data, size, at, maximum) || maximum == 0 || maximum > 65535) {
        reason = "PPM: the header is not width, height and a maximum of 1 to 65535";
        return false;
    }
    // Samples the data cannot hold (binary: their bytes; plain: a separator
    // and a digit each) are refused before the picture is allocated.
    const std::size_t sampleBytes = maximum > 255 ? 2 : 1;
    const std::uint64_t announced = std::uint64_t(width) * height * 3;
    const std::size_t left = size > at ? size - at : 0;
    if (announced > left / (plain ? 2 : sampleBytes)) {
        reason = kShort;
        return false;
    }
    if (!Allocate(picture, width, height, reason)) return false;
    const std::size_t samples = picture.pixels.size();
    if (!plain) {
        at++;  // the one white-space character after the maximum
        if (at > size || (size - at) / sampleBytes < samples) {
            reason = kShort;
            return false;
        }
    }
    for (std::size_t i = 0; i < samples; i++) {
        std::uint32_t value = 0;
        if (plain) {
            if (!PpmNumber(data, size, at, value)) {
                reason = kShort;
                return false;
            }
            if (value > maximum) value = maximum;
        } else if (sampleBytes == 2) {
            value = (std::uint32_t(data[at]) << 8) | data[at + 1];
            at += 2;
            if (value > maximum) value = maximum;
        } else {
            value = data[at++];
            if (value > maximum) value = maximum;
        }
        picture.pixels[i] = (unsigned char)((value * 255 + maximum / 2) / maximum);
    }
    return true;
}

// ---- PNG through libpng's simplified reader.

bool DecodePng(const unsigned char* data, std::size_t size, Image& picture, std::string& reason) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        reason = std::string("PNG: ") + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    if (!Allocate(picture, image.width, image.height, reason)) {
        png_image_free(&image);
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        reason = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// ---- JPEG through libjpeg, whose errors come back here with their text.

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char text[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, error->text);
    std::longjmp(error->back, 1);
}

// Warnings (damaged but readable data) are not printed.
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

bool DecodeJpeg(const unsigned char* data, std::size_t size, Image& picture, std::string& reason) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegQuiet;
    if (setjmp(error.back)) {
        reason = std::string("JPEG: ") + error.text;
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 ||
        !Allocate(picture, info.output_width, info.output_height, reason)) {
        if (info.output_components != 3) reason = "JPEG: not a colour picture";
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            picture.pixels.data() + std::size_t(info.output_scanline) * 3 * info.output_width;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodeImage(const unsigned char* data, std::size_t size, Image& picture, std::string& reason) {
    const ImageFormatInfo& format = FormatInfo(ImageFormatOf(data, size));
    const bool ok = format.read(data, size, picture, reason);
    // Data that matches no signature is read as TGA, the format without
    // one; unless it was a whole TGA header cut short, say what it was taken
    // for.
    if (!ok && format.signature == nullptr && (reason != kShort || size < kTgaHeaderSize)) {
        std::string names, last;
        for (const ImageFormatInfo& other : ImageFormats()) {
            if (other.read == nullptr) continue;
            if (!last.empty()) names += (names.empty() ? "" : ", ") + last;
            last = other.name;
        }
        reason = "not a " + names + " or " + last + " picture (" + reason + ")";
    }
    if (!ok) picture = Image();
    return ok;
}

bool ReadImageFile(std::FILE* out, const char* path, Image& picture, std::string& reason) {
    bool refused = false;
    std::FILE* file = OpenInputFile(out, path, &refused);
    if (file == nullptr) {
        reason = refused ? "refused" : "not found";
        return false;
    }
    std::vector<unsigned char> bytes;
    const bool read = ReadInputFile(out, file, path, bytes);
    std::fclose(file);
    if (!read) {
        reason = "refused";
        return false;
    }
    return DecodeImage(bytes.data(), bytes.size(), picture, reason);
}
