// What tests ask a running server process besides the game: its metrics and health over HTTP (and
// whether promtool accepts them), the metrics port from its start-up line, and a hand dealt at one
// of its desks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Child.h"
#include "NetClient.h"
#include "protocol/Requests.h"

namespace hallserver::testing {

// One HTTP GET on loopback: the status code and the body, or status 0 when nothing answered.
struct HttpReply {
    int status = 0;
    std::string body;
};

inline HttpReply httpGet(unsigned short port, const std::string& path) {
    HttpReply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return reply;
    }
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return reply;
    }
    std::string text;
    char chunk[4096];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 3000) > 0) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (text.rfind("HTTP/1.1 ", 0) != 0)
        return reply;
    reply.status = std::atoi(text.c_str() + 9);
    const auto head = text.find("\r\n\r\n");
    reply.body = head == std::string::npos ? "" : text.substr(head + 4);
    return reply;
}

// A sample's value in the metrics text ("name value" or "name{labels} value"), or -1.
inline double sample(const std::string& metrics, const std::string& name) {
    const auto at = metrics.find("\n" + name + " ");
    return at == std::string::npos ? -1 : std::atof(metrics.c_str() + at + name.size() + 2);
}

// Whether promtool, as an operator would run it on a scrape, accepts the metrics text.
inline bool promtoolAccepts(const std::string& metrics) {
    const std::string file = "/tmp/cardhall-metrics." + std::to_string(getpid());
    std::ofstream(file) << metrics;
    const bool accepted =
        std::system(("promtool check metrics < " + file + " > /dev/null 2>&1").c_str()) == 0;
    std::remove(file.c_str());
    return accepted;
}

// The port of a server's metrics responder, from its start-up line (0 when none).
inline unsigned short metricsPort(Child& server) {
    const std::string line = server.lineWith("metrics and health on");
    const auto colon = line.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
}

// Four players at one desk of the server on `port`, each ready at the seat the server gave it (seats
// fill in the order 0, 2, 1, 3): the hand is dealt.
inline std::vector<std::unique_ptr<NetClient>> seatFour(unsigned short port) {
    std::vector<std::unique_ptr<NetClient>> players;
    std::vector<int> sites;
    for (int i = 0; i < 4; ++i) {
        players.push_back(std::make_unique<NetClient>(port));
        players.back()->send("{\"opt\":\"add\"}");
        const std::string added = players.back()->receiveContaining("\"add\"").value_or("");
        const auto at = added.find("\"site\":\"");
        sites.push_back(at == std::string::npos ? -1 : std::atoi(added.c_str() + at + 8));
    }
    for (std::size_t i = 0; i < players.size(); ++i)
        players[i]->send(makeReadyRequest(1, sites[i]));
    for (auto& player : players)
        player->receiveContaining("\"start\"");
    return players;
}

}  // namespace hallserver::testing
