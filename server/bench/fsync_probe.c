/* The disk's floor for durable commits: how many times a second one small
 * write followed by fdatasync completes in the given directory. A database
 * that syncs once per insert cannot beat this rate; one that shares a sync
 * between inserts can.
 *
 *   fsync_probe DIRECTORY SECONDS   prints "FSYNC <syncs per second>"
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { BLOCK = 4096 };

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: fsync_probe DIRECTORY SECONDS\n");
        return 2;
    }
    char path[4096];
    snprintf(path, sizeof path, "%s/fsync-probe.tmp", argv[1]);
    const double seconds = atof(argv[2]);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        perror(path);
        return 1;
    }
    char block[BLOCK];
    memset(block, 'x', sizeof block);
    /* Databases reuse their log files, so the probe overwrites one block
     * that already exists: the sync then carries data only, no change of
     * the file's size. */
    if (write(fd, block, sizeof block) != (ssize_t)sizeof block || fsync(fd) != 0) {
        perror(path);
        return 1;
    }
    long rounds = 0;
    const double start = now();
    double elapsed = 0;
    while (elapsed < seconds) {
        if (pwrite(fd, block, sizeof block, 0) != (ssize_t)sizeof block || fdatasync(fd) != 0) {
            perror(path);
            return 1;
        }
        ++rounds;
        elapsed = now() - start;
    }
    close(fd);
    unlink(path);
    printf("FSYNC %.0f\n", (double)rounds / elapsed);
    return 0;
}
