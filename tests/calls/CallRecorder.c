// A library preloaded into a test program (LD_PRELOAD) that appends each
// file call the program makes to the file named by PAGES_CALL_LOG, and then
// makes the real call. So a test sees what reached the system, not what the
// engine meant to do.
//
// One line per call, its fields parted by tabs:
//   call  result  errno  path  other-path  number
// Paths are whole: one given relative to a folder's descriptor is joined to
// that folder's path, and a descriptor is named by what /proc/self/fd says.
// The number is the call's flags (open, rename, link, unlink) or the count
// it was asked for (read, write, copy); the result is what the call handed
// back, and errno is 0 where it succeeded. Calls on the log itself are left
// out.

// Each call under its own name: 64-bit offsets would rename open to open64.
#undef _FILE_OFFSET_BITS
// The checked variants that a fortified build calls are wrapped below.
#undef _FORTIFY_SOURCE
#define _GNU_SOURCE

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <unistd.h>

// The fortified build's checked calls, which glibc declares only for it.
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int folder, const char* path, int flags);
int __openat64_2(int folder, const char* path, int flags);
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t room);
ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t at, size_t room);
ssize_t __pread64_chk(int fd, void* buffer, size_t count, off64_t at, size_t room);

// A folder's path and a name in it.
enum { pathRoom = PATH_MAX + NAME_MAX + 2 };

// The call of the library after this one, looked up once.
struct NextCall {
    const char* name;
    atomic_uintptr_t address;
};

static void findNext(struct NextCall* call, void* function, size_t size)
{
    uintptr_t address = atomic_load(&call->address);
    if (address == 0) {
        address = (uintptr_t)dlsym(RTLD_NEXT, call->name);
        if (address == 0)
            abort(); // no such call to pass on to
        atomic_store(&call->address, address);
    }
    // Copied, since ISO C converts no object pointer to a function pointer.
    void* const object = (void*)address;
    memcpy(function, &object, size);
}

// Declares real, a pointer to the call of that name in the next library.
#define NEXT(real, call)                                                                           \
    __typeof__(&call) real;                                                                        \
    static struct NextCall next = {#call, 0};                                                      \
    findNext(&next, &real, sizeof real)

// The log, opened at the first call that is recorded.
static int logFd = -1;
static char logPath[PATH_MAX];
static pthread_once_t logOpened = PTHREAD_ONCE_INIT;

static void openLog(void)
{
    const char* const path = getenv("PAGES_CALL_LOG");
    if (path == NULL || *path == '\0')
        return;
    // Past the wrappers, so that opening the log is no call of the program.
    logFd =
        (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (logFd < 0 || realpath(path, logPath) == NULL)
        logPath[0] = '\0';
}

static int isLogging(void)
{
    pthread_once(&logOpened, openLog);
    return logFd >= 0;
}

// What a descriptor stands for, or "fd:N" where /proc cannot tell.
static void pathOfFd(int fd, char* path)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, pathRoom - 1);
    if (length < 0)
        snprintf(path, pathRoom, "fd:%d", fd);
    else
        path[length] = '\0';
}

// A path given to a call, made whole against the folder it is relative to.
static void pathAt(int folder, const char* given, char* path)
{
    if (given == NULL) {
        snprintf(path, pathRoom, "(none)");
        return;
    }
    if (given[0] == '/') {
        snprintf(path, pathRoom, "%s", given);
        return;
    }
    char base[pathRoom];
    if (folder != AT_FDCWD)
        pathOfFd(folder, base);
    else if (getcwd(base, sizeof base) == NULL)
        snprintf(base, sizeof base, ".");
    const size_t baseLength = strlen(base);
    const char* const slash = baseLength > 0 && base[baseLength - 1] == '/' ? "" : "/";
    if (strcmp(given, ".") == 0)
        snprintf(path, pathRoom, "%s", base);
    else
        snprintf(path, pathRoom, "%.*s%s%s", PATH_MAX, base, slash, given);
}

// One call as it is written to the log.
struct Entry {
    const char* call;
    char path[pathRoom];
    char other[pathRoom];
    long long number;
};

static void startEntry(struct Entry* entry, const char* call, long long number)
{
    entry->call = call;
    entry->path[0] = '\0';
    entry->other[0] = '\0';
    entry->number = number;
}

