#include "lumra/output/sdl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// The name the library's run-time package installs it under.
constexpr const char* kSdlName = "libSDL2-2.0.so.0";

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
    SdlLibrary& l = library;
    bool ok =
        Resolve(handle, "SDL_UpperBlitScaled", l.BlitScaled) &&
        Resolve(handle, "SDL_CreateRGBSurfaceWithFormat", l.CreateRGBSurfaceWithFormat) &&
        Resolve(handle, "SDL_CreateWindow", l.CreateWindow) &&
        Resolve(handle, "SDL_DestroyWindow", l.DestroyWindow) &&
        Resolve(handle, "SDL_FillRect", l.FillRect) &&
        Resolve(handle, "SDL_FreeSurface", l.FreeSurface) &&
        Resolve(handle, "SDL_GetCurrentVideoDriver", l.GetCurrentVideoDriver) &&
        Resolve(handle, "SDL_GetError", l.GetError) && Resolve(handle, "SDL_GetHint", l.GetHint) &&
        Resolve(handle, "SDL_GetWindowSurface", l.GetWindowSurface) &&
        Resolve(handle, "SDL_Init", l.Init) &&
        Resolve(handle, "SDL_InitSubSystem", l.InitSubSystem) &&
        Resolve(handle, "SDL_MapRGB", l.MapRGB) && Resolve(handle, "SDL_PushEvent", l.PushEvent) &&
        Resolve(handle, "SDL_Quit", l.Quit) &&
        Resolve(handle, "SDL_QuitSubSystem", l.QuitSubSystem) &&
        Resolve(handle, "SDL_RegisterEvents", l.RegisterEvents) &&
        Resolve(handle, "SDL_SetError", l.SetError) && Resolve(handle, "SDL_SetHint", l.SetHint) &&
        Resolve(handle, "SDL_ShowSimpleMessageBox", l.ShowSimpleMessageBox) &&
        Resolve(handle, "SDL_ShowWindow", l.ShowWindow) &&
        Resolve(handle, "SDL_UpdateWindowSurface", l.UpdateWindowSurface) &&
        Resolve(handle, "SDL_WaitEventTimeout", l.WaitEventTimeout);
    if (ok) loaded = &library;
}

}  // namespace

const SdlLibrary* LoadSdl(const char** reason) {
    std::call_once(loadOnce, Load);
    if (loaded == nullptr && reason != nullptr) *reason = loadFailure.c_str();
    return loaded;
}
