// cardhall-bot: N headless players in one process, for play, load and soak tests. At the end it
// prints one line of figures on standard output.
#include <algorithm>
#include <cstdio>

#include "core/Log.h"
#include "net/BotSwarm.h"
#include "net/Options.h"
#include "net/Process.h"

using namespace hallserver;

namespace {

double percentileMs(std::vector<Micros>& values, double fraction) {
    if (values.empty())
        return 0;
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
    return values[index] / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    BotOptions options;
    int status = 0;
    // A false return means the program must exit now, for example after help or a bad option, with
    // the status it set.
    if (!botOptionTable(options).parseOrExit(argc, argv, status))
        return status;
    setLogLevel(options.logLevel);
    raiseDescriptorLimit();
    ignoreBrokenPipes();

    // One thread runs every handler below inside io.run(), so the lambdas that capture by
    // reference all run on this thread.
    asio::io_context io(1);
    asio::error_code ec;
    // The address is parsed only to reject a bad one early; the result is discarded, and a bad
    // address exits with 2.
    asio::ip::make_address(options.host, ec);
    if (ec) {
        std::fprintf(stderr, "cardhall-bot: bad host address %s\n", options.host.c_str());
        return 2;
    }
    // ec is still clear from the host check, so an empty --from skips parsing and passes the check
    // below.
    if (!options.from.empty())
        asio::ip::make_address(options.from, ec);
    if (ec) {
        std::fprintf(stderr, "cardhall-bot: bad local address %s\n", options.from.c_str());
        return 2;
    }
    BotSwarm swarm(io, options);
    swarm.start();
    const auto started = std::chrono::steady_clock::now();
    // Both the signal and the end timer call this. Stopping io makes io.run() return, which leads
    // to the report.
    auto finish = [&] {
        swarm.stop();
        io.stop();
    };
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const asio::error_code& waitError, int) {
        if (!waitError)
            finish();
    });
    asio::steady_timer end(io);
    if (options.duration > 0) {
        // The duration is in seconds: 2.5 becomes 2,500,000 µs. With no duration, only a signal
        // ends the run, because the pending signal wait keeps io busy.
        end.expires_after(std::chrono::microseconds(static_cast<Micros>(options.duration * 1e6)));
        end.async_wait([&](const asio::error_code& waitError) {
            if (!waitError)
                finish();
        });
    }
    io.run();
    // Time is counted from just after the swarm started, so the rates below cover the run itself.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    SwarmStats stats = swarm.stats();
    if (!options.latencyFile.empty()) {
        if (FILE* out = std::fopen(options.latencyFile.c_str(), "w")) {
            // "sent latency" per line, both in microseconds (sent counts from the bot's start).
            for (std::size_t i = 0; i < stats.latencies.size(); ++i)
                std::fprintf(out, "%lld %lld\n", static_cast<long long>(stats.sentAt[i]),
                             static_cast<long long>(stats.latencies[i]));
            std::fclose(out);
        } else {
            std::fprintf(stderr, "cardhall-bot: cannot write %s\n", options.latencyFile.c_str());
        }
    }
    std::printf(
        "players=%d connected=%d failed=%d protocol_errors=%llu seconds=%.1f hands=%llu moves=%llu "
        "messages=%llu "
        "requests=%llu "
        "messages_per_s=%.0f requests_per_s=%.0f latency_p50_ms=%.2f latency_p99_ms=%.2f "
        "latency_max_ms=%.2f\n",
        stats.players, stats.connected, stats.failed, static_cast<unsigned long long>(stats.protocolErrors),
        seconds, static_cast<unsigned long long>(stats.hands), static_cast<unsigned long long>(stats.moves),
        static_cast<unsigned long long>(stats.messages), static_cast<unsigned long long>(stats.requests),
        stats.messages / std::max(seconds, 1e-9), stats.requests / std::max(seconds, 1e-9),
        percentileMs(stats.latencies, 0.50), percentileMs(stats.latencies, 0.99),
        percentileMs(stats.latencies, 1.0));
    std::fflush(stdout);
    // Any failed player or protocol error makes the exit status 1, so scripts can detect a bad
    // run.
    return stats.failed > 0 || stats.protocolErrors > 0 ? 1 : 0;
}
