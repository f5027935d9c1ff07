// SDL2, loaded when a window or a message box is first wanted.
//
// SDL and the libraries it brings (X11, Wayland, sound, D-Bus: some sixty in
// all) cost every run about 20 ms of start-up, although only screen output
// and the message boxes use them. lumra therefore does not link SDL; the
// first caller loads it and every later one shares the same functions.
#pragma once

#include <SDL.h>

// The SDL functions lumra calls, named as in SDL without the prefix.
struct SdlLibrary {
    decltype(&SDL_BlitScaled) BlitScaled;  // exported as SDL_UpperBlitScaled
    decltype(&SDL_CreateRGBSurfaceWithFormat) CreateRGBSurfaceWithFormat;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_FillRect) FillRect;
    decltype(&SDL_FreeSurface) FreeSurface;
    decltype(&SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_GetHint) GetHint;
    decltype(&SDL_GetWindowSurface) GetWindowSurface;
    decltype(&SDL_Init) Init;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_MapRGB) MapRGB;
    decltype(&SDL_PushEvent) PushEvent;
    decltype(&SDL_Quit) Quit;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_RegisterEvents) RegisterEvents;
    decltype(&SDL_SetError) SetError;
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_ShowSimpleMessageBox) ShowSimpleMessageBox;
    decltype(&SDL_ShowWindow) ShowWindow;
    decltype(&SDL_UpdateWindowSurface) UpdateWindowSurface;
    decltype(&SDL_WaitEventTimeout) WaitEventTimeout;
};

// The loaded library, or nullptr when SDL cannot be loaded; `reason` (when
// not null) then receives the loader's explanation. Safe from any thread.
const SdlLibrary* LoadSdl(const char** reason = nullptr);
