// A small HTTP/1.1 responder on the server's own event loop, for GET /metrics and GET /health: one
// request per connection, answered from a handler and closed. Scrapes are few, small and read
// counters only, so they cost the loop microseconds; a slow or silent peer is bounded by a deadline,
// a request size and a cap on open exchanges.
#pragma once

#include <asio.hpp>

#include <functional>
#include <memory>
#include <string>

namespace hallserver {

struct HttpAnswer {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

class HttpResponder {
public:
    // Gets the path of a GET request and returns the answer.
    using Handler = std::function<HttpAnswer(const std::string& path)>;

    HttpResponder(asio::io_context& io, Handler handler);
    ~HttpResponder();

    // Binds and listens on ADDRESS:PORT (port 0: any free port). False with a reason otherwise.
    bool start(const std::string& address, unsigned short port, std::string& error);
    unsigned short port() const { return port_; }
    void stop();

private:
    struct Exchange;
    void accept();
    void read(const std::shared_ptr<Exchange>& exchange);
    void answer(const std::shared_ptr<Exchange>& exchange);
    void finish(const std::shared_ptr<Exchange>& exchange);

    asio::io_context& io_;
    Handler handler_;
    asio::ip::tcp::acceptor acceptor_;
    unsigned short port_ = 0;
    std::size_t open_ = 0;
    bool stopped_ = false;
};

// Splits "GET /path HTTP/1.1\r\n..." into method and path; false when the request line is not that.
bool parseRequestLine(const std::string& head, std::string& method, std::string& path);

}  // namespace hallserver
