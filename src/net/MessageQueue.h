#pragma once

// CMessageQueue: the client's one link to the game server. It owns the TCP connection, the receive
// thread that reads, parses and queues every server message, and the queue the scenes pop from.
//
// Threads: connectServer, sendMessage, popMessage and disconnect run on the main thread; the
// receive thread runs receiveLoop (and so receiveMessage) and shows its own message boxes. Only the
// main thread sends and only the receive thread receives, so the socket needs no lock; the queue
// has its mutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Message.h"
#include "protocol/Protocol.h"

class CMessageQueue {
public:
#ifdef _WIN32
    using SocketHandle = std::uintptr_t;  // a Winsock SOCKET; its header stays out of ours
#else
    using SocketHandle = int;
#endif
    // Receives one JSON line per request sent and per message received, from either thread.
    using TraceSink = std::function<void(const std::string& line)>;

    // The one instance, built on the first call.
    static CMessageQueue* getInstance();

    // Connects to the server host (by default the configured "host") on the server port and starts
    // the receive thread.
    // False when the address is not a dotted-decimal IPv4 address, the socket cannot be made or the
    // connection fails; false too while a connection is already open.
    bool connectServer();
    // Sends one request as one frame. On failure it shows "断开连接，请重新登录!" and returns false.
    // An empty text is never sent (false, no box).
    bool sendMessage(const std::string& text);
    // Reads one frame's body into `out` (receive thread). False, after its box, when the connection
    // fails ("从服务器接收数据错误." inside or before a length, "与服务器断开连接!" inside a body) or the
    // frame announces 0 bytes or more than kMaxMessageLength ("从服务器接收数据错误.").
    bool receiveMessage(std::string& out);
    // The receive thread's body: reads, parses and queues until the first error.
    void receiveLoop();
    // The oldest queued message, removed from the queue; empty when there is none.
    std::shared_ptr<stMsg> popMessage();
    // Appends a message at the back of the queue, read from a body of `bodyBytes` bytes. False, and
    // nothing is queued, when it would take the queue past kMaxQueuedMessages or kMaxQueuedBytes.
    bool pushMessage(std::shared_ptr<stMsg> msg, std::size_t bodyBytes = 0);
    // Messages queued now.
    std::size_t queuedCount();

    // What the queue may hold at once. The scenes take one message every 0.1 s and a server sends a
    // few a second (a few dozen at a hand's end), so a queue this full means the server sends far
    // faster than anyone reads: the receive thread ends reception as for an oversized frame instead
    // of filling memory. The byte bound counts the bodies the messages were read from, which is at
    // least what their texts hold.
    static constexpr std::size_t kMaxQueuedMessages = 65536;
    static constexpr std::size_t kMaxQueuedBytes = 16u * 1024u * 1024u;

    // The server's TCP port for the next connectServer (default 9999).
    void setServerPort(unsigned short port);
    unsigned short getServerPort() const {
        return m_port;
    }
    // The server's address for the next connectServer, instead of the configured "host"; empty
    // goes back to the configuration.
    void setServerHost(const std::string& host);
    // Stops and joins the receive thread (shutting the socket down wakes it), closes the socket and
    // empties the queue. connectServer may be called again afterwards.
    void disconnect();
    // True from a successful connectServer until the receive thread has stopped reading.
    bool isReceiving() const {
        return m_receiving.load();
    }

    // Where request and message lines go; an empty function turns tracing off.
    void setTraceSink(TraceSink sink);

    // Reconnecting (off by default: the one connection is never reopened). On, a connection that
    // closes or fails during a hand, after the server gave a token, is made again in the background:
    // attempts after waits of kReconnectWaitsMs, for kReconnectTimeMs in all, each sending resume
    // with the token. The resume's "add" reply is queued like any message and reading goes on from
    // the new connection; requests sent meanwhile are dropped without a box. When no seat comes back
    // in time, reception ends with the boxes it would have shown at once.
    void setReconnect(bool on) {
        m_reconnect = on;
    }
    bool reconnectEnabled() const {
        return m_reconnect.load();
    }
    // True while the link connects again in the background.
    bool isReconnecting() const {
        return m_reconnecting.load();
    }
    // The player left the seat on purpose: losing the connection from now on is final again.
    void forgetSeat();
    static constexpr int kReconnectWaitsMs[] = {1000, 2000, 4000, 8000};  // the last one repeats
    static constexpr int kReconnectTimeMs = 30000;

    ~CMessageQueue();
    CMessageQueue(const CMessageQueue&) = delete;
    CMessageQueue& operator=(const CMessageQueue&) = delete;

private:
    CMessageQueue();
    // Shuts the connection down, then shows a box from the receive thread (unless the link is
    // being taken down on purpose).
    void receiveBox(const char* text, const char* title);
    // Reception is over: nothing reads any more, so the connection is shut down both ways.
    void endReception();
    void trace(const char* direction, const std::string& text);
    // What the receive thread learns of the seat from each message: the token, and whether a hand
    // is being played.
    void noteSeat(const stMsg& msg);
    // After the connection was lost: connects again and takes the seat back, when reconnecting is
    // on, a token is known and a hand is in play. True once the resume's "add" is queued and the new
    // connection is the link's; false when reconnecting does not apply or did not succeed in time.
    bool reconnectAfterLoss();
    // True when a lost connection would be made again (reconnecting on, a token, a hand in play).
    bool reconnectMayFollow();
    // One attempt within `deadline`: connect, send resume, wait for its "add".
    bool resumeOnce(const std::string& token, std::chrono::steady_clock::time_point deadline);
    // Waits for `ms` or until the link is being taken down; false when it is.
    bool pauseUnlessStopping(int ms);
    struct Queued {
        std::shared_ptr<stMsg> msg;
        std::size_t bodyBytes;
    };
    std::list<Queued> m_msgList;
    std::size_t m_queuedBytes = 0;  // the bodyBytes of m_msgList, under m_mutex
    std::mutex m_mutex;
    SocketHandle m_socket;

    FrameReader m_reader{kMaxMessageLength};  // receive thread only
    std::vector<char> m_recvBuffer;           // receive thread only
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_receiving{false};
    std::atomic<bool> m_reconnect{false};
    std::atomic<bool> m_reconnecting{false};
    std::atomic<bool> m_inHand{false};  // a "start" seen, and no end of the hand since
    std::string m_token;                // the last "add" reply's token, under m_seatMutex
    std::mutex m_seatMutex;
    // Held by a send and by the receive thread when it replaces the socket, so that a send never
    // writes to a socket being closed.
    std::mutex m_sendMutex;
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseWake;  // wakes a reconnect wait when the link is taken down
    unsigned short m_port = 9999;
    std::string m_host;           // empty: the configured "host"
    std::uint32_t m_address = 0;  // the address connected to, in network order, for reconnecting
    std::mutex m_traceMutex;
    TraceSink m_trace;
};

// Turns on the --trace output: every request sent, every message received and every message box as
// one JSON line on standard error. Pass true for boxesOnStderr when the engine already writes every
// box there (headless), so that each box appears once.
void enableLinkTrace(bool boxesOnStderr);
// Writes one line (a newline is added) to standard error in one piece.
void writeTraceLine(const std::string& line);
