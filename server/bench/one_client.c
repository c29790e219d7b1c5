/* One normal client for the benchmark: a keep-alive connection from
 * 127.0.0.1 that sends a GET, reads the whole answer and only then sends the
 * next, for SECONDS, timing each query on its own.
 *
 *   one_client PORT PATH SECONDS
 *   -> "ONE <queries> <p50 ms> <p99 ms> <max ms> <errors>"
 *
 * wrk's percentiles answer another question: after a stalled answer it also
 * counts, as late, the requests its connection would have sent while it
 * waited (its correction for coordinated omission). At one connection a
 * single 50 ms stall among thousands of fast answers then moves wrk's p99 by
 * itself; here it is one slow query of thousands. A connection the server
 * closes is opened again, inside the next query's time; an answer that is
 * not a 200, or none within the time-out, counts as an error.
 */
#define _GNU_SOURCE /* strcasestr */
#include <arpa/inet.h>
#include <math.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { ANSWER_MAX = 1 << 20, TIMEOUT_MS = 10000, RETRY_US = 10000 };

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int open_connection(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    struct sockaddr_in server = {0};
    server.sin_family = AF_INET;
    server.sin_port = htons((unsigned short)port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr *)&server, sizeof server) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/* Whether header NAME (with its colon) is in the header block and, when
 * WORD is given, whether its value contains WORD; *value points at the
 * value. The block ends in a NUL, each line in CRLF. */
static int has_header(const char *headers, const char *name, const char *word, const char **value)
{
    const size_t length = strlen(name);
    for (const char *line = strstr(headers, "\r\n"); line != NULL; line = strstr(line + 2, "\r\n")) {
        if (strncasecmp(line + 2, name, length) != 0)
            continue;
        *value = line + 2 + length;
        if (word == NULL)
            return 1;
        const char *end = strstr(*value, "\r\n");
        const char *found = strcasestr(*value, word);
        return found != NULL && (end == NULL || found < end);
    }
    return 0;
}

/* Reads one answer. Returns 1 for a whole 200 answer, 0 for another status,
 * -1 when the connection broke or timed out; *keep is cleared when the
 * connection cannot carry the next query. */
static int read_answer(int fd, char *buffer, int *keep)
{
    size_t have = 0, need = 0;
    int status = 0;
    for (;;) {
        struct pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, TIMEOUT_MS) <= 0)
            return -1;
        const ssize_t n = recv(fd, buffer + have, ANSWER_MAX - 1 - have, 0);
        if (n <= 0)
            return -1;
        have += (size_t)n;
        buffer[have] = '\0';
        if (need == 0) {
            char *end = strstr(buffer, "\r\n\r\n");
            if (end == NULL) {
                if (have >= ANSWER_MAX - 1)
                    return -1;
                continue;
            }
            *end = '\0'; /* the header block alone, for the searches below */
            if (sscanf(buffer, "HTTP/1.%*c %d", &status) != 1)
                return -1;
            const char *value = NULL;
            if (!has_header(buffer, "content-length:", NULL, &value))
                return -1; /* both servers measured here send one */
            const long body = strtol(value, NULL, 10);
            if (body < 0 || (size_t)body > ANSWER_MAX / 2)
                return -1;
            /* HTTP/1.0 closes after each answer unless it says otherwise. */
            if (has_header(buffer, "connection:", "close", &value) ||
                (strncmp(buffer, "HTTP/1.0", 8) == 0 &&
                 !has_header(buffer, "connection:", "keep-alive", &value)))
                *keep = 0;
            need = (size_t)(end - buffer) + 4 + (size_t)body;
            if (need >= ANSWER_MAX)
                return -1;
        }
        if (have >= need)
            return have == need && status == 200 ? 1 : have == need ? 0 : -1;
    }
}

static int by_value(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

/* The nearest-rank percentile of sorted values, in milliseconds. */
static double percentile(const double *sorted, long count, double fraction)
{
    const long rank = (long)ceil(fraction * (double)count);
    return sorted[rank > 1 ? rank - 1 : 0] * 1000;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: one_client PORT PATH SECONDS\n");
        return 2;
    }
    const int port = atoi(argv[1]);
    const double seconds = atof(argv[3]);
    char request[4096];
    const int request_length =
        snprintf(request, sizeof request, "GET %s HTTP/1.1\r\nHost: bench\r\n\r\n", argv[2]);
    if (port <= 0 || port > 65535 || seconds <= 0 || request_length >= (int)sizeof request) {
        fprintf(stderr, "one_client: a port, a path under 4 KB and a positive time\n");
        return 2;
    }
    char *buffer = malloc(ANSWER_MAX);
    double *times = NULL;
    long queries = 0, room = 0, errors = 0;
    int fd = -1;
    const double end = now() + seconds;
    while (buffer != NULL && now() < end) {
        if (queries == room) {
            room = room > 0 ? 2 * room : 65536;
            double *more = realloc(times, sizeof *times * (size_t)room);
            if (more == NULL)
                break;
            times = more;
        }
        const double start = now();
        if (fd < 0)
            fd = open_connection(port);
        if (fd < 0)
            usleep(RETRY_US); /* no server: count the error without spinning */
        int keep = 1, outcome = -1;
        if (fd >= 0 && send(fd, request, (size_t)request_length, MSG_NOSIGNAL) == request_length)
            outcome = read_answer(fd, buffer, &keep);
        if (outcome == 1)
            times[queries++] = now() - start;
        else
            ++errors;
        if (outcome < 0 || !keep) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
    }
    if (fd >= 0)
        close(fd);
    if (buffer == NULL) {
        fprintf(stderr, "one_client: out of memory\n");
        return 1;
    }
    free(buffer);
    if (queries == 0) {
        printf("ONE 0 - - - %ld\n", errors);
    } else {
        qsort(times, (size_t)queries, sizeof *times, by_value);
        printf("ONE %ld %.3f %.3f %.3f %ld\n", queries, percentile(times, queries, 0.50),
               percentile(times, queries, 0.99), times[queries - 1] * 1000, errors);
    }
    free(times);
    return 0;
}
