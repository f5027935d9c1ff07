// The scenes the driver's tests render.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lumra/parser/lexer.h"
#include "lumra/parser/scene_loader.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/scene.h"

namespace driver_test {

// The scene the tests fill, and the same emptied for a fresh start: the
// only places that name the program's scene.
inline Scene& TestScene() { return scene; }
inline Scene& FreshScene() {
    ResetScene();
    return TestScene();
}

// A fresh scene loaded from the scene file at `path`; a load that fails
// fails the test with the loader's message.
inline Scene& LoadTestScene(const std::string& path) {
    Scene& loaded = FreshScene();
    ResetLexer();
    try {
        EXPECT_EQ(LoadScene(path.c_str()), 0) << path;
    } catch (const ProgramExit& exit) {
        ADD_FAILURE() << path << " did not load: " << exit.message;
    }
    return loaded;
}

}  // namespace driver_test
