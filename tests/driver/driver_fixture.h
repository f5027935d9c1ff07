// The scenes the driver's tests render.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lumra/parser/scene_loader.h"
#include "lumra/scene/fatal.h"
#include "lumra/scene/scene.h"
#include "support/test_support.h"

namespace driver_test {

// The scene of the scene file at `path`, its load's messages dropped; a load
// that fails fails the test with the loader's message and gives an empty
// scene.
inline Scene LoadTestScene(const std::string& path) {
    TextSink messages;
    try {
        return LoadScene(path.c_str(), InitialSettings(), messages.stream());
    } catch (const ProgramExit& exit) {
        ADD_FAILURE() << path << " did not load: " << messages.Text() << exit.message;
    }
    return Scene();
}

}  // namespace driver_test
