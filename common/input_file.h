// Opening the files the programs read (scenes, 3DS settings files, models,
// textures): only regular files of a bounded size are read, so a device, a
// pipe or a huge file cannot make a reader run or grow without end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// Largest input file in bytes: LUMRA_MAX_INPUT_MB mebibytes (a positive
// whole number), 1024 when the variable is unset or not such a number.
std::uint64_t InputLimit();

// Opens `path` for binary reading. Returns nullptr when it cannot be opened
// and, after printing a line naming it on `out`, when it is not a regular
// file or is larger than InputLimit(); `refused` (when given) then tells the
// second case from the first, so that a caller does not add that the file is
// missing.
std::FILE* OpenInputFile(std::FILE* out, const char* path, bool* refused = nullptr);

// Reads the rest of `file` into `bytes`, at most InputLimit() bytes. Returns
// false, after printing a line naming `path` on `out`, when the file holds
// more (it grew after it was opened) or a read fails.
bool ReadInputFile(std::FILE* out, std::FILE* file, const char* path,
                   std::vector<unsigned char>& bytes);
