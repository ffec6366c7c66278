#include "net/MessageQueue.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX  // MinGW's C++ headers may have defined it already
#define NOMINMAX
#endif
#define _WINSOCK_DEPRECATED_NO_WARNINGS  // inet_addr: dotted-decimal IPv4 is all the host may be
#include <winsock2.h>
#include <ws2tcpip.h>
// The system headers name their own box function MessageBox; ours is cocos2d::MessageBox.
#undef MessageBox
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "cocos2d.h"
#include "protocol/Protocol.h"

namespace {

const char kSendFailedText[] = "断开连接，请重新登录!";
const char kLengthFailedText[] = "从服务器接收数据错误.";
const char kDisconnectedText[] = "与服务器断开连接!";
const char kLinkTitle[] = "error";
const char kVersionTitle[] = "错误";

#ifdef _WIN32
const CMessageQueue::SocketHandle kNoSocket = static_cast<CMessageQueue::SocketHandle>(INVALID_SOCKET);
bool interrupted() {
    return WSAGetLastError() == WSAEINTR;
}
void closeSocket(CMessageQueue::SocketHandle s) {
    ::closesocket(s);
}
void shutdownSocket(CMessageQueue::SocketHandle s) {
    ::shutdown(s, SD_BOTH);
}
int sendSome(CMessageQueue::SocketHandle s, const char* data, std::size_t size) {
    return ::send(s, data, static_cast<int>(size), 0);
}
// A recv blocked in one thread is not reliably woken by shutdown() from another on Windows (nor
// under Wine), so the receive thread waits in short polls and sees the stop itself: then it reads
// as the end of the stream.
int recvSome(CMessageQueue::SocketHandle s, char* data, std::size_t size, const std::atomic<bool>& stopping) {
    for (;;) {
        WSAPOLLFD p{s, POLLRDNORM, 0};
        const int ready = ::WSAPoll(&p, 1, 100);
        if (ready > 0) {
            return ::recv(s, data, static_cast<int>(size), 0);
        }
        if (ready < 0 || stopping) {
            return ready < 0 ? -1 : 0;
        }
    }
}
#else
const CMessageQueue::SocketHandle kNoSocket = -1;
bool interrupted() {
    return errno == EINTR;
}
void closeSocket(CMessageQueue::SocketHandle s) {
    ::close(s);
}
void shutdownSocket(CMessageQueue::SocketHandle s) {
    ::shutdown(s, SHUT_RDWR);
}
// MSG_NOSIGNAL: writing to a connection the server has closed is a failed send, not SIGPIPE.
ssize_t sendSome(CMessageQueue::SocketHandle s, const char* data, std::size_t size) {
    return ::send(s, data, size, MSG_NOSIGNAL);
}
// shutdown() from another thread wakes a blocked recv here.
ssize_t recvSome(CMessageQueue::SocketHandle s, char* data, std::size_t size, const std::atomic<bool>&) {
    return ::recv(s, data, size, 0);
}
#endif

// How long a connection attempt may take: a server that never answers (its accept queue full, its
// packets dropped) must not hold the start for the system's own time-out of minutes.
constexpr int kConnectTimeoutMs = 10000;

#ifdef _WIN32
std::string socketErrorText(int error) {
    return "Winsock error " + std::to_string(error);
}

// Connects within kConnectTimeoutMs: a non-blocking connect, then a wait for the socket to become
// writable (connected) or to report an error. False with the reason when it fails or times out.
bool connectSocket(CMessageQueue::SocketHandle s, const sockaddr_in& addr, std::string& reason,
                   int timeoutMs = kConnectTimeoutMs) {
    u_long nonBlocking = 1;
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        reason = socketErrorText(WSAGetLastError());
        return false;
    }
    bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!connected) {
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            reason = socketErrorText(error);
            return false;
        }
        // select rather than WSAPoll, which misses a refused connection on older Windows.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        const int ready = ::select(0, nullptr, &writable, &failed, &wait);
        if (ready == 0) {
            reason = "no answer within " + std::to_string(timeoutMs / 1000) + " s";
            return false;
        }
        int soError = 0;
        int len = sizeof soError;
        if (ready < 0) {
            soError = WSAGetLastError();
        } else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len) != 0) {
            soError = WSAGetLastError();
        }
        if (soError != 0) {
            reason = socketErrorText(soError);
            return false;
        }
        connected = true;
    }
    u_long blocking = 0;
    ::ioctlsocket(s, FIONBIO, &blocking);
    return connected;
}
#else
// Connects within kConnectTimeoutMs: a non-blocking connect, then a wait for the socket to become
// writable, which it does when the connection is made or has failed. A signal does not cut the wait
// short. False with the reason when it fails or times out; the socket is blocking again after.
bool connectSocket(CMessageQueue::SocketHandle s, const sockaddr_in& addr, std::string& reason,
                   int timeoutMs = kConnectTimeoutMs) {
    const int flags = ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), static_cast<socklen_t>(sizeof addr)) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            reason = std::strerror(errno);
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{s, POLLOUT, 0};
            const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                reason = std::strerror(errno);
                return false;
            }
            if (ready == 0) {
                reason = "no answer within " + std::to_string(timeoutMs / 1000) + " s";
                return false;
            }
            break;
        }
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) != 0) {
            error = errno;
        }
        if (error != 0) {
            reason = std::strerror(error);
            return false;
        }
    }
    return ::fcntl(s, F_SETFL, flags) == 0;
}
#endif

