// Command lines of cardhall-server and cardhall-bot, read with the project's option table.
#pragma once

#include <string>
#include <vector>

#include "core/GameServer.h"
#include "core/Log.h"
#include "net/HallCount.h"
#include "net/TcpServer.h"
#include "options/OptionTable.h"

namespace hallserver {

struct ServerOptions {
    ServerOptions() { game.secureDeals = true; }  // unless --seed asks for repeatable deals
    NetConfig net;
    ServerConfig game;
    HallCountConfig hall;
    bool seeded = false;
    LogLevel logLevel = LogLevel::Info;
    std::string metrics;                  // ADDRESS:PORT of the metrics and health responder; empty: off
    Micros drainTimeout = 120 * kSecond;  // how long a stop waits for the hands in play
    bool help = false;
    bool version = false;
};

struct BotOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 9999;
    std::string from;  // the local address to connect from; empty: the system's choice
    int count = 4;
    Micros moveMin = kSecond / 2;
    Micros moveMax = 3 * kSecond / 2;
    double duration = 0;      // seconds; 0 runs until SIGINT or SIGTERM
    double warmup = 0;        // seconds at the start whose move times are not counted
    std::string latencyFile;  // when set, every counted move time (microseconds) is written there
    std::uint64_t seed = 1;
    bots::Level strategy = bots::Level::Simple;  // a load tool: its figures stay comparable
    LogLevel logLevel = LogLevel::Warn;
    bool help = false;
    bool version = false;
};

// The programs' tables, writing into `options`, with --version answering versionLine(program).
cmdline::OptionTable serverOptionTable(ServerOptions& options);
cmdline::OptionTable botOptionTable(BotOptions& options);

// False with a message naming the bad argument. --help and --version set `help` and `version`.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error);
bool parseBotOptions(const std::vector<std::string>& args, BotOptions& options, std::string& error);

// Splits "ADDRESS:PORT" (an IPv6 address in brackets: "[::1]:9100"); false when it is not that.
bool splitAddressPort(const std::string& text, std::string& address, unsigned short& port);

}  // namespace hallserver
