/*
 * Renders a MetricsSnapshot as Prometheus exposition text. A local Writer appends each family's
 * HELP and TYPE lines and then its samples to one string, which renderMetrics returns through
 * take(). Close and refusal counts are written as one sample per reason, labelled from arrays that
 * follow their enums' order. The two Redis gauges appear only when the snapshot says the hall is
 * shared.
 */
#include "core/Metrics.h"

#include <cstdio>

namespace hallserver {

namespace {

// Position i must be the label of CloseReason value i; the static_assert checks the count, not the
// order.
const char* const kCloseLabels[] = {"peer_closed", "read_error",  "write_error",     "bad_frame",
                                    "not_json",    "output_full", "request_timeout", "hall_idle",
                                    "flooding",    "drained",     "seat_resumed"};
static_assert(sizeof kCloseLabels / sizeof *kCloseLabels == static_cast<std::size_t>(CloseReason::Count),
              "a label for every close reason");
// The same rule holds for RefusalReason.
const char* const kRefusalLabels[] = {"max_connections", "max_per_address", "out_of_descriptors"};
static_assert(sizeof kRefusalLabels / sizeof *kRefusalLabels ==
                  static_cast<std::size_t>(RefusalReason::Count),
              "a label for every refusal reason");

class Writer {
public:
    void family(const char* name, const char* type, const char* help) {
        text_ += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
    }
    // %.17g prints enough digits to read the double back exactly; labels are inserted as given,
    // already written as name="value" pairs.
    void sample(const char* name, double value, const std::string& labels = "") {
        char number[64];
        std::snprintf(number, sizeof number, "%.17g", value);
        text_ += name;
        if (!labels.empty())
            text_ += "{" + labels + "}";
        text_ += " ";
        text_ += number;
        text_ += "\n";
    }
    void single(const char* name, const char* type, const char* help, double value) {
        family(name, type, help);
        sample(name, value);
    }
    // A counter family with one sample per reason, labelled reason="...".
    template <std::size_t N>
    void byReason(const char* name, const char* help, const std::array<std::uint64_t, N>& counts,
                  const char* const (&labels)[N]) {
        // N is taken from both the counts and the labels, so arrays of different sizes fail to
        // compile.
        family(name, "counter", help);
        for (std::size_t i = 0; i < N; ++i)
            sample(name, static_cast<double>(counts[i]), std::string("reason=\"") + labels[i] + "\"");
    }
    // Moves the text out instead of copying it, so it is called once, at the end.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

}  // namespace

// The value indexes the array directly, so reason must be below Count.
const char* closeLabel(CloseReason reason) {
    return kCloseLabels[static_cast<std::size_t>(reason)];
}

const char* refusalLabel(RefusalReason reason) {
    return kRefusalLabels[static_cast<std::size_t>(reason)];
}

std::string renderMetrics(const MetricsSnapshot& s) {
    Writer w;
    w.family("cardhall_build_info", "gauge", "The server's version and the protocol version it speaks.");
    // build_info always reads 1; the version and the protocol are carried in its labels.
    w.sample("cardhall_build_info", 1, "version=\"" + s.version + "\",protocol=\"" + s.protocol + "\"");
    w.single("cardhall_connections", "gauge", "Open player connections, seated or not.",
             static_cast<double>(s.connections));
    w.single("cardhall_seated_players", "gauge", "Connections seated at a desk.",
             static_cast<double>(s.seatedPlayers));
    w.single("cardhall_desks", "gauge", "Desks where anyone is seated.", static_cast<double>(s.desks));
    w.single("cardhall_desks_in_play", "gauge", "Desks with a hand in play.",
             static_cast<double>(s.desksInPlay));
    w.single("cardhall_hands_started_total", "counter", "Hands dealt.", static_cast<double>(s.handsStarted));
    w.single("cardhall_hands_finished_total", "counter", "Hands played to their end.",
             static_cast<double>(s.handsFinished));
    w.single("cardhall_hands_voided_total", "counter", "Hands ended by a player leaving.",
             static_cast<double>(s.handsVoided));
    w.single("cardhall_moves_total", "counter", "Play and pass requests of seated players.",
             static_cast<double>(s.moves));
    w.single("cardhall_connections_accepted_total", "counter", "Connections accepted.",
             static_cast<double>(s.accepted));
    w.single("cardhall_frames_received_total", "counter", "Request frames read.",
             static_cast<double>(s.framesIn));
    w.single("cardhall_frames_sent_total", "counter", "Message frames queued for sending.",
             static_cast<double>(s.framesOut));
    w.byReason("cardhall_refusals_total", "Connections closed right after the accept, by reason.", s.refusals,
               kRefusalLabels);
    w.byReason("cardhall_closes_total", "Connections closed, by reason.", s.closes, kCloseLabels);
    w.single("cardhall_event_loop_lag_seconds", "gauge",
             "How late the event loop ran its last periodic check.", s.loopLagSeconds);
    w.single("cardhall_event_loop_lag_max_seconds", "gauge", "The worst event loop lag of the last minute.",
             s.loopLagMaxSeconds);
    w.single("cardhall_draining", "gauge", "1 while the server drains before stopping.", s.draining ? 1 : 0);
    // Only a shared hall gets the Redis gauges, so a server on its own leaves them out instead of
    // reporting 0.
    if (s.hallShared) {
        w.single("cardhall_redis_connected", "gauge",
                 "1 while the link to the Redis of the hall's count is up.", s.redisConnected ? 1 : 0);
        w.single("cardhall_hall_online", "gauge",
                 "The hall's online count, every shard's, as last read from Redis.",
                 static_cast<double>(s.hallOnlineRead));
    }
    return w.take();
}

}  // namespace hallserver