// Writes the entry in one piece, which O_APPEND keeps whole beside other
// threads' entries; errno stays as the call left it.
static void writeEntry(const struct Entry* entry, long long result)
{
    const int error = errno;
    if (!isLogging() || (logPath[0] != '\0' && (strcmp(entry->path, logPath) == 0 ||
                                                strcmp(entry->other, logPath) == 0))) {
        errno = error;
        return;
    }
    char line[pathRoom * 2 + 128];
    const int length = snprintf(line, sizeof line, "%s\t%lld\t%d\t%.*s\t%.*s\t%lld\n", entry->call,
                                result, result < 0 ? error : 0, PATH_MAX, entry->path, PATH_MAX,
                                entry->other, entry->number);
    if (length > 0)
        (void)!syscall(SYS_write, logFd, line,
                       (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
    errno = error;
}

// The mode an open that makes a file is given.
#define MODE_OF(flags, mode)                                                                       \
    do {                                                                                           \
        if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) {                          \
            va_list arguments;                                                                     \
            va_start(arguments, flags);                                                            \
            mode = va_arg(arguments, mode_t);                                                      \
            va_end(arguments);                                                                     \
        }                                                                                          \
    } while (0)

// An open's entry names the file opened, as the kernel found it.
static int recordOpen(const char* call, int folder, const char* given, int flags, int fd)
{
    struct Entry entry;
    startEntry(&entry, call, flags);
    if (fd >= 0)
        pathOfFd(fd, entry.path);
    else
        pathAt(folder, given, entry.path);
    writeEntry(&entry, fd);
    return fd;
}

static long long recordOnFd(const char* call, int fd, long long number, long long result)
{
    struct Entry entry;
    startEntry(&entry, call, number);
    pathOfFd(fd, entry.path);
    writeEntry(&entry, result);
    return result;
}

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    MODE_OF(flags, mode);
    NEXT(real, open);
    return recordOpen("open", AT_FDCWD, path, flags, real(path, flags, mode));
}

int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    MODE_OF(flags, mode);
    NEXT(real, open64);
    return recordOpen("open", AT_FDCWD, path, flags, real(path, flags, mode));
}

int __open_2(const char* path, int flags)
{
    NEXT(real, __open_2);
    return recordOpen("open", AT_FDCWD, path, flags, real(path, flags));
}

int __open64_2(const char* path, int flags)
{
    NEXT(real, __open64_2);
    return recordOpen("open", AT_FDCWD, path, flags, real(path, flags));
}

int openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    MODE_OF(flags, mode);
    NEXT(real, openat);
    return recordOpen("openat", folder, path, flags, real(folder, path, flags, mode));
}

int openat64(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    MODE_OF(flags, mode);
    NEXT(real, openat64);
    return recordOpen("openat", folder, path, flags, real(folder, path, flags, mode));
}

int __openat_2(int folder, const char* path, int flags)
{
    NEXT(real, __openat_2);
    return recordOpen("openat", folder, path, flags, real(folder, path, flags));
}

int __openat64_2(int folder, const char* path, int flags)
{
    NEXT(real, __openat64_2);
    return recordOpen("openat", folder, path, flags, real(folder, path, flags));
}

int close(int fd)
{
    NEXT(real, close);
    struct Entry entry;
    startEntry(&entry, "close", 0);
    pathOfFd(fd, entry.path); // before it goes
    const int result = real(fd);
    writeEntry(&entry, result);
    return result;
}

ssize_t read(int fd, void* buffer, size_t count)
{
    NEXT(real, read);
    return recordOnFd("read", fd, (long long)count, real(fd, buffer, count));
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t room)
{
    NEXT(real, __read_chk);
    return recordOnFd("read", fd, (long long)count, real(fd, buffer, count, room));
}

ssize_t pread(int fd, void* buffer, size_t count, off_t at)
{
    NEXT(real, pread);
    return recordOnFd("pread", fd, (long long)count, real(fd, buffer, count, at));
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t at)
{
    NEXT(real, pread64);
    return recordOnFd("pread", fd, (long long)count, real(fd, buffer, count, at));
}

ssize_t __pread_chk(int fd, void* buffer, size_t count, off_t at, size_t room)
{
    NEXT(real, __pread_chk);
    return recordOnFd("pread", fd, (long long)count, real(fd, buffer, count, at, room));
}

ssize_t __pread64_chk(int fd, void* buffer, size_t count, off64_t at, size_t room)
{
    NEXT(real, __pread64_chk);
    return recordOnFd("pread", fd, (long long)count, real(fd, buffer, count, at, room));
}