std::mutex& traceOutputMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

CMessageQueue* CMessageQueue::getInstance() {
    static CMessageQueue instance;
    return &instance;
}

CMessageQueue::CMessageQueue() : m_socket(kNoSocket), m_recvBuffer(64 * 1024) {
#ifdef _WIN32
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
#endif
}

CMessageQueue::~CMessageQueue() {
    disconnect();
#ifdef _WIN32
    ::WSACleanup();
#endif
}

void CMessageQueue::setServerPort(unsigned short port) {
    m_port = port;
}

void CMessageQueue::setServerHost(const std::string& host) {
    m_host = host;
}

void CMessageQueue::setTraceSink(TraceSink sink) {
    std::lock_guard<std::mutex> lock(m_traceMutex);
    m_trace = std::move(sink);
}

void CMessageQueue::trace(const char* direction, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_traceMutex);
    if (m_trace) {
        m_trace(std::string("{\"") + direction + "\":" + jsonQuote(text) + "}");
    }
}

bool CMessageQueue::connectServer() {
    if (m_socket != kNoSocket) {
        return false;
    }
    const std::string host =
        m_host.empty() ? cocos2d::Configuration::getInstance()->getValue("host").asString() : m_host;
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_port);
    addr.sin_addr.s_addr = ::inet_addr(host.c_str());
    // inet_addr's error value is also the broadcast address, which a client never connects to.
    if (addr.sin_addr.s_addr == INADDR_NONE) {
        std::fprintf(stderr, "cardhall: cannot connect to \"%s\" port %u: not an IPv4 address\n",
                     host.c_str(), unsigned(m_port));
        return false;
    }
    SocketHandle s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket) {
        std::fprintf(stderr, "cardhall: cannot make a socket: %s\n", std::strerror(errno));
        return false;
    }
    std::string reason;
    if (!connectSocket(s, addr, reason)) {
        std::fprintf(stderr, "cardhall: cannot connect to %s port %u: %s\n", host.c_str(), unsigned(m_port),
                     reason.c_str());
        closeSocket(s);
        return false;
    }
    m_socket = s;
    m_address = static_cast<std::uint32_t>(addr.sin_addr.s_addr);
    m_reader.clear();
    m_stopping = false;
    m_receiving = true;
    m_thread = std::thread(&CMessageQueue::receiveLoop, this);
    return true;
}

bool CMessageQueue::sendMessage(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    const std::string frame = encodeFrame(text);
    std::size_t sent = 0;
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        if (m_reconnecting) {
            // The seat is being taken back on a new connection; the desk says so. What the player
            // does meanwhile is dropped, and the restored desk asks again.
            return false;
        }
        trace("send", text);
        while (m_socket != kNoSocket && sent < frame.size()) {
            auto n = sendSome(m_socket, frame.data() + sent, frame.size() - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && interrupted()) {
                continue;
            } else {
                break;
            }
        }
    }
    if (sent < frame.size()) {
        if (reconnectMayFollow()) {
            return false;  // the receive thread is about to find the loss and take the seat back
        }
        cocos2d::MessageBox(kSendFailedText, kLinkTitle);
        return false;
    }
    return true;
}

bool CMessageQueue::reconnectMayFollow() {
    std::lock_guard<std::mutex> lock(m_seatMutex);
    return m_reconnect && m_inHand && !m_token.empty();
}

