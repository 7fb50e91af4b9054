// Preloaded into a child program to end it with SIGKILL at one chosen file call: the Nth call on a
// file whose path holds KILLAT_MATCH (or on an unnamed temporary file opened in a folder whose path
// holds KILLAT_FOLDER, which is how an atomic save begins on Linux). Counted calls: opening,
// writing, changing the mode, syncing, closing, linking, renaming and removing.
//
//   LD_PRELOAD=libkillat.so KILLAT_MATCH=.恢复 KILLAT_FOLDER=病历库 KILLAT_AT=3 program …
//
// Without KILLAT_AT it only counts, and prints the count to stderr at exit ("killat: N calls").

// The plain names are defined below next to their 64-bit twins; the header must not merge them.
#undef _FILE_OFFSET_BITS
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxFd = 4096;
std::atomic<bool> g_tracked[kMaxFd];
std::atomic<int> g_calls{0};

const char *Env(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool Matches(const char *path)
{
    const char *match = Env("KILLAT_MATCH");
    return path && match && std::strstr(path, match);
}

bool InFolder(const char *path)
{
    const char *folder = Env("KILLAT_FOLDER");
    return path && folder && std::strstr(path, folder);
}

/** One counted call: the process ends here, before the call runs, when it is the chosen one. */
void Count()
{
    const int n = ++g_calls;
    static const int at = [] {
        const char *value = Env("KILLAT_AT");
        return value ? std::atoi(value) : 0;
    }();
    if (at > 0 && n == at)
        ::raise(SIGKILL);
}

bool Tracked(int fd) { return fd >= 0 && fd < kMaxFd && g_tracked[fd].load(); }

void Track(int fd, bool on)
{
    if (fd >= 0 && fd < kMaxFd)
        g_tracked[fd].store(on);
}

template <typename F> F Next(const char *name) { return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name)); }

int OpenCommon(int dirfd, const char *path, int flags, mode_t mode, const char *name, bool at)
{
    const bool tmp = (flags & O_TMPFILE) == O_TMPFILE;
    const bool counted = Matches(path) || (tmp && InFolder(path));
    if (counted)
        Count();
    int fd;
    if (at)
        fd = Next<int (*)(int, const char *, int, ...)>(name)(dirfd, path, flags, mode);
    else
        fd = Next<int (*)(const char *, int, ...)>(name)(path, flags, mode);
    if (counted)
        Track(fd, true);
    return fd;
}

struct Report {
    ~Report()
    {
        if (!Env("KILLAT_AT") && (Env("KILLAT_MATCH") || Env("KILLAT_FOLDER")))
            std::fprintf(stderr, "killat: %d calls\n", g_calls.load());
    }
} g_report;

} // namespace

#define MODE_ARG                                                                                  \
    mode_t mode = 0;                                                                              \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                          \
        va_list args;                                                                             \
        va_start(args, flags);                                                                    \
        mode = static_cast<mode_t>(va_arg(args, int));                                            \
        va_end(args);                                                                             \
    }

extern "C" {

int open(const char *path, int flags, ...)
{
    MODE_ARG
    return OpenCommon(AT_FDCWD, path, flags, mode, "open", false);
}
int open64(const char *path, int flags, ...)
{
    MODE_ARG
    return OpenCommon(AT_FDCWD, path, flags, mode, "open64", false);
}
int openat(int dirfd, const char *path, int flags, ...)
{
    MODE_ARG
    return OpenCommon(dirfd, path, flags, mode, "openat", true);
}
int openat64(int dirfd, const char *path, int flags, ...)
{
    MODE_ARG
    return OpenCommon(dirfd, path, flags, mode, "openat64", true);
}

ssize_t write(int fd, const void *buf, size_t count)
{
    if (Tracked(fd))
        Count();
    return Next<ssize_t (*)(int, const void *, size_t)>("write")(fd, buf, count);
}
int fchmod(int fd, mode_t mode)
{
    if (Tracked(fd))
        Count();
    return Next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}
int chmod(const char *path, mode_t mode)
{
    if (Matches(path))
        Count();
    return Next<int (*)(const char *, mode_t)>("chmod")(path, mode);
}
int fsync(int fd)
{
    if (Tracked(fd))
        Count();
    return Next<int (*)(int)>("fsync")(fd);
}
int fdatasync(int fd)
{
    if (Tracked(fd))
        Count();
    return Next<int (*)(int)>("fdatasync")(fd);
}
int close(int fd)
{
    if (Tracked(fd)) {
        Count();
        Track(fd, false);
    }
    return Next<int (*)(int)>("close")(fd);
}
int linkat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, int flags)
{
    if (Matches(oldpath) || Matches(newpath))
        Count();
    return Next<int (*)(int, const char *, int, const char *, int)>("linkat")(olddirfd, oldpath, newdirfd,
                                                                              newpath, flags);
}
int rename(const char *oldpath, const char *newpath)
{
    if (Matches(oldpath) || Matches(newpath))
        Count();
    return Next<int (*)(const char *, const char *)>("rename")(oldpath, newpath);
}
int renameat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath)
{
    if (Matches(oldpath) || Matches(newpath))
        Count();
    return Next<int (*)(int, const char *, int, const char *)>("renameat")(olddirfd, oldpath, newdirfd,
                                                                           newpath);
}
int renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, unsigned flags)
{
    if (Matches(oldpath) || Matches(newpath))
        Count();
    return Next<int (*)(int, const char *, int, const char *, unsigned)>("renameat2")(
        olddirfd, oldpath, newdirfd, newpath, flags);
}
int unlink(const char *path)
{
    if (Matches(path))
        Count();
    return Next<int (*)(const char *)>("unlink")(path);
}

} // extern "C"