ssize_t write(int fd, const void* bytes, size_t count)
{
    NEXT(real, write);
    return recordOnFd("write", fd, (long long)count, real(fd, bytes, count));
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at)
{
    NEXT(real, pwrite);
    return recordOnFd("pwrite", fd, (long long)count, real(fd, bytes, count, at));
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t at)
{
    NEXT(real, pwrite64);
    return recordOnFd("pwrite", fd, (long long)count, real(fd, bytes, count, at));
}

// Copies inside the kernel are writes of their target, which is named
// first; the source is the other path.
static long long recordCopy(const char* call, int to, int from, size_t count, long long result)
{
    struct Entry entry;
    startEntry(&entry, call, (long long)count);
    pathOfFd(to, entry.path);
    pathOfFd(from, entry.other);
    writeEntry(&entry, result);
    return result;
}

ssize_t copy_file_range(int from, loff_t* fromAt, int to, loff_t* toAt, size_t count,
                        unsigned int flags)
{
    NEXT(real, copy_file_range);
    return recordCopy("copy_file_range", to, from, count,
                      real(from, fromAt, to, toAt, count, flags));
}

ssize_t sendfile(int to, int from, off_t* at, size_t count)
{
    NEXT(real, sendfile);
    return recordCopy("sendfile", to, from, count, real(to, from, at, count));
}

ssize_t sendfile64(int to, int from, off64_t* at, size_t count)
{
    NEXT(real, sendfile64);
    return recordCopy("sendfile", to, from, count, real(to, from, at, count));
}

int fsync(int fd)
{
    NEXT(real, fsync);
    return (int)recordOnFd("fsync", fd, 0, real(fd));
}

int fdatasync(int fd)
{
    NEXT(real, fdatasync);
    return (int)recordOnFd("fdatasync", fd, 0, real(fd));
}

int syncfs(int fd)
{
    NEXT(real, syncfs);
    return (int)recordOnFd("syncfs", fd, 0, real(fd));
}

// A call on two paths, each made whole before the call moves anything.
static void startTwoPaths(struct Entry* entry, const char* call, int fromFolder, const char* from,
                          int toFolder, const char* to, long long flags)
{
    startEntry(entry, call, flags);
    pathAt(fromFolder, from, entry->path);
    pathAt(toFolder, to, entry->other);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags)
{
    NEXT(real, renameat2);
    struct Entry entry;
    startTwoPaths(&entry, "renameat2", fromFolder, from, toFolder, to, flags);
    const int result = real(fromFolder, from, toFolder, to, flags);
    writeEntry(&entry, result);
    return result;
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    NEXT(real, renameat);
    struct Entry entry;
    startTwoPaths(&entry, "renameat", fromFolder, from, toFolder, to, 0);
    const int result = real(fromFolder, from, toFolder, to);
    writeEntry(&entry, result);
    return result;
}

int rename(const char* from, const char* to)
{
    NEXT(real, rename);
    struct Entry entry;
    startTwoPaths(&entry, "rename", AT_FDCWD, from, AT_FDCWD, to, 0);
    const int result = real(from, to);
    writeEntry(&entry, result);
    return result;
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    NEXT(real, linkat);
    struct Entry entry;
    startTwoPaths(&entry, "linkat", fromFolder, from, toFolder, to, flags);
    const int result = real(fromFolder, from, toFolder, to, flags);
    writeEntry(&entry, result);
    return result;
}

int link(const char* from, const char* to)
{
    NEXT(real, link);
    struct Entry entry;
    startTwoPaths(&entry, "link", AT_FDCWD, from, AT_FDCWD, to, 0);
    const int result = real(from, to);
    writeEntry(&entry, result);
    return result;
}

int unlinkat(int folder, const char* path, int flags)
{
    NEXT(real, unlinkat);
    struct Entry entry;
    startEntry(&entry, "unlinkat", flags);
    pathAt(folder, path, entry.path);
    const int result = real(folder, path, flags);
    writeEntry(&entry, result);
    return result;
}

int unlink(const char* path)
{
    NEXT(real, unlink);
    struct Entry entry;
    startEntry(&entry, "unlink", 0);
    pathAt(AT_FDCWD, path, entry.path);
    const int result = real(path);
    writeEntry(&entry, result);
    return result;
}
