#include "net/TcpServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "protocol/Frame.h"

namespace hallserver {

namespace {

unsigned long long ull(ConnId id) {
    return static_cast<unsigned long long>(id);
}

// Several queued frames are joined into one write of at most this many bytes.
constexpr std::size_t kJoinedWrite = 64 * 1024;
// A frame body is read in pieces of at most this many bytes.
constexpr std::size_t kReadPiece = 4096;
// How long accepting pauses when a failed accept cannot be resolved at once.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

bool outOfDescriptors(const asio::error_code& ec) {
    return ec == asio::error::no_descriptors || ec == std::errc::too_many_files_open_in_system;
}

int openSpareDescriptor() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// 127.0.0.0/8 and ::1, also as an IPv4 address mapped into IPv6 (a dual-stack listener).
bool isLoopback(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).is_loopback();
    return address.is_loopback();
}

// On a port shared with SO_REUSEPORT, a listener that closes resets the connections queued in it
// unless the kernel moves them to another listener of the port, which net.ipv4.tcp_migrate_req
// turns on (Linux 5.14 and later). Without it a player who connects in the instant a shard drains
// is reset: worth one line at start-up.
void warnIfQueuedConnectionsAreReset() {
    std::FILE* file = std::fopen("/proc/sys/net/ipv4/tcp_migrate_req", "r");
    int migrate = -1;
    if (file) {
        if (std::fscanf(file, "%d", &migrate) != 1)
            migrate = -1;
        std::fclose(file);
    }
    if (migrate == 0)
        LOG_WARN(
            "net.ipv4.tcp_migrate_req is 0: a player connecting in the instant this shard drains is "
            "reset rather than handed to another shard (set it to 1)");
    else if (migrate < 0)
        LOG_WARN(
            "this kernel cannot hand the connections queued in a draining shard to another: a player "
            "connecting in that instant is reset");
}

}  // namespace

TcpServer::TcpServer(asio::io_context& io, const NetConfig& net, const ServerConfig& game)
    : io_(io),
      net_(net),
      game_(game, *this),
      acceptor_(io),
      gameTimer_(io),
      acceptRetry_(io),
      epoch_(std::chrono::steady_clock::now()),
      drainTimer_(io) {
    // Not only seat-fillers think: any server holds a seat whose player dropped during a hand, and a
    // look-ahead decided on the loop would hold up every desk (a few hundred players dropping at once
    // stalled the others' moves for 0.4 s).
    if (game.botLevel == bots::Level::Strong) {
        // Each answer is handed to the game on the loop's thread, in time for the bot's move.
        thinker_ = std::make_unique<BotThinker>(
            [this] { asio::post(io_, [this] { game_.botMovesReady(thinker_->take()); }); });
        game_.setThinker(thinker_.get());
    }
}

TcpServer::~TcpServer() {
    if (spareDescriptor_ >= 0)
        ::close(spareDescriptor_);
}

Micros TcpServer::now() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - epoch_)
        .count();
}

bool TcpServer::start(std::string& error) {
    asio::error_code ec;
    const asio::ip::address address = asio::ip::make_address(net_.bind, ec);
    if (ec) {
        error = "bad bind address " + net_.bind;
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(address, net_.port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec && net_.reusePort) {
        const int on = 1;
        if (::setsockopt(acceptor_.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
            ec = asio::error_code(errno, asio::system_category());
    }
    if (!ec)
        acceptor_.bind(endpoint, ec);
    if (!ec)
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + net_.bind + ":" + std::to_string(net_.port) + ": " + ec.message();
        return false;
    }
    port_ = acceptor_.local_endpoint().port();
    spareDescriptor_ = openSpareDescriptor();
    LOG_INFO("listening on %s:%u%s", net_.bind.c_str(), static_cast<unsigned>(port_),
             net_.reusePort ? " (port shared with other shards)" : "");
    if (net_.reusePort)
        warnIfQueuedConnectionsAreReset();
    accept();
    return true;
}

void TcpServer::stop() {
    if (stopping_)
        return;
    stopping_ = true;
    asio::error_code ec;
    acceptor_.close(ec);
    acceptRetry_.cancel();
    gameTimer_.cancel();
    drainTimer_.cancel();
    for (auto& [id, conn] : conns_) {
        conn->closed = true;
        conn->deadline.cancel();
        conn->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        conn->socket.close(ec);
    }
    LOG_INFO("stopped, %zu connections closed", conns_.size());
    conns_.clear();
    perAddress_.clear();
}

void TcpServer::accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        if (stopping_ || draining_ || ec == asio::error::operation_aborted)
            return;
        if (!ec) {
            admit(std::move(socket));
            accept();
            return;
        }
        if (outOfDescriptors(ec)) {
            // The pending connection would fail again at once, for ever: take it with the spare
            // descriptor and close it, so that it is refused rather than left hanging. Linux fails
            // an accept at the limit even with nothing pending, so once none is left, pause.
            if (shedOneConnection()) {
                accept();
                return;
            }
        } else {
            refuse("accept failed", ec.message());
        }
        acceptLater();
    });
}

