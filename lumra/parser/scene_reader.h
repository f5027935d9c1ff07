// One load of a scene or 3DS settings file: the scene it fills, where its
// messages go, how its files are opened, and the lexer, loader and file
// table every block reader shares. A reader serves one load; a new load
// takes a new reader.
#pragma once

#include <cstdio>

#include "lumra/parser/blocks.h"
#include "lumra/parser/error_context.h"
#include "lumra/parser/file_opener.h"
#include "lumra/parser/lexer.h"
#include "lumra/scene/scene.h"

struct SceneReader {
    // `out` takes the messages of a load that goes on: the files parsed, the
    // statistics, warnings and corrected values.
    SceneReader(Scene& scene, std::FILE* out, const FileOpener& files = DiskFiles())
        : scene(scene), out(out), files(files) {}
    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

    Scene& scene;
    std::FILE* const out;
    const FileOpener& files;
    Lexer lexer;
    Loader loader;
    SourceFiles sources;
};