void CMessageQueue::receiveBox(const char* text, const char* title) {
    // Reception is over. The game goes on under the box, so the connection is shut down first:
    // a request sent meanwhile fails at once with its own box instead of seeming to succeed.
    shutdownSocket(m_socket);
    if (!m_stopping) {
        cocos2d::MessageBox(text, title);
    }
}

bool CMessageQueue::receiveMessage(std::string& out) {
    // Whatever the socket has is read at once and cut into frames, so a burst of small messages
    // costs one system call per buffer, not two per message.
    for (;;) {
        switch (m_reader.next(out)) {
            case FrameReader::Status::Frame:
                return true;
            case FrameReader::Status::BadLength:
                receiveBox(kLengthFailedText, kLinkTitle);
                return false;
            case FrameReader::Status::NeedMore:
                break;
        }
        auto n = recvSome(m_socket, m_recvBuffer.data(), m_recvBuffer.size(), m_stopping);
        if (n > 0) {
            m_reader.append(m_recvBuffer.data(), static_cast<std::size_t>(n));
        } else if (n < 0 && interrupted()) {
            continue;
        } else {
            // Closed or failed: inside a body, or inside (or before) a length.
            const char* text = m_reader.inBody() ? kDisconnectedText : kLengthFailedText;
            if (reconnectAfterLoss()) {
                continue;  // the seat is back on a new connection: read on from there
            }
            receiveBox(text, kLinkTitle);
            return false;
        }
    }
}

void CMessageQueue::receiveLoop() {
    std::string buffer;
    for (;;) {
        buffer.clear();
        if (!receiveMessage(buffer)) {
            break;
        }
        trace("recv", buffer);
        auto msg = std::make_shared<stMsg>();
        const ReadResult result = readServerMessage(buffer, *msg);
        if (result == ReadResult::ParseError) {
            receiveBox(kDisconnectedText, kLinkTitle);
            endReception();
            return;
        }
        if (result == ReadResult::SchemaError) {
            continue;  // not a message we can act on: dropped, reception goes on
        }
        if (isVersionRejected(*msg)) {
            // The box waits for the user; then the main loop is asked to end, and the program
            // leaves from the main thread with status 0.
            receiveBox(versionRejectedText().c_str(), kVersionTitle);
            endReception();
            cocos2d::Director::getInstance()->end();
            return;
        }
        noteSeat(*msg);
        if (!pushMessage(std::move(msg), buffer.size())) {
            // The server sends far faster than the scenes take: refused like an oversized frame.
            receiveBox(kLengthFailedText, kLinkTitle);
            break;
        }
    }
    receiveBox(kDisconnectedText, kLinkTitle);
    endReception();
}

void CMessageQueue::noteSeat(const stMsg& msg) {
    if (msg.opt == "add") {
        std::lock_guard<std::mutex> lock(m_seatMutex);
        m_token = msg.token;
        m_inHand = false;
    } else if (msg.opt == "start") {
        m_inHand = true;
    } else if (msg.opt == "over" || msg.opt == "run" || msg.opt == "timeout") {
        m_inHand = false;
    }
}

void CMessageQueue::forgetSeat() {
    std::lock_guard<std::mutex> lock(m_seatMutex);
    m_token.clear();
    m_inHand = false;
}

bool CMessageQueue::pauseUnlessStopping(int ms) {
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    return !m_pauseWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
}

