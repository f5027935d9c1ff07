// The fuzz targets: each feeds one input through the same entry points the
// programs use and returns 0. The libFuzzer programs (fuzz/) and the
// regression test of saved inputs (tests/fuzz/) call them.
#pragma once

#include <cstddef>
#include <cstdint>

// A scene file; every include it names reads the same input again.
int FuzzSceneFile(const std::uint8_t* data, std::size_t size);
// A scene file as above, then built into the hierarchy and sampled at four
// points of the image, with its sample counts capped.
int FuzzSceneRender(const std::uint8_t* data, std::size_t size);
// A 3DS settings file for `lumra -3ds`; the model it names is a fixed small
// model.
int FuzzSettings3ds(const std::uint8_t* data, std::size_t size);
// A 3DS model, read with normals as lumra and 3ds2lms read it.
int FuzzReader3ds(const std::uint8_t* data, std::size_t size);
// An imported scene built from the input, turned into model records as a
// model file of another format than 3DS is.
int FuzzModelScene(const std::uint8_t* data, std::size_t size);
// A previewer texture map (24-bit TGA), by file and from memory.
int FuzzTgaTexture(const std::uint8_t* data, std::size_t size);
// The three command lines: the input split at NUL and newline bytes.
int FuzzCommandLines(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    const char* name;
    int (*run)(const std::uint8_t* data, std::size_t size);
};
// Every target, by the name of its corpus and regression folders.
extern const FuzzTarget kFuzzTargets[7];
