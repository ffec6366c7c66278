/*
 * A test server on a loopback port that holds one client at a time and speaks length-prefixed
 * frames: four bytes of length, least significant first, then the body. The constructor opens the
 * listener; sending, flooding, receiving and waiting for close all accept a client first through
 * ensureClient when none is held. Bytes read pile up in m_pending until a whole frame is there,
 * and m_clientClosed records end of stream or reset. Accepting another client closes the previous
 * one and clears both.
 */
#include "ScriptedServer.h"

#include "Sockets.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

namespace {

// receiveFrame fails the test on any announced length above this instead of waiting for that many
// bytes.
constexpr std::uint32_t kLargestFrame = 16u * 1024u * 1024u;

using Clock = std::chrono::steady_clock;

// Milliseconds left until `deadline`.
int remainingMs(Clock::time_point deadline) {
    // A past deadline gives 0, so waitFor polls once instead of getting a negative timeout.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

ScriptedServer::ScriptedServer() {
    m_listener = sockets::listenOnLoopback(m_port);
    if (m_listener == sockets::kNone) {
        // Port 0 tells callers there is no listener; the failure is recorded, but the test runs on
        // and every accept returns false.
        m_port = 0;
        ADD_FAILURE() << "ScriptedServer: cannot listen on loopback: "
                      << sockets::errorText(sockets::lastError());
    }
}

ScriptedServer::~ScriptedServer() {
    closeClient();
    stopListening();
}

bool ScriptedServer::acceptClient(Ms timeout) {
    if (m_listener == sockets::kNone) {
        return false;
    }
    if (!sockets::waitFor(m_listener, false, static_cast<int>(timeout.count()))) {
        return false;
    }
    const sockets::Handle client = sockets::acceptNonBlocking(m_listener);
    if (client == sockets::kNone) {
        return false;
    }
    // The earlier client's unread bytes and closed flag are dropped, so one connection's frames
    // never mix with the next one's.
    closeClient();
    m_client = client;
    m_clientClosed = false;
    m_pending.clear();
    return true;
}

bool ScriptedServer::limitReceiveBuffer(int bytes) {
    // Set on the listener, not on a client, so it has to come before the client is accepted.
    return m_listener != sockets::kNone && sockets::setReceiveBuffer(m_listener, bytes);
}

bool ScriptedServer::ensureClient(Ms timeout) {
    // A held client is reused even if it has already closed; only the first call accepts.
    return m_client != sockets::kNone || acceptClient(timeout);
}

std::string ScriptedServer::lengthBytes(std::uint32_t length) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        // Least significant byte first: 258 becomes 02 01 00 00.
        bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    return bytes;
}

std::string ScriptedServer::frame(const std::string& body) {
    return lengthBytes(static_cast<std::uint32_t>(body.size())) + body;
}

bool ScriptedServer::sendFrame(const std::string& body) {
    return sendRaw(frame(body));
}

bool ScriptedServer::sendRaw(const std::string& bytes) {
    if (!ensureClient(kDefaultTimeout)) {
        return false;
    }
    // One deadline covers the whole message, not each write.
    const auto deadline = Clock::now() + kDefaultTimeout;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const long n = sockets::sendSome(m_client, bytes.data() + sent, bytes.size() - sent);
        const int error = n < 0 ? sockets::lastError() : 0;
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && sockets::interrupted(error)) {
            continue;
        } else if (n < 0 && sockets::wouldBlock(error)) {
            // The client is not reading fast enough; wait for room, but not for ever.
            if (!sockets::waitFor(m_client, true, remainingMs(deadline))) {
                return false;
            }
        } else {
            // A zero-byte write or any other error gives up, possibly after part of the bytes went
            // out.
            return false;
        }
    }
    return true;
}

