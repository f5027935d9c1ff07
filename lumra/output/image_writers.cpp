/*
 * Gathers rendered rows in one zeroed buffer and turns it into an image file by way of a temporary
 * one that is committed at the end. Open checks the size, creates the file and allocates the
 * buffer; StoreRow copies rows in; Close or SavePartial then encodes the buffer through Save and
 * WritePicture and frees it. A non-null frameBuffer_ marks an open picture, and the ending calls
 * do nothing without it. PNG takes its own path, because its writer is started on the stream
 * before the pixels are there, whereas the other formats are encoded in a single call.
 */
#include "lumra/output/image_writers.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lumra/output/message_text.h"
#include "lumra/scene/settings.h"

namespace {

// Creates the temporary file of `name`; says why when it cannot.
bool CreateFile(AtomicFile& file, const char* name, std::string& why) {
    if (CreateAtomicFile(file, name)) return true;
    why = MessageText(" Cannot create output file %s: %s\n", name, std::strerror(errno));
    return false;
}

// Why a file of the format cannot hold the picture.
std::string TooLarge(const char* name, const ImageFormatInfo& chosen, int width, int height) {
    // A maxSide of 0 or less means there is no single limit per side to quote, so the second
    // message leaves it out.
    if (chosen.maxSide > 0) {
        return MessageText(
            " Output file %s: a %s file cannot hold %d x %d pixels (at most %d each way).\n", name,
            chosen.name, width, height, chosen.maxSide);
    }
    return MessageText(" Output file %s: a %s file cannot hold %d x %d pixels.\n", name,
                       chosen.name, width, height);
}

// 0 or less means "not given": 90; above 100 is 100.
int JpegQuality(int quality) {
    if (quality <= 0) return 90;
    if (quality > 100) return 100;
    return quality;
}

}  // namespace

ImageFormat OutputImageFormat(int type) {
    // The table below is indexed by the type's number, so this stops the build if the constants
    // are renumbered without it.
    static_assert(kOutputTga == 0 && kOutputBmp == 1 && kOutputPpm == 2 && kOutputPng == 3 &&
                  kOutputJpeg == 4 && kOutputTiff == 5);
    static constexpr ImageFormat kByType[] = {ImageFormat::Tga,  ImageFormat::Bmp,
                                              ImageFormat::Ppm,  ImageFormat::Png,
                                              ImageFormat::Jpeg, ImageFormat::Tiff};
    // The type must be 0 to 5: the index is not checked here, and Output::Open turns other types
    // away before calling.
    return kByType[type];
}

ImageWriter::~ImageWriter() {
    // Close, SavePartial and a failed Open all leave the buffer null, so only a picture still open
    // is given up.
    if (frameBuffer_ == nullptr) return;
    AbandonPng();
    DiscardAtomicFile(file_);
    Release();
}

bool ImageWriter::StartPng(std::FILE* file, const char* name, std::string& why) {
    png_ = StartPngImage(file, width_, height_);
    if (png_ != nullptr) return true;
    why = MessageText(" Cannot start the PNG library for output file %s\n", name);
    return false;
}

// Clearing the pointer lets this run again, or run for a format that never had a writer, without
// effect.
void ImageWriter::AbandonPng() {
    if (png_ != nullptr) AbandonPngImage(png_);
    png_ = nullptr;
}

void ImageWriter::Release() {
    std::free(frameBuffer_);
    frameBuffer_ = nullptr;
    format_ = nullptr;
}

