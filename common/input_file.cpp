#include "common/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr std::uint64_t kDefaultLimitMb = 1024;

void ReportTooLarge(std::FILE* out, const char* path) {
    std::fprintf(out, "\n %s is larger than %llu MB (set LUMRA_MAX_INPUT_MB to read it)\n", path,
                 static_cast<unsigned long long>(InputLimit() >> 20));
}

}  // namespace

std::uint64_t InputLimit() {
    std::uint64_t megabytes = kDefaultLimitMb;
    if (const char* text = std::getenv("LUMRA_MAX_INPUT_MB")) {
        char* end = nullptr;
        unsigned long long value = std::strtoull(text, &end, 10);
        // Capped so that the byte count cannot overflow.
        if (end != text && *end == 0 && value > 0 && value < (1ull << 40)) megabytes = value;
    }
    return megabytes << 20;
}

std::FILE* OpenInputFile(std::FILE* out, const char* path, bool* refused) {
    if (refused != nullptr) *refused = false;
    // Non-blocking, so that opening a pipe without a writer returns at once.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(out, "\n %s is not a regular file\n", path);
        if (refused != nullptr) *refused = true;
        close(fd);
        return nullptr;
    }
    if (std::uint64_t(info.st_size) > InputLimit()) {
        ReportTooLarge(out, path);
        if (refused != nullptr) *refused = true;
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

bool ReadInputFile(std::FILE* out, std::FILE* file, const char* path,
                   std::vector<unsigned char>& bytes) {
    const std::uint64_t limit = InputLimit();
    // The first read asks for one byte more than the file holds now, so a
    // file that does not change is read in one go and its end seen at once.
    struct stat info;
    std::size_t block = std::size_t(1) << 20;
    if (fstat(fileno(file), &info) == 0 && std::uint64_t(info.st_size) < limit)
        block = std::size_t(info.st_size) + 1;
    std::size_t used = 0;
    for (;;) {
        bytes.resize(used + block);
        std::size_t got = std::fread(bytes.data() + used, 1, block, file);
        used += got;
        if (got < block || used > limit) break;
        block = std::size_t(1) << 20;
    }
    bytes.resize(used);
    if (used > limit) {
        bytes.clear();
        ReportTooLarge(out, path);
        return false;
    }
    if (std::ferror(file)) {
        std::fprintf(out, "\n %s could not be read\n", path);
        return false;
    }
    return true;
}
