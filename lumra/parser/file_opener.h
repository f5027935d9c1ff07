// How a load reaches the files it reads: the scene file and its includes, a
// 3DS settings file, the pictures of textures and the model a settings file
// names.
#pragma once

#include <cstdio>
#include <string>

#include "common/image_readers.h"
#include "common/model3ds.h"

// The files on disk, opened through OpenInputFile with its limits. A reader
// that serves other data (the fuzz targets) overrides what it serves. What
// the readers print while they open and read goes to `out`, the load's
// stream.
class FileOpener {
  public:
    virtual ~FileOpener() = default;
    // `path` open for reading, or nullptr when it cannot be read (after a
    // line naming it when it is refused rather than missing).
    virtual std::FILE* Open(std::FILE* out, const char* path) const;
    // True when `path` names a file to read: where an include or a picture
    // is looked for.
    virtual bool Exists(const char* path) const;
    // The picture at `path`, as ReadImageFile reads it.
    virtual bool ReadPicture(std::FILE* out, const char* path, Image& picture,
                             std::string& reason) const;
    // The model at `path`, as LoadModelFile reads it.
    virtual bool LoadModel(std::FILE* out, Model3ds* model, const char* path, int computeNormals,
                           char upAxis, double creaseDegrees) const;
};

// The opener of files on disk; it holds nothing.
const FileOpener& DiskFiles();
