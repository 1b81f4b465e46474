/* The floor for vexilo-swap over many files in one process: bare_swap's
 * open, read 64, pwrite 64 at 0 and close, looped over every argument. Like
 * the command, it names each file it cannot handle and goes on. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

static int swap_one(const char *path)
{
    unsigned char header[64];
    int fd = open(path, O_RDWR);
    if (fd < 0) {
        perror(path);
        return 1;
    }
    ssize_t n = read(fd, header, sizeof header);
    if (n < 0) {
        perror(path);
        close(fd);
        return 1;
    }
    for (ssize_t i = 0; i + 1 < n; i += 2) {
        unsigned char first = header[i];
        header[i] = header[i + 1];
        header[i + 1] = first;
    }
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

int main(int argc, char **argv)
{
    int failed = 0;
    if (argc < 2) {
        fputs("usage: bare_swap_batch FILE...\n", stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i)
        failed |= swap_one(argv[i]);
    return failed;
}
