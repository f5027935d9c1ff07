// File names derived from other file names.

#include "common/file_names.h"

#include <strings.h>

#include <cstring>

namespace {

// Where the extension of the last component of `path` starts, or nullptr.
const char* ExtensionStart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    // Looking only behind the last slash keeps a dot in a folder name from counting: "a.b/car" has
    // no extension.
    const char* base = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(base, '.');
    return dot != nullptr && dot != base ? dot : nullptr;
}

}  // namespace

void StripExtension(char* path) {
    const char* dot = ExtensionStart(path);
    // The offset leads back into the writable `path`, since ExtensionStart hands out a const
    // pointer.
    if (dot != nullptr) path[dot - path] = 0;
}

std::string BaseNameWithoutExtension(const std::string& path) {
    std::string name = path;
    StripExtension(name.data());
    // StripExtension only puts a zero into the buffer; the string keeps its old length until it is
    // cut here.
    name.resize(std::strlen(name.c_str()));
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool HasExtension(const char* name, const char* extension) {
    std::size_t length = std::strlen(name), extensionLength = std::strlen(extension);
    // The strict comparison means a name that is nothing but the extension, such as ".png", does
    // not match.
    return length > extensionLength && strcasecmp(name + length - extensionLength, extension) == 0;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
