/*
 * Builds the option tables of the two programs and runs them over the arguments. Each entry either
 * binds a field directly (text, flag) or carries a setter lambda that checks the value and writes
 * it into the options struct captured by reference, so a table must not be used after that struct
 * is gone. The small helpers turn seconds into Micros and read ranges, and parseWith turns a
 * table's outcome into a bool plus the help and version flags.
 */
#include "net/Options.h"

#include <cmath>

#include "options/OptionValues.h"
#include "options/ProgramVersion.h"

namespace hallserver {

namespace {

using cmdline::flag;
using cmdline::readCount;
using cmdline::text;
using cmdline::valued;

// Rounds to the nearest microsecond rather than truncating: 0.0000015 s is 1.5 and becomes 2, and
// 0.5 s becomes 500000.
Micros toMicros(double seconds) {
    return static_cast<Micros>(std::llround(seconds * 1e6));
}

// A non-negative number of seconds, without an upper bound of its own.
bool toDouble(const std::string& text, double& out) {
    return cmdline::readNumber(text, 0, HUGE_VAL, out);
}

// Both outputs are written only after the whole range has been read, so a rejected value leaves
// the previous MIN and MAX in place; "0.5,1.5" gives 500000 and 1500000.
bool toMoveTimes(const std::string& text, Micros& low, Micros& high) {
    double a = 0, b = 0;
    if (!cmdline::readRange(text, 0, HUGE_VAL, a, b))
        return false;
    low = toMicros(a);
    high = toMicros(b);
    return true;
}

// Accepts 0 to 1e6 seconds; with zeroAllowed false, 0 is refused as well, which is how the two
// connection timeouts demand a positive value. "2.5" stores 2500000, and on failure target is left
// as it was.
bool seconds(const std::string& value, Micros& target, bool zeroAllowed) {
    double number = 0;
    if (!cmdline::readNumber(value, 0, 1e6, number) || (!zeroAllowed && number <= 0))
        return false;
    target = toMicros(number);
    return true;
}

// Runs a table over the arguments; --help and --version are reported through the two flags.
bool parseWith(const cmdline::OptionTable& table, const std::vector<std::string>& args, bool& help,
               bool& version, std::string& error) {
    // Help and Version also return true, so a caller must look at the two flags before running;
    // only Error gives false, with error as table.parse left it.
    switch (table.parse(args, error)) {
        case cmdline::Outcome::Run:
            return true;
        case cmdline::Outcome::Help:
            help = true;
            return true;
        case cmdline::Outcome::Version:
            version = true;
            return true;
        case cmdline::Outcome::Error:
            break;
    }
    return false;
}

}  // namespace

bool splitAddressPort(const std::string& text, std::string& address, unsigned short& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    address = text.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    else if (address.find(':') != std::string::npos)
        return false;  // an IPv6 address without brackets: where its port starts is not clear
    return !address.empty() && readCount(text.substr(colon + 1), 0, 65535, port);
}

// Each setter writes into o through the reference captured here; the defaults shown in parentheses
// are only help text and are not read from the structs.
cmdline::OptionTable serverOptionTable(ServerOptions& o) {
    cmdline::OptionTable table(cmdline::versionLine("cardhall-server"));
    const cmdline::Option options[] = {
        text("--bind", "ADDRESS", "address to listen on (127.0.0.1)", o.net.bind),  // checked when listening
        valued("--port", "N", "TCP port, 0 for any free one (9999)",
               [&o](const std::string& v) { return readCount(v, 0, 65535, o.net.port); }),
        flag("--bots", "fill empty seats next to a human with bots", o.game.bots),
        valued("--bot-delay", "SECONDS", "the bots sit down this long after everyone at a desk is ready (3)",
               [&o](const std::string& v) { return seconds(v, o.game.botDelay, true); }),
        valued("--bot-move-time", "MIN,MAX", "seconds a bot takes per move (0.5,1.5)",
               [&o](const std::string& v) { return toMoveTimes(v, o.game.botMoveMin, o.game.botMoveMax); }),
        valued("--bot-strategy", "LEVEL", "how the bots play: simple, planner or strong (strong)",
               [&o](const std::string& v) { return bots::parseLevel(v, o.game.botLevel); }),
        valued("--seed", "N", "make the deals repeatable (for tests; the log warns)",
               [&o](const std::string& v) {
                   // Both flags change before the number is read; if the number is rejected, the
                   // parse still ends in an error.
                   o.seeded = true;
                   o.game.secureDeals = false;
                   return readCount(v, 0, UINT64_MAX, o.game.seed);
               }),
        valued("--turn-timeout", "SECONDS", "act for a seat that has not moved in time (35)",
               [&o](const std::string& v) { return seconds(v, o.game.turnTimeout, true); }),
        valued("--idle-timeout", "SECONDS", "close a desk where no hand starts in time (300)",
               [&o](const std::string& v) { return seconds(v, o.game.idleTimeout, true); }),
        valued("--handshake-timeout", "SECONDS",
               "close a connection whose first request is not complete this long\n"
               "after connecting, or any request this long after its first byte (10)",
               [&o](const std::string& v) { return seconds(v, o.net.handshakeTimeout, false); }),
        valued("--hall-idle-timeout", "SECONDS",
               "close a connection not seated at a desk that sends nothing (60)",
               [&o](const std::string& v) { return seconds(v, o.net.hallIdleTimeout, false); }),
        valued("--max-connections", "N", "refuse connections beyond N (20000)",
               [&o](const std::string& v) { return readCount(v, 1, 1000000, o.net.maxConnections); }),
        valued("--max-per-address", "N",
               "refuse connections beyond N from one address, 0 for no limit; loopback\n"
               "addresses are not counted (32)",
               [&o](const std::string& v) { return readCount(v, 0, 1000000, o.net.maxPerAddress); }),
        valued("--max-request-rate", "N",
               "close a connection sending more than N requests a second, bursts of\n"
               "up to 2N allowed, 0 for no limit (20)",
               [&o](const std::string& v) { return readCount(v, 0, 1000000, o.net.maxRequestRate); }),
        valued("--max-output-queue", "N", "drop a client with more than N bytes unsent (262144)",
               [&o](const std::string& v) { return readCount(v, 1024, 1ull << 30, o.net.maxOutputBytes); }),
        flag("--reuse-port", "share the port with other server processes (shards) of one hall",
             o.net.reusePort),
        valued("--redis", "HOST:PORT", "share the hall's online count with the other shards through Redis",
               [&o](const std::string& v) {
                   // Port 0 stands for "any free one" only where the server listens.
                   return splitAddressPort(v, o.hall.host, o.hall.port) && o.hall.port != 0;
               }),
        valued("--shard-name", "NAME", "this shard's name in Redis (host name and process id)",
               [&o](const std::string& v) {
                   // Stored before the check, as with --seed; isShardName alone decides whether
                   // the value is accepted.
                   o.hall.shardName = v;
                   return isShardName(v);
               }),
        valued("--metrics", "ADDRESS:PORT",
               "answer GET /metrics and GET /health over HTTP there (off);\n"
               "an IPv6 address in brackets: [::1]:9100",
               [&o](const std::string& v) {
                   // The split here only checks the form: its address and port are thrown away,
                   // the whole text is kept, and port 0 passes, unlike with --redis.
                   std::string address;
                   unsigned short port = 0;
                   o.metrics = v;
                   return splitAddressPort(v, address, port);
               }),
        valued("--drain-timeout", "SECONDS", "on SIGTERM, let the hands in play run this long at most (120)",
               [&o](const std::string& v) { return seconds(v, o.drainTimeout, true); }),
        valued("--log-level", "LEVEL", "error, warn, info, debug or off (info)",
               [&o](const std::string& v) { return parseLogLevel(v, o.logLevel); }),
    };
    for (const cmdline::Option& option : options)
        table.add(option);
    return table;
}

// Same scheme as the server's table. Here --port starts at 1, since the bots connect to that port,
// and --duration and --warmup have no upper bound.
cmdline::OptionTable botOptionTable(BotOptions& o) {
    cmdline::OptionTable table(cmdline::versionLine("cardhall-bot"));
    const cmdline::Option options[] = {
        valued("--count", "N", "number of players to run (4)",
               [&o](const std::string& v) { return readCount(v, 1, 100000, o.count); }),
        text("--host", "ADDRESS", "server address (127.0.0.1)", o.host),
        valued("--port", "N", "server port (9999)",
               [&o](const std::string& v) { return readCount(v, 1, 65535, o.port); }),
        text("--from", "ADDRESS", "local address to connect from (the system's choice)", o.from),
        valued("--bot-move-time", "MIN,MAX", "seconds per move (0.5,1.5)",
               [&o](const std::string& v) { return toMoveTimes(v, o.moveMin, o.moveMax); }),
        valued("--strategy", "LEVEL", "how the players play: simple, planner or strong (simple)",
               [&o](const std::string& v) { return bots::parseLevel(v, o.strategy); }),
        valued("--duration", "SECONDS", "stop after this long and print the figures (0: until a signal)",
               [&o](const std::string& v) { return toDouble(v, o.duration); }),
        valued("--warmup", "SECONDS", "leave the first seconds out of the move times (0)",
               [&o](const std::string& v) { return toDouble(v, o.warmup); }),
        text("--latency-file", "PATH",
             "write each counted move as its send time and its time to the report (us)", o.latencyFile),
        valued("--seed", "N", "seed of the players' timing (1)",
               [&o](const std::string& v) { return readCount(v, 0, UINT64_MAX, o.seed); }),
        valued("--log-level", "LEVEL", "error, warn, info, debug or off (warn)",
               [&o](const std::string& v) { return parseLogLevel(v, o.logLevel); }),
    };
    for (const cmdline::Option& option : options)
        table.add(option);
    return table;
}

// A fresh table is built on each call and bound to options, so the parsed values, help and version
// all land in that one struct.
bool parseServerOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
    return parseWith(serverOptionTable(options), args, options.help, options.version, error);
}

bool parseBotOptions(const std::vector<std::string>& args, BotOptions& options, std::string& error) {
    return parseWith(botOptionTable(options), args, options.help, options.version, error);
}

}  // namespace hallserver
