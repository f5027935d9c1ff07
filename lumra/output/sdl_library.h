// SDL2, loaded when a window or a message box is first wanted.
//
// SDL and the libraries it brings (X11, Wayland, sound, D-Bus: some sixty in
// all) cost every run about 20 ms of start-up, although only screen output
// and the message boxes use them. lumra therefore does not link SDL; the
// first caller loads it and every later one shares the same functions.
#pragma once

#include <SDL.h>

// The SDL functions lumra calls, once: the member's name (SDL's without the
// prefix) and the symbol the library exports it as (SDL_BlitScaled is a macro
// for SDL_UpperBlitScaled).
#define LUMRA_SDL_FUNCTIONS(X)                                      \
    X(BlitScaled, "SDL_UpperBlitScaled")                            \
    X(CreateRGBSurfaceWithFormat, "SDL_CreateRGBSurfaceWithFormat") \
    X(CreateWindow, "SDL_CreateWindow")                             \
    X(DestroyWindow, "SDL_DestroyWindow")                           \
    X(FillRect, "SDL_FillRect")                                     \
    X(FreeSurface, "SDL_FreeSurface")                               \
    X(GetCurrentVideoDriver, "SDL_GetCurrentVideoDriver")           \
    X(GetError, "SDL_GetError")                                     \
    X(GetHint, "SDL_GetHint")                                       \
    X(GetWindowSurface, "SDL_GetWindowSurface")                     \
    X(Init, "SDL_Init")                                             \
    X(InitSubSystem, "SDL_InitSubSystem")                           \
    X(MapRGB, "SDL_MapRGB")                                         \
    X(PushEvent, "SDL_PushEvent")                                   \
    X(Quit, "SDL_Quit")                                             \
    X(QuitSubSystem, "SDL_QuitSubSystem")                           \
    X(RegisterEvents, "SDL_RegisterEvents")                         \
    X(SetError, "SDL_SetError")                                     \
    X(SetHint, "SDL_SetHint")                                       \
    X(ShowSimpleMessageBox, "SDL_ShowSimpleMessageBox")             \
    X(ShowWindow, "SDL_ShowWindow")                                 \
    X(UpdateWindowSurface, "SDL_UpdateWindowSurface")               \
    X(WaitEventTimeout, "SDL_WaitEventTimeout")

struct SdlLibrary {
#define LUMRA_SDL_MEMBER(member, symbol) decltype(&SDL_##member) member;
    LUMRA_SDL_FUNCTIONS(LUMRA_SDL_MEMBER)
#undef LUMRA_SDL_MEMBER
};

// The loaded library, or nullptr when SDL cannot be loaded; `reason` (when
// not null) then receives the loader's explanation. Safe from any thread.
const SdlLibrary* LoadSdl(const char** reason = nullptr);