bool CMessageQueue::reconnectAfterLoss() {
    std::string token;
    {
        std::lock_guard<std::mutex> lock(m_seatMutex);
        token = m_token;
    }
    if (!m_reconnect || token.empty() || !m_inHand || m_stopping) {
        return false;
    }
    {
        // The old connection is of no more use; from here on sends are dropped.
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_reconnecting = true;
        closeSocket(m_socket);
        m_socket = kNoSocket;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(kReconnectTimeMs);
    bool back = false;
    for (std::size_t attempt = 0; !back && !m_stopping; ++attempt) {
        const std::size_t last = sizeof kReconnectWaitsMs / sizeof kReconnectWaitsMs[0] - 1;
        const int wait = kReconnectWaitsMs[attempt < last ? attempt : last];
        if (Clock::now() + std::chrono::milliseconds(wait) >= end || !pauseUnlessStopping(wait)) {
            break;
        }
        back = resumeOnce(token, end);
    }
    m_reconnecting = false;
    return back;
}

bool CMessageQueue::resumeOnce(const std::string& token, std::chrono::steady_clock::time_point end) {
    using Clock = std::chrono::steady_clock;
    const auto left = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    };
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(m_port);
    addr.sin_addr.s_addr = m_address;
    SocketHandle s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket) {
        return false;
    }
    std::string reason;
    // An attempt is short: the next one follows, and the link may be taken down meanwhile.
    const int connectMs = std::min(left(), 5000);
    const std::string request = makeResumeRequest(token);
    const std::string frame = encodeFrame(request);
    bool sent = connectMs > 0 && connectSocket(s, addr, reason, connectMs);
    for (std::size_t done = 0; sent && done < frame.size();) {
        auto n = sendSome(s, frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (!(n < 0 && interrupted())) {
            sent = false;
        }
    }
    if (!sent) {
        closeSocket(s);
        return false;
    }
    trace("send", request);
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        m_socket = s;
    }
    // The reply to resume is "add"; until it comes the seat is not back. Nothing else is expected
    // on a fresh connection, and anything else is dropped.
    m_reader.clear();
    std::string body;
    while (left() > 0 && !m_stopping) {
        const FrameReader::Status status = m_reader.next(body);
        if (status == FrameReader::Status::BadLength) {
            break;
        }
        if (status == FrameReader::Status::Frame) {
            trace("recv", body);
            auto msg = std::make_shared<stMsg>();
            if (readServerMessage(body, *msg) == ReadResult::Ok && msg->opt == "add") {
                noteSeat(*msg);
                pushMessage(std::move(msg), body.size());
                return true;
            }
            continue;
        }
#ifdef _WIN32
        WSAPOLLFD p{s, POLLRDNORM, 0};
        const int ready = ::WSAPoll(&p, 1, std::min(left(), 100));
#else
        pollfd p{s, POLLIN, 0};
        const int ready = ::poll(&p, 1, std::min(left(), 100));
#endif
        if (ready < 0 && !interrupted()) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        auto n = ::recv(s, m_recvBuffer.data(), static_cast<int>(m_recvBuffer.size()), 0);
        if (n > 0) {
            m_reader.append(m_recvBuffer.data(), static_cast<std::size_t>(n));
        } else if (!(n < 0 && interrupted())) {
            break;  // closed, or the frame was bad: this attempt is over
        }
    }
    std::lock_guard<std::mutex> lock(m_sendMutex);
    closeSocket(m_socket);
    m_socket = kNoSocket;
    m_reader.clear();
    return false;
}

void CMessageQueue::endReception() {
    shutdownSocket(m_socket);
    m_receiving = false;
}

std::shared_ptr<stMsg> CMessageQueue::popMessage() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_msgList.empty()) {
        return nullptr;
    }
    std::shared_ptr<stMsg> front = std::move(m_msgList.front().msg);
    m_queuedBytes -= m_msgList.front().bodyBytes;
    m_msgList.pop_front();
    return front;
}

bool CMessageQueue::pushMessage(std::shared_ptr<stMsg> msg, std::size_t bodyBytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_msgList.size() >= kMaxQueuedMessages || bodyBytes > kMaxQueuedBytes - m_queuedBytes) {
        return false;
    }
    m_msgList.push_back({std::move(msg), bodyBytes});
    m_queuedBytes += bodyBytes;
    return true;
}

std::size_t CMessageQueue::queuedCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_msgList.size();
}

void CMessageQueue::disconnect() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> pause(m_pauseMutex);
            m_stopping = true;
        }
        m_pauseWake.notify_all();
        {
            std::lock_guard<std::mutex> lock(m_sendMutex);
            shutdownSocket(m_socket);
        }
        m_thread.join();
    }
    if (m_socket != kNoSocket) {
        closeSocket(m_socket);
        m_socket = kNoSocket;
    }
    m_receiving = false;
    m_stopping = false;
    m_reconnecting = false;
    m_reader.clear();
    forgetSeat();
    std::list<Queued> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_msgList);
        m_queuedBytes = 0;
    }
}

void writeTraceLine(const std::string& line) {
    std::string out = line + "\n";
    std::lock_guard<std::mutex> lock(traceOutputMutex());
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void enableLinkTrace(bool boxesOnStderr) {
    CMessageQueue::getInstance()->setTraceSink(writeTraceLine);
    if (!boxesOnStderr) {
        cocos2d::setMessageBoxHook([](const std::string& title, const std::string& text) {
            writeTraceLine(cocos2d::messageBoxJson(title, text));
        });
    }
}
