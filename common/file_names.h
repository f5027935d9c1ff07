// Names of the files the programs write, derived from the names they read.
#pragma once

#include <cstddef>
#include <string>

// Cuts the extension off the last component of `path` in place ("a/car.txt"
// becomes "a/car"); a name without one, or one that starts with its only
// dot (".hidden"), is left alone.
void StripExtension(char* path);

// The last component of `path` without its extension: "dir/car.3ds" gives
// "car".
std::string BaseNameWithoutExtension(const std::string& path);

// True when `name` ends with `extension`, letters compared in any case.
bool HasExtension(const char* name, const char* extension);

// The folder part of `path` with its final '/' ("dir/car.3ds" gives
// "dir/"), or "" for a bare name.
std::string FolderOf(const std::string& path);
