/*
 * Holds the fuzz input in a memory file and lets readers open it by path. FuzzFile owns the
 * descriptor and the contents, FuzzInputFiles answers each request with that one path whatever
 * name is asked for, and FuzzMessages supplies one shared stream for the readers' output.
 */
#include "fuzz_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "common/input_file.h"

FuzzFile::FuzzFile() {
    fd_ = memfd_create("lumra-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
}

const char* FuzzFile::Write(const void* data, std::size_t size) {
    // Emptying the file first keeps the tail of a longer earlier input from following a shorter
    // one.
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != ssize_t(size)) {
        std::perror("fuzz input");
        std::abort();
    }
    return path_;
}

std::FILE* FuzzInputFiles::Open(std::FILE* out, const char*) const {
    return OpenInputFile(out, input_.Path());
}

bool FuzzInputFiles::Exists(const char*) const { return true; }

bool FuzzInputFiles::ReadPicture(std::FILE* out, const char*, Image& picture,
                                 std::string& reason) const {
    return ReadImageFile(out, input_.Path(), picture, reason);
}

std::FILE* FuzzMessages() {
    static std::FILE* stream = [] {
        cookie_io_functions_t drop{};
        drop.write = [](void*, const char*, std::size_t size) -> ssize_t {
            // Claiming the full size tells stdio that the write succeeded.
            return static_cast<ssize_t>(size);
        };
        return fopencookie(nullptr, "w", drop);
    }();
    return stream;
}
