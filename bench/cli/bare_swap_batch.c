/* The floor for vexilo-swap over many files in one process, two ways:
 *  - by default bare_swap's open, read 64, pwrite 64 at 0 and close, looped
 *    over every argument: the least any swap can do;
 *  - with --judged as its first argument, exactly the calls vexilo-swap makes
 *    to judge a file before opening it: open(O_PATH), fstat, fstatfs once per
 *    device, open("/proc/self/fd/N"), close of the O_PATH descriptor, pread
 *    64, pwrite 64 at 0, close. The refusals cost no calls of their own, so
 *    they are made too.
 * Like the command, it names each file it cannot handle and goes on. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#define PROC_SUPER_MAGIC 0x9fa0

static void swap_pairs(unsigned char *header, ssize_t n)
{
    for (ssize_t i = 0; i + 1 < n; i += 2) {
        unsigned char first = header[i];
        header[i] = header[i + 1];
        header[i + 1] = first;
    }
}

/* The `n` bytes read (or the read's -1) swapped and written back at 0, and
 * the descriptor closed. */
static int write_back_swapped(int fd, const char *path, unsigned char *header, ssize_t n)
{
    if (n < 0) {
        perror(path);
        close(fd);
        return 1;
    }
    swap_pairs(header, n);
    if (n > 0 && pwrite(fd, header, (size_t)n, 0) != n) {
        perror(path);
        close(fd);
        return 1;
    }
    if (close(fd) != 0) {
        perror(path);
        return 1;
    }
    return 0;
}

static int swap_one(const char *path)
{
    unsigned char header[64];
    int fd = open(path, O_RDWR);
    if (fd < 0) {
        perror(path);
        return 1;
    }
    return write_back_swapped(fd, path, header, read(fd, header, sizeof header));
}

/* The devices met so far and whether each is a kernel file system; a batch
 * meets few. */
static struct {
    dev_t device;
    int pseudo;
} known[64];
static int known_count;

static int on_pseudo_file_system(int fd, dev_t device)
{
    for (int i = 0; i < known_count; ++i)
        if (known[i].device == device)
            return known[i].pseudo;
    struct statfs fs;
    int pseudo = fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
    if (known_count < (int)(sizeof known / sizeof known[0])) {
        known[known_count].device = device;
        known[known_count].pseudo = pseudo;
        ++known_count;
    }
    return pseudo;
}

/* "/proc/self/fd/N" without the cost of printf. */
static void descriptor_link(char *out, int fd)
{
    static const char prefix[] = "/proc/self/fd/";
    char digits[12];
    int n = 0;
    do {
        digits[n++] = (char)('0' + fd % 10);
        fd /= 10;
    } while (fd > 0);
    memcpy(out, prefix, sizeof prefix - 1);
    out += sizeof prefix - 1;
    while (n > 0)
        *out++ = digits[--n];
    *out = '\0';
}

static int swap_one_judged(const char *path)
{
    unsigned char header[64];
    int judged = open(path, O_PATH | O_CLOEXEC);
    if (judged < 0) {
        perror(path);
        return 1;
    }
    struct stat st;
    if (fstat(judged, &st) != 0 || !S_ISREG(st.st_mode) || on_pseudo_file_system(judged, st.st_dev)) {
        fprintf(stderr, "%s: refused\n", path);
        close(judged);
        return 1;
    }
    char link[32];
    descriptor_link(link, judged);
    int fd = open(link, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    close(judged);
    if (fd < 0) {
        perror(path);
        return 1;
    }
    ssize_t n = st.st_size < (off_t)sizeof header ? (ssize_t)st.st_size : (ssize_t)sizeof header;
    if (n > 0)
        n = pread(fd, header, (size_t)n, 0);
    return write_back_swapped(fd, path, header, n);
}

int main(int argc, char **argv)
{
    int failed = 0;
    int first = 1;
    int (*swap)(const char *) = swap_one;
    if (argc > 1 && strcmp(argv[1], "--judged") == 0) {
        swap = swap_one_judged;
        first = 2;
    }
    if (argc <= first) {
        fputs("usage: bare_swap_batch [--judged] FILE...\n", stderr);
        return 2;
    }
    for (int i = first; i < argc; ++i)
        failed |= swap(argv[i]);
    return failed;
}