void TcpServer::acceptLater() {
    acceptRetry_.expires_after(kAcceptPause);
    acceptRetry_.async_wait([this](const asio::error_code& waitError) {
        if (!waitError && !stopping_ && !draining_)
            accept();
    });
}

bool TcpServer::shedOneConnection() {
    if (spareDescriptor_ < 0)
        spareDescriptor_ = openSpareDescriptor();
    if (spareDescriptor_ < 0) {
        refuse("out of descriptors", "accepting paused");
        return false;
    }
    ::close(spareDescriptor_);
    // The acceptor is non-blocking under asio: with nothing pending this returns at once.
    const int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    const int acceptError = errno;
    if (fd >= 0)
        ::close(fd);
    spareDescriptor_ = openSpareDescriptor();
    if (fd < 0) {
        if (acceptError != EAGAIN && acceptError != EWOULDBLOCK)
            refuse("accept failed", std::strerror(acceptError));
        return false;
    }
    countRefusal(RefusalReason::OutOfDescriptors);
    refuse("out of descriptors", std::to_string(conns_.size()) + " connections open");
    return true;
}

void TcpServer::refuse(const char* why, const std::string& detail) {
    // Refusals come in floods: at most one line a second, with the number left unsaid.
    const Micros at = now();
    if (at - refusalLoggedAt_ < kSecond) {
        ++refusalsUnlogged_;
        return;
    }
    if (refusalsUnlogged_ > 0)
        LOG_WARN("connection refused: %s (%s); %llu more refused in the last %.1f s", why, detail.c_str(),
                 static_cast<unsigned long long>(refusalsUnlogged_), (at - refusalLoggedAt_) / 1e6);
    else
        LOG_WARN("connection refused: %s (%s)", why, detail.c_str());
    refusalLoggedAt_ = at;
    refusalsUnlogged_ = 0;
}

void TcpServer::countRefusal(RefusalReason reason) {
    ++stats_.refused;
    ++stats_.refusals[static_cast<std::size_t>(reason)];
}

void TcpServer::admit(asio::ip::tcp::socket socket) {
    asio::error_code ignored;
    const auto peer = socket.remote_endpoint(ignored);
    if (ignored)
        return;  // gone already
    if (conns_.size() >= net_.maxConnections) {
        countRefusal(RefusalReason::MaxConnections);
        refuse("--max-connections", std::to_string(conns_.size()) + " connections already");
        return;
    }
    std::string address = peer.address().to_string();
    if (!(net_.loopbackUncapped && isLoopback(peer.address()))) {
        std::size_t& fromAddress = perAddress_[address];
        if (net_.maxPerAddress > 0 && fromAddress >= net_.maxPerAddress) {
            countRefusal(RefusalReason::MaxPerAddress);
            refuse("--max-per-address",
                   std::to_string(fromAddress) + " connections from " + address + " already");
            return;
        }
        ++fromAddress;
    }
    auto conn = std::make_shared<Connection>(io_);
    conn->id = nextId_++;
    conn->socket = std::move(socket);
    conn->address = std::move(address);
    conn->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    const Micros at = now();
    conn->requestDue = at + net_.handshakeTimeout;
    conn->idleDue = at + net_.hallIdleTimeout;
    conn->tokens = 2.0 * net_.maxRequestRate;
    conn->refilledAt = at;
    conns_.emplace(conn->id, conn);
    ++stats_.accepted;
    LOG_INFO("conn %llu: connected from %s:%u", ull(conn->id), conn->address.c_str(),
             static_cast<unsigned>(peer.port()));
    game_.connect(conn->id, at);
    armDeadline(conn);
    readHeader(conn);
}

