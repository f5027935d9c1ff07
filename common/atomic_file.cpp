#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The files pending at once: a program writes one or two at a time.
constexpr int kSlots = 8;
constexpr std::size_t kNameSize = 4096;
// A long final name is cut short in the temporary name, which also holds a
// dot and seven more characters, to stay within the usual 255-byte limit.
constexpr std::size_t kBaseKept = 200;

// The table read by RemovePendingAtomicFiles, from signal handlers too: a
// slot is taken while its names are written and pending once its temporary
// file exists. Process-wide, since a signal handler is given no context.
enum SlotState { kFree, kTaken, kPending };
struct Pending {
    std::atomic<int> state{kFree};
    char tempName[kNameSize];
    char finalName[kNameSize];
};
Pending pending[kSlots];

int ClaimSlot() {
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (pending[i].state.compare_exchange_strong(expected, kTaken)) return i;
    }
    return -1;
}

// The permissions of the file being replaced, or what a new file gets.
mode_t FinalMode(const char* name) {
    struct stat old;
    if (lstat(name, &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The longest file name the folder of `name` takes (a longer final name
// must fail at once, not at the rename).
std::size_t NameLimit(const char* name, std::size_t folder) {
    std::string path(name, folder);
    const long limit = pathconf(folder == 0 ? "." : path.c_str(), _PC_NAME_MAX);
    return limit > 0 ? std::size_t(limit) : 255;
}

// Writes "<folder>/.<file name>.XXXXXX" for mkostemp; false if it does not
// fit.
bool TemplateFor(const char* name, char* out) {
    const char* slash = std::strrchr(name, '/');
    const std::size_t folder = slash == nullptr ? 0 : std::size_t(slash - name) + 1;
    std::size_t base = std::strlen(name + folder);
    if (base > NameLimit(name, folder)) return false;
    if (base > kBaseKept) base = kBaseKept;
    if (folder + base + 9 > kNameSize) return false;
    std::memcpy(out, name, folder);
    out[folder] = '.';
    std::memcpy(out + folder + 1, name + folder, base);
    std::memcpy(out + folder + 1 + base, ".XXXXXX", 8);
    return true;
}

void Release(AtomicFile& file) {
    pending[file.slot].state.store(kFree);
    file.slot = -1;
    file.stream = nullptr;
}

extern "C" void RemoveAndResignal(int signo) {
    RemovePendingAtomicFiles();
    // The handler was reset on entry: the signal, blocked until the handler
    // returns, then ends the program as it would have.
    raise(signo);
}

}  // namespace

bool CreateAtomicFile(AtomicFile& file, const char* name) {
    file = AtomicFile{};
    if (std::strlen(name) >= kNameSize || name[0] == 0) {
        errno = name[0] == 0 ? ENOENT : ENAMETOOLONG;
        return false;
    }
    struct stat old;
    if (lstat(name, &old) == 0) {
        // An existing file that may not be written stays as it is.
        if (S_ISREG(old.st_mode) && access(name, W_OK) != 0) return false;
        if (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode) || S_ISSOCK(old.st_mode)) {
            file.stream = std::fopen(name, "wb");
            file.direct = file.stream != nullptr;
            return file.direct;
        }
    }
    const int slot = ClaimSlot();
    if (slot < 0) {
        errno = EMFILE;
        return false;
    }
    Pending& entry = pending[slot];
    file.slot = slot;
    if (!TemplateFor(name, entry.tempName)) {
        Release(file);
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(entry.finalName, name);
    // Not inherited by the programs a run may start (the message box).
    const int fd = mkostemp(entry.tempName, O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        Release(file);
        errno = error;
        return false;
    }
    entry.state.store(kPending);
    if (fchmod(fd, FinalMode(name)) != 0 || (file.stream = fdopen(fd, "wb")) == nullptr) {
        const int error = errno;
        close(fd);
        unlink(entry.tempName);
        Release(file);
        errno = error;
        return false;
    }
    return true;
}

bool CommitAtomicFile(AtomicFile& file) {
    if (file.stream == nullptr) return false;
    int error = 0;
    if (std::fflush(file.stream) != 0) error = errno;
    if (error == 0 && std::ferror(file.stream) != 0) error = EIO;
    if (error == 0 && !file.direct && fsync(fileno(file.stream)) != 0) error = errno;
    if (std::fclose(file.stream) != 0 && error == 0) error = errno;
    if (file.direct) {
        file = AtomicFile{};
    } else {
        Pending& entry = pending[file.slot];
        if (error == 0 && std::rename(entry.tempName, entry.finalName) != 0) error = errno;
        if (error != 0) unlink(entry.tempName);
        Release(file);
    }
    errno = error;
    return error == 0;
}

void DiscardAtomicFile(AtomicFile& file) {
    const int error = errno;
    if (file.direct) {
        std::fclose(file.stream);
        file = AtomicFile{};
        errno = error;
        return;
    }
    if (file.slot < 0) return;
    std::fclose(file.stream);
    unlink(pending[file.slot].tempName);
    Release(file);
    errno = error;
}

void RemovePendingAtomicFiles() {
    for (Pending& entry : pending) {
        if (entry.state.load() == kPending) unlink(entry.tempName);
    }
}

void RemoveAtomicFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveAndResignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signo : {SIGHUP, SIGINT, SIGTERM}) sigaction(signo, &action, nullptr);
}
