/*
 * Preloaded into the kill harness's child process: counts the calls that change files (rename,
 * link, unlink, write, truncate and sync of regular files and folders) while armed, and kills the
 * process with SIGKILL just before the call numbered CORVALEN_KILL_AT, so that call and every
 * later one never happen. Writes to pipes, terminals and event descriptors are not file calls and
 * are not counted, so that the numbering is the same from run to run.
 *
 * For trying a kill on the installed program by hand, CORVALEN_KILL_AFTER_EWD_RENAMES=N kills it
 * right after its N-th rename onto a .ewd file, armed or not.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long g_calls = 0;
static long g_killAt = -1;
static int g_armed = 0;

/* Called by the child around the operation under test (looked up with dlsym). */
void corvalen_killpoint_arm(void)
{
    const char *at = getenv("CORVALEN_KILL_AT");
    g_killAt = at ? atol(at) : -1;
    g_calls = 0;
    g_armed = 1;
}

long corvalen_killpoint_disarm(void)
{
    g_armed = 0;
    return g_calls;
}

static void fileCall(void)
{
    if (!g_armed)
        return;
    ++g_calls;
    if (g_calls == g_killAt)
        raise(SIGKILL);
}

static void afterRename(const char *to, int result)
{
    static long renames = 0;
    const char *after = getenv("CORVALEN_KILL_AFTER_EWD_RENAMES");
    const size_t length = strlen(to);
    if (!after || result != 0 || length < 4 || strcmp(to + length - 4, ".ewd") != 0)
        return;
    if (++renames == atol(after))
        raise(SIGKILL);
}

static int isFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

/* The next definition of the function, libc's. */
#define REAL(name) static __typeof__(&name) real = 0; if (!real) real = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

int rename(const char *from, const char *to)
{
    REAL(rename);
    fileCall();
    const int result = real(from, to);
    afterRename(to, result);
    return result;
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    REAL(renameat);
    fileCall();
    const int result = real(fromDir, from, toDir, to);
    afterRename(to, result);
    return result;
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    REAL(renameat2);
    fileCall();
    const int result = real(fromDir, from, toDir, to, flags);
    afterRename(to, result);
    return result;
}

int link(const char *from, const char *to)
{
    REAL(link);
    fileCall();
    return real(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    REAL(linkat);
    fileCall();
    return real(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    REAL(unlink);
    fileCall();
    return real(path);
}

int unlinkat(int dir, const char *path, int flags)
{
    REAL(unlinkat);
    fileCall();
    return real(dir, path, flags);
}

ssize_t write(int fd, const void *buffer, size_t size)
{
    REAL(write);
    if (isFile(fd))
        fileCall();
    return real(fd, buffer, size);
}

ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset)
{
    REAL(pwrite);
    if (isFile(fd))
        fileCall();
    return real(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t size, off64_t offset)
{
    REAL(pwrite64);
    if (isFile(fd))
        fileCall();
    return real(fd, buffer, size, offset);
}

ssize_t writev(int fd, const struct iovec *parts, int count)
{
    REAL(writev);
    if (isFile(fd))
        fileCall();
    return real(fd, parts, count);
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    fileCall();
    return real(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    REAL(ftruncate64);
    fileCall();
    return real(fd, length);
}

int fsync(int fd)
{
    REAL(fsync);
    fileCall();
    return real(fd);
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    fileCall();
    return real(fd);
}
