// Tells the service manager how the server is doing, over the datagram socket named by NOTIFY_SOCKET
// (systemd's notify protocol): "READY=1" once listening, "STATUS=..." now and then, "STOPPING=1" on a
// drain. Without NOTIFY_SOCKET every call does nothing.
#pragma once

#include <string>

namespace hallserver {

class Notifier {
public:
    // Reads NOTIFY_SOCKET from the environment.
    Notifier();
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    bool enabled() const { return fd_ >= 0; }
    // Sends one datagram of newline-separated assignments; false when it could not be sent.
    bool send(const std::string& state);

private:
    int fd_ = -1;
    std::string path_;  // a leading '@' names an abstract socket
};

}  // namespace hallserver
