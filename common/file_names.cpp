// File names derived from other file names.

#include "common/file_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// Where the extension of the last component of `path` starts, or nullptr.
const char* ExtensionStart(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* base = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(base, '.');
    return dot != nullptr && dot != base ? dot : nullptr;
}

}  // namespace

void StripExtension(char* path) {
    const char* dot = ExtensionStart(path);
    if (dot != nullptr) path[dot - path] = 0;
}

std::string BaseNameWithoutExtension(const std::string& path) {
    std::string name = path;
    StripExtension(name.data());
    name.resize(std::strlen(name.c_str()));
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool HasExtension(const char* name, const char* extension) {
    std::size_t length = std::strlen(name), extensionLength = std::strlen(extension);
    return length > extensionLength && strcasecmp(name + length - extensionLength, extension) == 0;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FindFileIgnoringCase(const std::string& folder, const std::string& name) {
    std::string path = !name.empty() && (name[0] == '/' || name[0] == '\\') ? "/" : folder;
    if (!path.empty() && path.back() != '/') path += '/';
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        const bool last = end == name.size();
        start = end + 1;
        if (part.empty()) {
            if (last) return "";  // the name ends with a separator
            continue;
        }
        struct stat info;
        std::string found = path + part;
        if (stat(found.c_str(), &info) != 0) {
            // The first entry in the folder's own order that matches in any
            // case; the folder is "." when the path so far is empty.
            DIR* dir = opendir(path.empty() ? "." : path.c_str());
            if (dir == nullptr) return "";
            found.clear();
            while (dirent* entry = readdir(dir)) {
                if (strcasecmp(entry->d_name, part.c_str()) == 0) {
                    found = path + entry->d_name;
                    break;
                }
            }
            closedir(dir);
            if (found.empty()) return "";
        }
        if (last) return found;
        path = found + '/';
    }
    return "";
}
