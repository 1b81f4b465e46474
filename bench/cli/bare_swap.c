/* The floor vexilo-swap is measured against: the least a program can do to
 * swap one file's first 64 bytes in pairs. One file per run, like the
 * command it is compared with. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    unsigned char header[64];
    if (argc != 2) {
        fputs("usage: bare_swap FILE\n", stderr);
        return 2;
    }
    int fd = open(argv[1], O_RDWR);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    ssize_t n = read(fd, header, sizeof header);
    if (n < 0) {
        perror(argv[1]);
        close(fd);
        return 1;
    }
    for (ssize_t i = 0; i + 1 < n; i += 2) {
        unsigned char first = header[i];
        header[i] = header[i + 1];
        header[i + 1] = first;
    }
    if (n > 0 && pwrite(fd, header, (size_t)n, 0) != n) {
        perror(argv[1]);
        close(fd);
        return 1;
    }
    if (close(fd) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
