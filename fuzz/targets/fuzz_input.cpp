/*
 * Holds each input in one reused memory file, so readers that open by name need no file on disk.
 */
#include "fuzz_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

FuzzFile::FuzzFile() {
    fd_ = memfd_create("lumra-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
}

const char* FuzzFile::Write(const void* data, std::size_t size) {
    // Truncating first keeps the tail of a longer earlier input out of a shorter one.
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != ssize_t(size)) {
        std::perror("fuzz input");
        std::abort();
    }
    return path_;
}