// Writes the frame buffer (top row first) to an open file; false after
// saying why not. A library error (a full disk, say) loses the picture, and
// the caller must hear of it.
bool ImageWriter::WritePicture(std::FILE* file, const char* name, std::string& why) {
    const ImageBlock block{frameBuffer_, width_, height_, RowOrder::TopFirst};
    ImageWriteResult result;
    if (format_->format == ImageFormat::Png) {
        // Close finds the writer Open started; SavePartial has abandoned that one, so a new one
        // starts on the partial file's stream.
        if (png_ == nullptr && !StartPng(file, name, why)) return false;
        PngWriter* writer = png_;
        // The member is cleared before the finish, whatever its outcome, so that no later
        // AbandonPng reaches a writer already handed over.
        png_ = nullptr;
        if (!FinishPngImage(writer, frameBuffer_, RowOrder::TopFirst))
            result.failure = ImageWriteFailure::Library;
    } else {
        ImageWriteSettings settings;
        settings.tgaOrigin = TgaOrigin::TopLeft;
        settings.jpegQuality = JpegQuality(jpegQuality_);
        settings.tiffDescription = "lumra pic!";
        result = WriteImage(format_->format, file, name, block, settings);
    }
    switch (result.failure) {
        case ImageWriteFailure::None:
            return true;
        case ImageWriteFailure::Stream:
            why = MessageText(" Writing output file %s failed: %s\n", name, std::strerror(errno));
            break;
        case ImageWriteFailure::Library:
            // After the library's own message, naming the file.
            why = MessageText(" Writing output file %s failed: %s library error\n", name,
                              format_->name);
            break;
        case ImageWriteFailure::NotStarted:
            why = MessageText(" Cannot create output file %s\n", name);
            break;
        case ImageWriteFailure::NotFlushed:
            why = MessageText(" Writing output file %s failed\n", name);
            break;
        case ImageWriteFailure::Row:
            why = MessageText(" Writing output file %s failed at row %d\n", name, result.row);
            break;
    }
    return false;
}

// Writes the frame buffer to `file` (created for `name`) and puts it in
// place; on any failure the file is removed and the old one stays.
std::string ImageWriter::Save(AtomicFile& file, const char* name) {
    std::string why;
    if (!WritePicture(file.stream, name, why)) {
        DiscardAtomicFile(file);
        return why;
    }
    if (CommitAtomicFile(file)) return "";
    return MessageText(" Writing output file %s failed: %s\n", name, std::strerror(errno));
}

std::string ImageWriter::Open(int type, const char* fileName, int width, int height,
                              int jpegQuality) {
    fileName_ = fileName;
    width_ = width;
    height_ = height;
    jpegQuality_ = jpegQuality;
    const char* name = fileName_.c_str();
    const ImageFormatInfo& chosen = FormatInfo(OutputImageFormat(type));
    // Checked before anything is created, so a refusal has nothing to undo.
    if (!ImageFits(chosen.format, width, height)) return TooLarge(name, chosen, width, height);
    std::string why;
    if (!CreateFile(file_, name, why)) return why;
    if (chosen.format == ImageFormat::Png && !StartPng(file_.stream, name, why)) {
        DiscardAtomicFile(file_);
        return why;
    }
    // The frame buffer starts cleared: a row that never arrives is written black.
    frameBuffer_ = static_cast<unsigned char*>(
        std::calloc(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 3));
    if (frameBuffer_ == nullptr) {
        AbandonPng();
        DiscardAtomicFile(file_);
        return MessageText(" Memory allocation for the frame buffer of %s (%d x %d) failed.\n",
                           name, width_, height_);
    }
    // Set last, once nothing more can fail; StoreRow needs both this and the buffer before it
    // takes a row.
    format_ = &chosen;
    return "";
}

void ImageWriter::StoreRow(const unsigned char* row, int y) {
    // Rows occupy separate ranges, which is why threads with different y need no lock: at width
    // 100, row 2 fills bytes 600 to 899. A y outside the picture is dropped.
    if (format_ != nullptr && frameBuffer_ != nullptr && y >= 0 && y < height_)
        std::memcpy(frameBuffer_ + static_cast<std::size_t>(y) * RowBytes(), row, RowBytes());
}

std::string ImageWriter::Close() {
    if (frameBuffer_ == nullptr) return "";
    std::string why = Save(file_, fileName_.c_str());
    Release();
    return why;
}

std::string ImageWriter::SavePartial(const char* fileName) {
    if (frameBuffer_ == nullptr) return "";
    // The PNG writer was started on the stream of the file discarded next, so it goes first.
    AbandonPng();
    DiscardAtomicFile(file_);
    AtomicFile partial;
    std::string why;
    if (CreateFile(partial, fileName, why)) why = Save(partial, fileName);
    Release();
    return why;
}