void TcpServer::readHeader(const ConnPtr& conn) {
    // Read as it comes (not all four bytes at once), so that the request's clock starts with its
    // first byte.
    conn->socket.async_read_some(
        asio::buffer(conn->header + conn->headerGot, sizeof conn->header - conn->headerGot),
        [this, conn](const asio::error_code& ec, std::size_t got) {
            if (conn->closed)
                return;
            if (ec) {
                if (ec == asio::error::eof)
                    close(conn, CloseReason::PeerClosed, "closed by peer");
                else
                    close(conn, CloseReason::ReadError, "read failed");
                return;
            }
            if (conn->headerGot == 0)
                requestBegun(conn);
            conn->headerGot += got;
            if (conn->headerGot < sizeof conn->header) {
                readHeader(conn);
                return;
            }
            conn->headerGot = 0;
            const std::uint32_t length = decodeFrameLength(conn->header);
            if (!isFrameLengthAllowed(length, kMaxRequestLength)) {
                LOG_WARN("conn %llu: frame length %u refused", ull(conn->id), length);
                ++stats_.dropped;
                close(conn, CloseReason::BadFrame, "bad frame length");
                return;
            }
            conn->bodyLength = length;
            conn->body.clear();
            readBody(conn);
        });
}

void TcpServer::readBody(const ConnPtr& conn) {
    // The body grows with what has arrived, a piece at a time, so a client that announces a large
    // frame and sends nothing holds no more than one piece.
    const std::size_t got = conn->body.size();
    const std::size_t piece = std::min<std::size_t>(conn->bodyLength - got, kReadPiece);
    conn->body.resize(got + piece);
    asio::async_read(conn->socket, asio::buffer(&conn->body[got], piece),
                     [this, conn](const asio::error_code& ec, std::size_t) {
                         if (conn->closed)
                             return;
                         if (ec) {
                             close(conn, CloseReason::ReadError, "read failed inside a frame");
                             return;
                         }
                         if (conn->body.size() < conn->bodyLength) {
                             readBody(conn);
                             return;
                         }
                         ++stats_.framesIn;
                         if (!requestDone(conn))
                             return;
                         if (!game_.receive(conn->id, conn->body.data(), conn->body.size(), now())) {
                             ++stats_.dropped;
                             close(conn, CloseReason::NotJson, "request is not JSON");
                             return;
                         }
                         if (conn->body.capacity() > kReadPiece)
                             std::string().swap(conn->body);  // give back what a large frame took
                         rearm();
                         if (!conn->closing)
                             readHeader(conn);
                     });
}

void TcpServer::send(ConnId id, const Frame& frame) {
    auto it = conns_.find(id);
    if (it == conns_.end())
        return;
    const ConnPtr& conn = it->second;
    if (conn->closing || conn->closed)
        return;
    if (conn->outBytes + frame->size() > net_.maxOutputBytes) {
        ++stats_.dropped;
        LOG_WARN("conn %llu: output queue full (%zu bytes unsent), dropping it", ull(id), conn->outBytes);
        closeLater(conn, CloseReason::OutputFull, "output queue full");
        return;
    }
    conn->out.push_back(frame);
    conn->outBytes += frame->size();
    ++stats_.framesOut;
    if (!conn->writing)
        write(conn);
}

