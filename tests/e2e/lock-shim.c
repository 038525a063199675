/* A preloaded library (LD_PRELOAD) that stands for a file system whose record locks do not do
   their work: with TIRLAN_TEST_LOCKS=nobody every lock is granted at once and excludes nobody
   (a share mounted through FUSE, whose locks stay on each computer); with
   TIRLAN_TEST_LOCKS=refuse every lock fails with ENOLCK (a file system without locks). Every
   other fcntl call goes through unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

typedef int (*fcntl_fn)(int, int, ...);

static int is_lock_command(int command)
{
    return command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW;
}

static int forward(const char* name, int fd, int command, void* argument)
{
    fcntl_fn real = (fcntl_fn)dlsym(RTLD_NEXT, name);
    if (real == NULL) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd, command, argument);
}

static int shimmed(const char* name, int fd, int command, void* argument)
{
    if (is_lock_command(command)) {
        const char* mode = getenv("TIRLAN_TEST_LOCKS");
        if (mode != NULL && strcmp(mode, "nobody") == 0)
            return 0;
        if (mode != NULL && strcmp(mode, "refuse") == 0) {
            errno = ENOLCK;
            return -1;
        }
    }
    return forward(name, fd, command, argument);
}

__attribute__((visibility("default"))) int fcntl(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    return shimmed("fcntl", fd, command, argument);
}

__attribute__((visibility("default"))) int fcntl64(int fd, int command, ...)
{
    va_list args;
    va_start(args, command);
    void* argument = va_arg(args, void*);
    va_end(args);
    return shimmed("fcntl64", fd, command, argument);
}
