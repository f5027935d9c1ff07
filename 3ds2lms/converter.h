// The model to scene-file converter.
#pragma once

#include <cstdio>
#include <string>

#include "common/model3ds.h"

// What the command line asked for.
struct ConverterSettings {
    std::string inputFile = "model.3ds";
    std::string parametersFile = "model.lms";
    std::string objectsFile = "model.inc";
    std::string outputName = "model";
    int cameraIndex = 0;
    int flatTriangles = 0;
    int turntableFrames = 0;  // -turntable N: N parameters files circling the model
    double creaseDegrees = kDefaultCreaseDegrees;  // -crease DEGREES
    int inputCount = 0;                            // how many -i options were seen
    char upAxis = 0;           // -up x|y|z; 0: the axis of the file or its format
    bool outputGiven = false;  // -o seen; else the names follow the input's
};

// Outcome of reading the command line.
enum class ParseResult { Run, Usage, Help, Version };

// Reads the options into `settings`; prints nothing. Usage when the
// arguments are wrong (none at all, an unknown option, a missing or invalid
// option argument; `fault`, when given, then says which), Help for -?, -h, --help or /?, Version
// for
// --version. Without -o the files are named after the input: -i dir/car.3ds
// writes car.lms and car.inc.
ParseResult ParseConverterArguments(int argc, const char* const* argv, ConverterSettings& settings,
                                    std::string* fault = nullptr);

void PrintConverterBanner(std::FILE* out);
void PrintConverterUsage(std::FILE* out);

// The whole program: banner, options, load, both files, statistics, every
// message printed on `out`. Returns the exit status: 0 after a conversion
// (and after help or the version); 1 without input, when the model does not
// load or a file cannot be written; -1 after the usage text for wrong
// arguments.
int RunConverter(std::FILE* out, int argc, const char* const* argv);