void TcpServer::write(const ConnPtr& conn) {
    conn->writing = true;
    asio::const_buffer buffer;
    if (conn->out.size() == 1 || conn->out.front()->size() >= kJoinedWrite) {
        conn->inFlight = 1;
        buffer = asio::buffer(*conn->out.front());
    } else {
        conn->scratch.clear();
        std::size_t taken = 0;
        while (taken < conn->out.size() && conn->scratch.size() + conn->out[taken]->size() <= kJoinedWrite)
            conn->scratch += *conn->out[taken++];
        conn->inFlight = taken;
        buffer = asio::buffer(conn->scratch);
    }
    asio::async_write(conn->socket, buffer, [this, conn](const asio::error_code& ec, std::size_t) {
        conn->writing = false;
        if (conn->closed)
            return;
        for (std::size_t i = 0; i < conn->inFlight; ++i) {
            conn->outBytes -= conn->out.front()->size();
            conn->out.pop_front();
        }
        conn->inFlight = 0;
        if (ec) {
            close(conn, CloseReason::WriteError, "write failed");
            return;
        }
        if (!conn->out.empty() && !conn->closing)
            write(conn);
        else
            closeIfDismissedAndSent(conn);
    });
}

void TcpServer::closeLater(const ConnPtr& conn, CloseReason reason, const char* text) {
    if (conn->closing)
        return;
    conn->closing = true;
    // Not now: the game may be in the middle of a broadcast.
    asio::post(io_, [this, conn, reason, text] { close(conn, reason, text); });
}

void TcpServer::dismiss(ConnId id) {
    auto it = conns_.find(id);
    if (it == conns_.end() || it->second->dismissed)
        return;
    ConnPtr conn = it->second;
    conn->dismissed = true;
    // Looked at once the current event is handled, so that what it still sends goes out first.
    asio::post(io_, [this, conn] { closeIfDismissedAndSent(conn); });
}

void TcpServer::closeIfDismissedAndSent(const ConnPtr& conn) {
    if (conn->dismissed && !conn->closing && !conn->writing && conn->out.empty())
        close(conn, CloseReason::Drained, "server draining");
}

void TcpServer::drain(Micros timeout, std::function<void()> done) {
    if (draining_ || stopping_)
        return;
    draining_ = true;
    drained_ = std::move(done);
    // Closed at once rather than after a last round of accepts: as long as it is open, the kernel
    // keeps giving it a share of the newcomers on a shared port, and closing is the only way out of
    // the port's group. What is queued in it at the close is reset, or handed to another shard
    // where the kernel migrates such connections (see warnIfQueuedConnectionsAreReset).
    asio::error_code ignored;
    acceptor_.close(ignored);
    acceptRetry_.cancel();
    drainTimer_.expires_after(std::chrono::microseconds(timeout));
    drainTimer_.async_wait([this](const asio::error_code& ec) {
        if (ec || !drained_)
            return;
        LOG_WARN("drain timeout: %zu hands still in play are lost", game_.desksInPlay());
        auto done = std::move(drained_);
        drained_ = nullptr;
        done();
    });
    game_.drain();
    rearm();
    checkDrained();
}

void TcpServer::checkDrained() {
    if (!draining_ || !drained_ || !conns_.empty())
        return;
    drainTimer_.cancel();
    // Not from inside a handler that may still use this connection.
    asio::post(io_, [this] {
        if (!drained_)
            return;
        auto done = std::move(drained_);
        drained_ = nullptr;
        done();
    });
}

MetricsSnapshot TcpServer::snapshot() const {
    MetricsSnapshot s;
    s.connections = conns_.size();
    s.seatedPlayers = game_.seatedPlayers();
    s.desks = game_.desksOpen();
    s.desksInPlay = game_.desksInPlay();
    s.handsStarted = game_.handsStarted();
    s.handsFinished = game_.handsCompleted();
    s.handsVoided = game_.handsVoided();
    s.moves = game_.moves();
    s.accepted = stats_.accepted;
    s.framesIn = stats_.framesIn;
    s.framesOut = stats_.framesOut;
    s.closes = stats_.closes;
    s.refusals = stats_.refusals;
    s.draining = draining_;
    return s;
}

void TcpServer::close(const ConnPtr& conn, CloseReason reason, const char* text) {
    if (conn->closed)
        return;
    conn->closed = true;
    conn->closing = true;
    asio::error_code ignored;
    conn->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    conn->socket.close(ignored);
    conn->deadline.cancel();
    conns_.erase(conn->id);
    auto from = perAddress_.find(conn->address);
    if (from != perAddress_.end() && --from->second == 0)
        perAddress_.erase(from);
    ++stats_.closes[static_cast<std::size_t>(reason)];
    LOG_INFO("conn %llu: disconnected (%s)", ull(conn->id), text);
    game_.disconnect(conn->id, now());
    rearm();
    checkDrained();
}

