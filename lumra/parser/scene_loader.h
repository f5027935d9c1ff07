// Reading scene description files.
#pragma once

// Reads the scene file `name` and everything it includes into the scene.
// Returns 0 on success and nonzero when the file cannot be opened;
// scene-language errors end the run through ParserError.
int LoadScene(const char* name);
