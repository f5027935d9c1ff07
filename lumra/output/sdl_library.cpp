#include "lumra/output/sdl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// The name the library's run-time package installs it under.
constexpr const char* kSdlName = "libSDL2-2.0.so.0";

// Process-wide: the library is loaded once, by whichever thread asks first,
// and kept until the process ends.
std::once_flag loadOnce;
SdlLibrary library;
const SdlLibrary* loaded = nullptr;
std::string loadFailure;

template <class Function>
bool Resolve(void* handle, const char* name, Function& to) {
    to = reinterpret_cast<Function>(dlsym(handle, name));
    if (to != nullptr) return true;
    loadFailure = std::string(kSdlName) + " has no " + name;
    return false;
}

void Load() {
    // Kept loaded until the process ends: the display thread and the
    // message boxes may still hold SDL's state at exit.
    void* handle = dlopen(kSdlName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = dlerror();
        loadFailure = error != nullptr ? error : kSdlName;
        return;
    }
    bool ok = true;
#define LUMRA_SDL_RESOLVE(member, symbol) ok = ok && Resolve(handle, symbol, library.member);
    LUMRA_SDL_FUNCTIONS(LUMRA_SDL_RESOLVE)
#undef LUMRA_SDL_RESOLVE
    if (ok) loaded = &library;
}

}  // namespace

const SdlLibrary* LoadSdl(const char** reason) {
    std::call_once(loadOnce, Load);
    if (loaded == nullptr && reason != nullptr) *reason = loadFailure.c_str();
    return loaded;
}