void TcpServer::seated(ConnId id, bool isSeated, Micros at) {
    auto it = conns_.find(id);
    if (it == conns_.end())
        return;
    Connection& conn = *it->second;
    conn.seated = isSeated;
    // A seated connection answers to the desk's timers; back in the hall, the idle clock starts anew.
    conn.idleDue = isSeated ? kNoDeadline : at + net_.hallIdleTimeout;
    armDeadline(it->second);
}

void TcpServer::drop(ConnId id) {
    auto it = conns_.find(id);
    if (it != conns_.end())
        closeLater(it->second, CloseReason::SeatResumed, "its seat was taken back by another connection");
}

void TcpServer::requestBegun(const ConnPtr& conn) {
    // The first request's deadline counts from the connection, not from its first byte.
    if (conn->requestDue == kNoDeadline) {
        conn->requestDue = now() + net_.handshakeTimeout;
        armDeadline(conn);
    }
}

bool TcpServer::requestDone(const ConnPtr& conn) {
    const Micros at = now();
    conn->requestDue = kNoDeadline;
    if (!conn->seated)
        conn->idleDue = at + net_.hallIdleTimeout;
    if (!withinRate(*conn, at)) {
        ++stats_.flooding;
        LOG_WARN("conn %llu: more than %u requests a second (--max-request-rate), closing", ull(conn->id),
                 net_.maxRequestRate);
        close(conn, CloseReason::Flooding, "too many requests");
        return false;
    }
    return true;
}

bool TcpServer::withinRate(Connection& conn, Micros at) {
    // A bucket of 2N requests, refilled at N a second.
    if (net_.maxRequestRate == 0)
        return true;
    const double rate = net_.maxRequestRate;
    conn.tokens =
        std::min(2 * rate, conn.tokens + static_cast<double>(at - conn.refilledAt) * rate / kSecond);
    conn.refilledAt = at;
    if (conn.tokens < 1)
        return false;
    conn.tokens -= 1;
    return true;
}

void TcpServer::armDeadline(const ConnPtr& conn) {
    const Micros due = std::min(conn->requestDue, conn->idleDue);
    if (due >= conn->armedAt)
        return;  // the timer fires earlier and looks again then
    conn->armedAt = due;
    conn->deadline.expires_at(epoch_ + std::chrono::microseconds(due));
    conn->deadline.async_wait([this, conn](const asio::error_code& ec) {
        if (ec == asio::error::operation_aborted || conn->closed)
            return;
        conn->armedAt = kNoDeadline;
        deadlineFired(conn);
    });
}

void TcpServer::deadlineFired(const ConnPtr& conn) {
    const Micros at = now();
    if (conn->requestDue <= at) {
        ++stats_.timedOut;
        LOG_WARN("conn %llu: request not complete in %.1f s (--handshake-timeout), closing", ull(conn->id),
                 net_.handshakeTimeout / 1e6);
        close(conn, CloseReason::RequestTimeout, "request too slow");
        return;
    }
    if (conn->idleDue <= at) {
        ++stats_.timedOut;
        LOG_INFO("conn %llu: silent in the hall for %.1f s (--hall-idle-timeout), closing", ull(conn->id),
                 net_.hallIdleTimeout / 1e6);
        close(conn, CloseReason::HallIdle, "idle in the hall");
        return;
    }
    armDeadline(conn);
}

void TcpServer::rearm() {
    if (stopping_)
        return;
    const Micros deadline = game_.nextDeadline();
    if (deadline == armedAt_)
        return;
    armedAt_ = deadline;
    if (deadline == kNoDeadline) {
        gameTimer_.cancel();
        return;
    }
    gameTimer_.expires_at(epoch_ + std::chrono::microseconds(deadline));
    gameTimer_.async_wait([this](const asio::error_code& ec) {
        if (ec == asio::error::operation_aborted || stopping_)
            return;
        armedAt_ = kNoDeadline;
        game_.advance(now());
        rearm();
    });
}

}  // namespace hallserver