std::uint64_t ScriptedServer::flood(const std::string& frameBytes, Ms duration) {
    if (frameBytes.empty() || !ensureClient(kDefaultTimeout)) {
        return 0;
    }
    // Many copies per write, so the flood is limited by the client, not by system calls here.
    std::string batch;
    // A 10-byte frame is copied 6554 times, a batch of 65540 bytes, so the batch always holds
    // whole frames.
    while (batch.size() < 64 * 1024) {
        batch += frameBytes;
    }
    const auto deadline = Clock::now() + duration;
    std::uint64_t written = 0;  // bytes
    std::size_t offset = 0;     // into batch
    while (Clock::now() < deadline) {
        // A client that has only shut its end down may still have its bytes taken and thrown away.
        if (sockets::peerHasClosed(m_client)) {
            m_clientClosed = true;
            break;
        }
        const long n = sockets::sendSome(m_client, batch.data() + offset, batch.size() - offset);
        const int error = n < 0 ? sockets::lastError() : 0;
        if (n > 0) {
            written += static_cast<std::uint64_t>(n);
            // The offset wraps around the batch, so a write that stopped mid-frame goes on from
            // there and the stream stays frame-aligned.
            offset = (offset + static_cast<std::size_t>(n)) % batch.size();
        } else if (n < 0 && sockets::interrupted(error)) {
            continue;
        } else if (n < 0 && sockets::wouldBlock(error)) {
            // At most 50 ms, so the deadline and the peer-close check are looked at again soon.
            sockets::waitFor(m_client, true, std::min(remainingMs(deadline), 50));
        } else {
            m_clientClosed = true;  // reset or gone
            break;
        }
    }
    // Only whole frames are counted: 105 bytes of 10-byte frames gives 10.
    return written / frameBytes.size();
}

bool ScriptedServer::readSome(Ms timeout) {
    if (m_client == sockets::kNone || m_clientClosed) {
        return false;
    }
    if (!sockets::waitFor(m_client, false, static_cast<int>(timeout.count()))) {
        return false;
    }
    char buf[65536];
    for (;;) {
        const long n = sockets::recvSome(m_client, buf, sizeof buf);
        const int error = n < 0 ? sockets::lastError() : 0;
        // Each call keeps only the first chunk it reads; callers loop for more.
        if (n > 0) {
            m_pending.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && sockets::interrupted(error)) {
            continue;
        }
        if (n < 0 && sockets::wouldBlock(error)) {
            // Readiness with nothing to read is not treated as a close.
            return false;
        }
        // Zero bytes or any other error ends the stream for good; readSome returns false from then
        // on.
        m_clientClosed = true;  // end of stream or reset
        return false;
    }
}

std::optional<std::string> ScriptedServer::receiveFrame(Ms timeout) {
    if (!ensureClient(timeout)) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (m_pending.size() >= 4) {
            std::uint32_t length = 0;
            for (int i = 0; i < 4; ++i) {
                length |= std::uint32_t(static_cast<unsigned char>(m_pending[i])) << (8 * i);
            }
            if (length > kLargestFrame) {
                ADD_FAILURE() << "ScriptedServer: the client announced a frame of " << length << " bytes";
                return std::nullopt;
            }
            // This sum cannot overflow, because length is at most kLargestFrame here.
            if (m_pending.size() >= 4 + length) {
                std::string body = m_pending.substr(4, length);
                m_pending.erase(0, 4 + length);
                return body;
            }
        }
        if (m_clientClosed) {
            return std::nullopt;
        }
        auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now());
        // A false read with time left and the client still open loops back and waits again.
        if (!readSome(left < Ms(0) ? Ms(0) : left) && (m_clientClosed || Clock::now() >= deadline)) {
            return std::nullopt;
        }
    }
}

bool ScriptedServer::waitForClientClose(Ms timeout) {
    if (!ensureClient(timeout)) {
        return false;
    }
    const auto deadline = Clock::now() + timeout;
    while (!m_clientClosed) {
        if (Clock::now() >= deadline) {
            return false;
        }
        readSome(std::chrono::duration_cast<Ms>(deadline - Clock::now()));
        // The bytes read are thrown away; only the close matters here.
        m_pending.clear();
    }
    return true;
}

void ScriptedServer::closeClient() {
    if (m_client != sockets::kNone) {
        sockets::closeSocket(m_client);
        m_client = sockets::kNone;
    }
}

void ScriptedServer::stopListening() {
    if (m_listener != sockets::kNone) {
        sockets::closeSocket(m_listener);
        m_listener = sockets::kNone;
    }
}

unsigned short ScriptedServer::unusedPort() {
    unsigned short port = 0;
    // The listener is closed again right away, so the port was only free a moment ago and another
    // process may take it.
    const sockets::Handle h = sockets::listenOnLoopback(port);
    if (h != sockets::kNone) {
        sockets::closeSocket(h);
    }
    return port;
}

}  // namespace testsupport
