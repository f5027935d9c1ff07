// Reading scene description files.
#pragma once

#include <cstdio>

#include "lumra/parser/file_opener.h"
#include "lumra/parser/scene_reader.h"
#include "lumra/scene/scene.h"

// Reads the scene file `name` and everything it includes into the reader's
// scene and prints the statistics. A scene without a camera, settings or
// surface block (after printing which), a file that cannot be opened and
// every scene-language error end the run with status -1.
void ReadSceneFile(SceneReader& reader, const char* name);

// The scene of the scene file `name`, read from `settings` (the command
// line's first pass) on: the messages go to `out`, the files are opened
// through `files`. Ends the run as ReadSceneFile does.
Scene LoadScene(const char* name, const Settings& settings, std::FILE* out,
                const FileOpener& files = DiskFiles());
