// Finding, decoding and exporting the texture pictures of a model.

#include "common/model_textures.h"

#include <strings.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/atomic_file.h"
#include "common/file_names.h"
#include "common/image_formats.h"
#include "common/scene_export.h"

namespace fs = std::filesystem;

namespace {

bool IsKind(const std::string& path, bool folder) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    return folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

// `folder` may end with '/' (FolderOf) or not (a path built here).
std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The entry of `folder` ("" for the working folder) named `name` in any
// case: the exact name when it exists, else the first such name in byte
// order, so that the choice does not depend on the folder's order. ""
// when there is none of the wanted kind.
std::string EntryIgnoringCase(const std::string& folder, const std::string& name, bool wantFolder) {
    const std::string exact = Join(folder, name);
    if (IsKind(exact, wantFolder)) return exact;
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? "." : folder, error);
    std::string best;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string entry = entries->path().filename().string();
        if (strcasecmp(entry.c_str(), name.c_str()) != 0) continue;
        if (!IsKind(Join(folder, entry), wantFolder)) continue;
        if (best.empty() || entry < best) best = entry;
    }
    return best.empty() ? "" : Join(folder, best);
}

// The file `relative` (with '/' or '\' between its parts) under `folder`,
// each part matched in any case; "" when there is none.
std::string FindUnder(const std::string& folder, const std::string& relative) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : relative + "/") {
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
    }
    std::string at = folder;
    for (std::size_t i = 0; i < parts.size(); i++) {
        const bool last = i + 1 == parts.size();
        at = parts[i] == ".." ? Join(at, "..") : EntryIgnoringCase(at, parts[i], !last);
        if (at.empty()) return "";
    }
    return parts.empty() || !IsKind(at, false) ? "" : at;
}

// The picture file a map names, next to the model in `folder`: the path as
// named when it is relative, then its last part alone (a model made
// elsewhere often names a folder of its maker's disk).
std::string FindMapFile(const std::string& folder, const std::string& named) {
    const bool absolute = !named.empty() && (named[0] == '/' || named[0] == '\\' ||
                                             (named.size() > 1 && named[1] == ':'));
    if (!absolute) {
        std::string found = FindUnder(folder, named);
        if (!found.empty()) return found;
    }
    const std::size_t cut = named.find_last_of("/\\:");
    const std::string base = cut == std::string::npos ? named : named.substr(cut + 1);
    if (base.empty() || base == "." || base == "..") return "";
    return FindUnder(folder, base);
}

// One picture looked for: what the materials naming it share.
struct Lookup {
    std::string path;
    std::shared_ptr<const Image> picture;
};

void Warn(std::FILE* out, const Material3ds& material, const std::string& what) {
    std::fprintf(out, " Warning: the texture %s%s of material \"%s\" %s; %s\n", material.mapName,
                 material.mapBytes.empty() ? "" : " (embedded)", material.name, what.c_str(),
                 GreyInPlaceOfBlack(material) ? "its colour is black, so it is drawn grey"
                                              : "the material keeps its colour");
}

// The picture of a material's map: decoded from the model file, or from
// the file found next to the model (and kept in `byFile`, which other
// spellings of its name share). Says why when there is none.
Lookup LookFor(std::FILE* out, const Material3ds& material, const std::string& folder,
               const char* modelPath, std::map<std::string, std::shared_ptr<const Image>>& byFile) {
    Lookup lookup;
    auto picture = std::make_shared<Image>();
    std::string reason;
    if (!material.mapBytes.empty()) {
        if (DecodeImage(material.mapBytes.data(), material.mapBytes.size(), *picture, reason))
            lookup.picture = std::move(picture);
    } else if (material.mapName[0] == '*') {
        // assimp's name of a picture inside the model file, which names no
        // file on disk.
        Warn(out, material, "is not held in the model file");
        return lookup;
    } else {
        lookup.path = FindMapFile(folder, material.mapName);
        if (lookup.path.empty()) {
            Warn(out, material, "was not found next to " + std::string(modelPath));
            return lookup;
        }
        std::shared_ptr<const Image>& shared = byFile[lookup.path];
        if (shared == nullptr && ReadImageFile(out, lookup.path.c_str(), *picture, reason))
            shared = std::move(picture);
        lookup.picture = shared;
    }
    if (lookup.picture == nullptr) {
        lookup.path.clear();
        // A refused file has had its own line naming it.
        if (reason == "refused") reason = "the file is refused";
        Warn(out, material, "cannot be read: " + reason);
    }
    return lookup;
}

