// e2e_silent_server - a server that accepts connections on loopback and never
// answers, the worst a leaderboard server can do to the game.
//
// Usage: e2e_silent_server; prints the port it listens on, then holds every
// connection open until it is killed. Exits 1 when it cannot listen.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main()
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("e2e_silent_server");
        return 1;
    }
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    // Held, never read from nor closed: the client waits for its time-out.
    std::vector<int> held;
    for (;;) {
        int connection = accept(listener, nullptr, nullptr);
        if (connection >= 0) {
            held.push_back(connection);
        }
    }
}
