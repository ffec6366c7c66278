/*
 * Writes log lines to standard error, filtered by a level held in process-wide atomics that any
 * thread may read or change. logEnabled() decides before any formatting is done. logLine() builds
 * the whole line in a fixed buffer, with either a UTC timestamp in milliseconds and the level
 * name, or the syslog priority prefix the journal reads, and sends it in a single write.
 */
#include "core/Log.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace hallserver {

namespace {
// Stored and read with relaxed order; each is an independent value and nothing else is
// synchronised through it.
std::atomic<int> g_level{static_cast<int>(LogLevel::Info)};
std::atomic<bool> g_journal{false};
// Indexed by the level's value, Error through Debug only; Off has no entry, and HALL_LOG never
// passes it to logLine because logEnabled() rejects it.
const char* const kNames[] = {"ERROR", "WARN", "INFO", "DEBUG"};
// The syslog priorities of the levels: err, warning, info, debug.
const char* const kPriorities[] = {"<3>", "<4>", "<6>", "<7>"};
}  // namespace

bool parseLogLevel(const std::string& text, LogLevel& level) {
    static const struct {
        const char* name;
        LogLevel level;
    } kTable[] = {{"error", LogLevel::Error},
                  {"warn", LogLevel::Warn},
                  {"info", LogLevel::Info},
                  {"debug", LogLevel::Debug},
                  {"off", LogLevel::Off}};
    for (const auto& entry : kTable) {
        if (text == entry.name) {
            level = entry.level;
            return true;
        }
    }
    return false;
}

void setLogLevel(LogLevel level) {
    g_level.store(static_cast<int>(level), std::memory_order_relaxed);
}

LogLevel logLevel() {
    return static_cast<LogLevel>(g_level.load(std::memory_order_relaxed));
}

// Example: at Info (2), Warn (1) passes and Debug (3) does not; with Off set, nothing passes.
bool logEnabled(LogLevel level) {
    const int current = g_level.load(std::memory_order_relaxed);
    return level != LogLevel::Off && current != static_cast<int>(LogLevel::Off) &&
           static_cast<int>(level) <= current;
}

bool useJournalFormatIfStderrIsTheJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0, inode = 0;
    struct stat info;
    // JOURNAL_STREAM holds device:inode; only when both numbers parse and match stderr's own fstat
    // is the journal format switched on, and it is switched off in every other case.
    const bool journal = stream && std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 &&
                         fstat(STDERR_FILENO, &info) == 0 &&
                         static_cast<unsigned long long>(info.st_dev) == device &&
                         static_cast<unsigned long long>(info.st_ino) == inode;
    setJournalFormat(journal);
    return journal;
}

void setJournalFormat(bool journal) {
    g_journal.store(journal, std::memory_order_relaxed);
}

void logLine(LogLevel level, const char* format, ...) {
    char line[1024];
    int used;
    if (g_journal.load(std::memory_order_relaxed)) {
        used = snprintf(line, sizeof line, "%s", kPriorities[static_cast<int>(level)]);
    } else {
        timeval tv;
        gettimeofday(&tv, nullptr);
        tm utc;
        gmtime_r(&tv.tv_sec, &utc);
        used = static_cast<int>(strftime(line, sizeof line, "%Y-%m-%dT%H:%M:%S", &utc));
        // The milliseconds truncate the microseconds: 123999 µs prints as .123.
        used += snprintf(line + used, sizeof line - used, ".%03dZ %s ", static_cast<int>(tv.tv_usec / 1000),
                         kNames[static_cast<int>(level)]);
    }
    va_list args;
    va_start(args, format);
    // One byte is held back for the newline. vsnprintf returns the length it would have written,
    // so the clamp below cuts a long line: with 2000 characters of text, used becomes 1022, the
    // newline goes at 1022 and 1023 bytes are written.
    int body = vsnprintf(line + used, sizeof line - used - 1, format, args);
    va_end(args);
    if (body < 0)
        body = 0;
    used += body;
    if (used > static_cast<int>(sizeof line) - 2)
        used = static_cast<int>(sizeof line) - 2;
    line[used++] = '\n';
    // One write per line keeps lines whole when several processes share the terminal.
    ssize_t ignored = write(STDERR_FILENO, line, static_cast<size_t>(used));
    (void)ignored;
}

}  // namespace hallserver
