// cardhall-server: the reference game server.
#include <cstdio>
#include <memory>

#include "core/Log.h"
#include "net/HallCount.h"
#include "net/HttpResponder.h"
#include "net/LoopLag.h"
#include "net/Notify.h"
#include "net/Options.h"
#include "net/Process.h"
#include "net/TcpServer.h"
#include "options/ProgramVersion.h"

using namespace hallserver;

namespace {

// What the service manager is told every few seconds.
std::string statusLine(const TcpServer& server) {
    // The game counts come from the same GameServer the TcpServer owns, read at the moment of each
    // report.
    const GameServer& game = server.game();
    return "STATUS=" + std::to_string(server.connections()) + " players, " +
           std::to_string(game.desksOpen()) + " desks, " + std::to_string(game.desksInPlay()) + " in play" +
           (server.draining() ? ", draining" : "");
}

HttpAnswer health(const TcpServer& server) {
    HttpAnswer answer;
    // While draining, the endpoint answers 503 so a health check sees the shard leaving before it
    // stops.
    if (server.draining()) {
        answer.status = 503;
        answer.body = "draining\n";
    } else {
        answer.body = "serving\n";
    }
    return answer;
}

}  // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    int status = 0;
    if (!serverOptionTable(options).parseOrExit(argc, argv, status))
        return status;
    setLogLevel(options.logLevel);
    useJournalFormatIfStderrIsTheJournal();
    raiseDescriptorLimit();
    ignoreBrokenPipes();
    LOG_INFO("%s", cmdline::versionLine("cardhall-server").c_str());

    // One thread runs every handler, so the callbacks below that capture by reference run one at a
    // time.
    asio::io_context io(1);
    // Taken before anything can tell the service manager we are ready, so that a stop is never missed.
    asio::signal_set signals(io, SIGINT, SIGTERM);
    TcpServer server(io, options.net, options.game);
    std::string error;
    // A server that cannot start, for example because it cannot listen, logs why and exits with 1
    // before anything is reported as ready.
    if (!server.start(error)) {
        LOG_ERROR("%s", error.c_str());
        return 1;
    }
    LoopLag lag(io);
    // Shards of one hall: the online count is the sum of every shard's, kept in Redis.
    std::unique_ptr<HallCount> hall;
    HttpResponder metrics(io, [&](const std::string& path) {
        HttpAnswer answer;
        if (path == "/metrics") {
            MetricsSnapshot snapshot = server.snapshot();
            snapshot.loopLagSeconds = lag.lastSeconds();
            snapshot.loopLagMaxSeconds = lag.maxSeconds();
            if (hall) {
                snapshot.hallShared = true;
                snapshot.redisConnected = hall->connected();
                snapshot.hallOnlineRead = hall->lastReadTotal();
            }
            answer.contentType = "text/plain; version=0.0.4; charset=utf-8";
            answer.body = renderMetrics(snapshot);
        } else if (path == "/health") {
            answer = health(server);
        } else {
            answer.status = 404;
            answer.body = "not found\n";
        }
        return answer;
    });
    // The lag probe is started only here, so without a metrics address its figures are never
    // sampled.
    if (!options.metrics.empty()) {
        std::string address;
        unsigned short port = 0;
        splitAddressPort(options.metrics, address, port);
        if (!metrics.start(address, port, error)) {
            LOG_ERROR("%s", error.c_str());
            return 1;
        }
        lag.start();
    }
    LOG_INFO("bots %s, turn timeout %.3f s, idle timeout %.3f s, drain timeout %.0f s",
             options.game.bots ? "on" : "off", options.game.turnTimeout / 1e6, options.game.idleTimeout / 1e6,
             options.drainTimeout / 1e6);
    if (options.seeded)
        LOG_WARN("deals are repeatable (--seed %llu): anyone who knows the seed knows every hand",
                 static_cast<unsigned long long>(options.game.seed));
    LOG_INFO(
        "limits: %zu connections, %zu per address, %u requests a second, handshake timeout %.3f s, "
        "hall idle timeout %.3f s",
        options.net.maxConnections, options.net.maxPerAddress, options.net.maxRequestRate,
        options.net.handshakeTimeout / 1e6, options.net.hallIdleTimeout / 1e6);
    if (options.hall.enabled()) {
        // HallCount reads this shard's own online count through the first callback. The game then
        // asks it for the hall total, given its own count, through the raw pointer, which stays
        // valid while hall lives, up to the end of main.
        hall = std::make_unique<HallCount>(io, options.hall, [&server] { return server.game().online(); });
        server.game().setOnlineCount([counter = hall.get()](std::size_t own) { return counter->total(own); });
        hall->start();
    }

    Notifier notifier;
    // READY is sent only after the listener has started, together with the first status line.
    notifier.send("READY=1\n" + statusLine(server));
    asio::steady_timer statusTimer(io);
    // A std::function lets the timer handler call it again, giving a status line every 5 seconds.
    // stopAll cancels the timer, and the error code then ends the chain.
    std::function<void()> reportStatus = [&] {
        statusTimer.expires_after(std::chrono::seconds(5));
        statusTimer.async_wait([&](const asio::error_code& ec) {
            if (ec)
                return;
            notifier.send(statusLine(server));
            reportStatus();
        });
    };
    if (notifier.enabled())
        reportStatus();

    // Every component is stopped before io.stop(), so io.run() returns to the exit report below.
    auto stopAll = [&] {
        server.stop();
        if (hall)
            hall->stop();
        metrics.stop();
        lag.stop();
        statusTimer.cancel();
        io.stop();
    };
    // SIGTERM drains: the hands in play run to their end (up to --drain-timeout), then the server
    // stops. SIGINT, or a second SIGTERM, stops at once.
    std::function<void()> waitForSignal = [&] {
        signals.async_wait([&](const asio::error_code& ec, int signal) {
            if (ec)
                return;
            // A second SIGTERM finds the server already draining and falls through to the
            // immediate stop below.
            if (signal == SIGTERM && !server.draining()) {
                notifier.send("STOPPING=1\n" + statusLine(server));
                server.drain(options.drainTimeout, [&] {
                    LOG_INFO("drained: stopping");
                    stopAll();
                });
                // Written once the listener is closed: from this line on, newcomers are refused or,
                // on a shared port, go to the other shards.
                LOG_INFO("signal %d: draining, %zu hands in play, at most %.0f s; no longer accepting",
                         signal, server.game().desksInPlay(), options.drainTimeout / 1e6);
                // The wait is armed again, because a signal_set delivers a signal only to a wait
                // that is pending.
                waitForSignal();
                return;
            }
            LOG_INFO("signal %d: stopping", signal);
            notifier.send("STOPPING=1");
            stopAll();
        });
    };
    waitForSignal();
    io.run();

    // The figures are read after io.run() has returned, so no handler is still changing them.
    const NetStats& stats = server.stats();
    const GameServer& game = server.game();
    LOG_INFO(
        "exit: %llu connections accepted, %llu refused, %llu frames in, %llu frames out, %llu hands played",
        static_cast<unsigned long long>(stats.accepted), static_cast<unsigned long long>(stats.refused),
        static_cast<unsigned long long>(stats.framesIn), static_cast<unsigned long long>(stats.framesOut),
        static_cast<unsigned long long>(game.handsCompleted()));
    // The same, as one line of figures for scripts and benchmarks, whatever the log level.
    std::printf(
        "accepted=%llu refused=%llu timed_out=%llu flooding=%llu dropped=%llu frames_in=%llu frames_out=%llu "
        "hands_started=%llu hands_finished=%llu hands_voided=%llu\n",
        static_cast<unsigned long long>(stats.accepted), static_cast<unsigned long long>(stats.refused),
        static_cast<unsigned long long>(stats.timedOut), static_cast<unsigned long long>(stats.flooding),
        static_cast<unsigned long long>(stats.dropped), static_cast<unsigned long long>(stats.framesIn),
        static_cast<unsigned long long>(stats.framesOut),
        static_cast<unsigned long long>(game.handsStarted()),
        static_cast<unsigned long long>(game.handsCompleted()),
        static_cast<unsigned long long>(game.handsVoided()));
    std::fflush(stdout);
    return 0;
}
