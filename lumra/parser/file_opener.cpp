#include "lumra/parser/file_opener.h"

#include <sys/stat.h>

#include "common/input_file.h"

std::FILE* FileOpener::Open(const char* path) const { return OpenInputFile(path); }

bool FileOpener::Exists(const char* path) const {
    struct stat info;
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

const FileOpener& DiskFiles() {
    static const FileOpener disk;
    return disk;
}
