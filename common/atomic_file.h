// Output files that appear whole or not at all. A file is written under a
// temporary name in the folder of its final name and renamed over that name
// only once every byte has reached the disk, so a failure (an error, a full
// disk, a signal, a fatal exit) leaves the old file as it was, and two runs
// writing one name leave one whole picture. Renaming replaces a symbolic
// link of that name instead of writing through it. A name that is a device
// or a pipe (/dev/null, a FIFO) is written directly, as there is no file to
// keep.
//
// The temporary name is the final file name with a "." before it and six
// random characters after it (".out.ppm.k3XzQa"): hidden, and never a name
// that a pattern of the final names ("out.rows*", "out.frame*") matches.
#pragma once

#include <cstdio>

struct AtomicFile {
    std::FILE* stream = nullptr;  // open for writing while the file is pending
    int slot = -1;                // its entry in the table of pending files
    bool direct = false;          // a device or pipe, written in place
};

// Creates the temporary file for `name`, with the permissions the final file
// would get (those of the file it replaces, if any). Returns false with errno
// set when the folder takes no new file.
bool CreateAtomicFile(AtomicFile& file, const char* name);

// Flushes, syncs and closes the temporary file and renames it to its final
// name. Returns false with errno set (and the temporary file removed) when
// any byte did not reach the disk.
bool CommitAtomicFile(AtomicFile& file);

// Closes and removes the temporary file; the final name is left alone.
void DiscardAtomicFile(AtomicFile& file);

// Removes every pending temporary file. Async-signal-safe: for signal
// handlers and for exits that skip destructors.
void RemovePendingAtomicFiles();

// From now on SIGHUP, SIGINT and SIGTERM remove the pending temporary files
// and then end the program as the signal would have.
void RemoveAtomicFilesOnSignals();