// The last part of `path`'s name before its extension, with every character
// that a scene file or a shell would take for something else made '_'.
std::string SafeBaseName(const char* path) {
    std::string name = fs::path(path).stem().string();
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '+';
        if (!plain) c = '_';
    }
    if (name.empty() || name[0] == '-') name = "model" + name;
    return name;
}

// Writes `bytes` whole as `path`, or not at all.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    AtomicFile file;
    if (!CreateAtomicFile(file, path.c_str())) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size()) {
        DiscardAtomicFile(file);
        return false;
    }
    return CommitAtomicFile(file);
}

}  // namespace

void FindModelTextures(std::FILE* out, Model3ds* model, const char* modelPath) {
    const std::string folder = FolderOf(modelPath);
    // Each name and each embedded picture is looked for once, each file
    // read once.
    std::map<std::string, Lookup> byName;
    std::map<std::string, std::shared_ptr<const Image>> byFile;
    for (Material3ds& material : model->materials) {
        if (!MaterialNamesMap(material)) continue;
        const bool embedded = !material.mapBytes.empty();
        const std::string key = (embedded ? "*embedded " : "") + std::string(material.mapName);
        auto [entry, fresh] = byName.try_emplace(key);
        if (fresh) entry->second = LookFor(out, material, folder, modelPath, byFile);
        material.mapPath = entry->second.path;
        material.picture = entry->second.picture;
    }
}

const Image* FacePicture(const Model3ds& model, const Mesh3ds& mesh, const Face3ds& face) {
    const int material = FaceMaterial(mesh, face);
    if (mesh.texCoordCount <= 0 || material < 0 || material >= model.materialCount ||
        std::size_t(material) >= model.materials.size())
        return nullptr;
    return model.materials[std::size_t(material)].picture.get();
}

void CornerTexCoords(const Mesh3ds& mesh, const Face3ds& face, int k, double uv[2]) {
    const std::size_t at = std::size_t(face.index[k]) * 2;
    for (int i = 0; i < 2; i++) {
        double value = at + 1 < mesh.texCoords.size() ? double(mesh.texCoords[at + i]) : 0.0;
        if (!std::isfinite(value)) value = 0;
        if (std::fabs(value) > 1e6) value -= std::floor(value);
        uv[i] = value;
    }
}

std::vector<std::string> ExportTextureNames(std::FILE* out, const Model3ds& model,
                                            const char* objectsPath) {
    std::vector<std::string> names(model.materials.size());
    const fs::path objects(objectsPath);
    std::error_code error;
    const fs::path folder = fs::absolute(objects, error).parent_path().lexically_normal();
    // Pictures are written beside a file, not beside a device such as /dev/null.
    const bool plainFile = !fs::exists(objects, error) || fs::is_regular_file(objects, error);
    // Each picture is named once: materials sharing one share its name.
    std::map<const Image*, std::string> named;
    int written = 0;
    for (std::size_t i = 0; i < model.materials.size(); i++) {
        const Material3ds& material = model.materials[i];
        if (material.picture == nullptr) continue;
        auto known = named.find(material.picture.get());
        if (known != named.end()) {
            names[i] = known->second;
            continue;
        }
        std::string name;
        if (!material.mapBytes.empty() && !plainFile) {
            std::fprintf(
                out,
                " Warning: the embedded texture %s of material \"%s\" is not written beside %s, "
                "which is not a plain file; the material keeps its colour\n",
                material.mapName, material.name, objectsPath);
        } else if (!material.mapBytes.empty()) {
            // Beside the objects file, under a name made here: nothing
            // outside that folder is written.
            const ImageFormat format =
                ImageFormatOf(material.mapBytes.data(), material.mapBytes.size());
            name = SafeBaseName(objectsPath) + "_texture" + std::to_string(++written) +
                   FormatInfo(format).extension;
            const std::string path = (objects.parent_path() / name).string();
            if (!WriteBytes(path, material.mapBytes)) {
                std::fprintf(
                    out,
                    " Warning: the embedded texture %s of material \"%s\" could not be written "
                    "to %s; the material keeps its colour\n",
                    material.mapName, material.name, path.c_str());
                name.clear();
            } else {
                std::fprintf(out, " Texture written to: %s\n", path.c_str());
            }
        } else {
            // A model named by its full path gives the full path; otherwise
            // the path from the objects file's folder, where lumra looks.
            const fs::path found(material.mapPath);
            const fs::path file = fs::absolute(found, error).lexically_normal();
            if (!found.is_absolute()) name = file.lexically_relative(folder).string();
            if (name.empty()) name = file.string();
            if (!SceneLanguageName(name.c_str())) {
                WarnIfUnreadableName(out, name.c_str());
                name.clear();
            }
        }
        named[material.picture.get()] = name;
        names[i] = name;
    }
    return names;
}
