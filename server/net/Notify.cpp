/*
 * Opens a datagram socket in the constructor only when NOTIFY_SOCKET holds an absolute path or an
 * '@' name short enough for sun_path. send then addresses each datagram to that name, and returns
 * false when there is no socket or the whole message was not sent.
 */
#include "net/Notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace hallserver {

Notifier::Notifier() {
    const char* path = std::getenv("NOTIFY_SOCKET");
    if (!path || (path[0] != '/' && path[0] != '@') || std::strlen(path) >= sizeof(sockaddr_un::sun_path))
        return;
    path_ = path;
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

Notifier::~Notifier() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool Notifier::send(const std::string& state) {
    if (fd_ < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.data(), path_.size());
    if (address.sun_path[0] == '@')
        address.sun_path[0] = '\0';  // abstract namespace
    // The length counts only the name's bytes and no terminator, which an abstract name needs: a
    // five-byte name gives the offset of sun_path plus 5.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path_.size());
    const ssize_t sent = ::sendto(fd_, state.data(), state.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), length);
    return sent == static_cast<ssize_t>(state.size());
}

}  // namespace hallserver
