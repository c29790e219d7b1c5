/* Abusive clients for the benchmark: keeps IDLE keep-alive connections and
 * DRIP connections that send their request headers one byte a second, all
 * from loopback addresses 127.0.0.2 and up (ADDRESSES of them, in turn), so
 * that a normal client on 127.0.0.1 can be measured beside them. A
 * connection the server closes is opened again at once, as a determined
 * client would. Runs for SECONDS, then prints one summary line:
 *
 *   slow_clients PORT IDLE DRIP ADDRESSES SECONDS
 *   -> "SLOW <connections opened> <answers read> <open at the end>"
 *
 * Only ever connects to 127.0.0.1.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { MAX_CLIENTS = 10000, TICK_MS = 100 };

static const char IDLE_REQUEST[] = "GET /health HTTP/1.1\r\nHost: bench\r\n\r\n";
static const char DRIP_REQUEST[] =
    "GET /r7net2/leaderboards/query.php?game=vantle&version=1.2&mode=normal&option=0 HTTP/1.1\r\n"
    "Host: bench\r\nUser-Agent: a-very-slow-client\r\nAccept: */*\r\n\r\n";

struct client {
    int fd;
    int drip;    /* 1: drips its headers; 0: sends one request, then idles */
    size_t sent; /* bytes of the drip request sent */
    double next; /* when the next drip byte is due */
    int source;  /* index of its source address */
};

static struct client clients[MAX_CLIENTS];
static struct pollfd polls[MAX_CLIENTS];
static int port, addresses;
static long opened, answers;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void open_client(struct client *c)
{
    c->fd = socket(AF_INET, SOCK_STREAM, 0);
    if (c->fd < 0)
        return;
    struct sockaddr_in local = {0};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7f000002u + (unsigned)c->source);
    struct sockaddr_in server = {0};
    server.sin_family = AF_INET;
    server.sin_port = htons((unsigned short)port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(c->fd, (struct sockaddr *)&local, sizeof local) != 0 ||
        connect(c->fd, (struct sockaddr *)&server, sizeof server) != 0) {
        close(c->fd);
        c->fd = -1;
        return;
    }
    fcntl(c->fd, F_SETFL, O_NONBLOCK);
    ++opened;
    c->sent = 0;
    c->next = now();
    if (!c->drip && send(c->fd, IDLE_REQUEST, sizeof IDLE_REQUEST - 1, MSG_NOSIGNAL) < 0) {
        close(c->fd);
        c->fd = -1;
    }
}

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: slow_clients PORT IDLE DRIP ADDRESSES SECONDS\n");
        return 2;
    }
    port = atoi(argv[1]);
    const int idle = atoi(argv[2]), drip = atoi(argv[3]);
    addresses = atoi(argv[4]);
    const double seconds = atof(argv[5]);
    const int total = idle + drip;
    if (total <= 0 || total > MAX_CLIENTS || addresses < 1 || addresses > 250) {
        fprintf(stderr, "slow_clients: 1 to %d clients from 1 to 250 addresses\n", MAX_CLIENTS);
        return 2;
    }
    struct rlimit files = {(rlim_t)total + 64, (rlim_t)total + 64};
    setrlimit(RLIMIT_NOFILE, &files);

    for (int i = 0; i < total; ++i) {
        clients[i].drip = i >= idle;
        clients[i].source = i % addresses;
        open_client(&clients[i]);
    }
    const double end = now() + seconds;
    char buffer[4096];
    while (now() < end) {
        const double t = now();
        for (int i = 0; i < total; ++i) {
            struct client *c = &clients[i];
            if (c->fd < 0) {
                open_client(c);
            } else if (c->drip && t >= c->next && c->sent < sizeof DRIP_REQUEST - 1) {
                if (send(c->fd, DRIP_REQUEST + c->sent, 1, MSG_NOSIGNAL) == 1)
                    ++c->sent;
                c->next = t + 1.0;
            }
            polls[i].fd = c->fd;
            polls[i].events = POLLIN;
            polls[i].revents = 0;
        }
        if (poll(polls, (nfds_t)total, TICK_MS) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < total; ++i) {
            if (clients[i].fd < 0 || !(polls[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = recv(clients[i].fd, buffer, sizeof buffer, 0);
            if (n > 0 && strncmp(buffer, "HTTP/1.1 ", 9) == 0)
                ++answers;
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
                close(clients[i].fd);
                clients[i].fd = -1;
            }
        }
    }
    int still = 0;
    for (int i = 0; i < total; ++i)
        if (clients[i].fd >= 0) {
            ++still;
            close(clients[i].fd);
        }
    printf("SLOW %ld %ld %d\n", opened, answers, still);
    return 0;
}
