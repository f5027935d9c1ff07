/*
 * Hands requests to open a file, read a picture or load a model on to the shared readers, and
 * answers path checks itself from the file system.
 */
#include "lumra/parser/file_opener.h"

#include <sys/stat.h>

#include "common/input_file.h"
#include "common/model_file.h"

std::FILE* FileOpener::Open(std::FILE* out, const char* path) const {
    return OpenInputFile(out, path);
}

bool FileOpener::Exists(const char* path) const {
    struct stat info;
    // stat follows symbolic links, so a link to a folder is refused too. Read permission is not
    // tested, so Open may still fail afterwards.
    return stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool FileOpener::ReadPicture(std::FILE* out, const char* path, Image& picture,
                             std::string& reason) const {
    return ReadImageFile(out, path, picture, reason);
}

bool FileOpener::LoadModel(std::FILE* out, Model3ds* model, const char* path, int computeNormals,
                           char upAxis, double creaseDegrees) const {
    return LoadModelFile(out, model, path, computeNormals, upAxis, creaseDegrees);
}

const FileOpener& DiskFiles() {
    static const FileOpener disk;
    return disk;
}
