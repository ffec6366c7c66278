/*
 * Serves small HTTP/1.1 requests for metrics and health on a listening socket of its own, one
 * request per connection. The accept loop opens an Exchange per connection, each with its own
 * deadline timer, then reads until the headers' blank line, parses the request line, asks the
 * handler for the answer, writes it and closes. The deadline, a read error and the finished write
 * all end in finish, whose done flag makes it run once, so open_ counts only exchanges not yet
 * finished.
 */
#include "net/HttpResponder.h"

#include <chrono>

#include "core/Log.h"

namespace hallserver {

namespace {

// Past this size with no blank line yet, the connection is closed unanswered; because the blank
// line is looked for first, a request whose headers end in the piece that crosses this limit is
// still answered.
constexpr std::size_t kMaxRequest = 8192;
// Exchanges open at once; connections accepted beyond this are closed straight away.
constexpr std::size_t kMaxOpen = 16;
// The whole life of an exchange, from accept to close, the write included.
constexpr auto kDeadline = std::chrono::seconds(5);

// Any status not listed here goes out with the phrase "Error".
const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

}  // namespace

struct HttpResponder::Exchange {
    explicit Exchange(asio::io_context& io) : socket(io), deadline(io) {}
    asio::ip::tcp::socket socket;
    asio::steady_timer deadline;
    std::string request;
    std::string response;
    char piece[1024];
    // Set by finish; callbacks that arrive after it, such as a read aborted by the close, return
    // without touching the socket.
    bool done = false;
};

// Splits the first line at its first two spaces: "GET /metrics?x=1 HTTP/1.1" gives method "GET"
// and path "/metrics". A line without two spaces, or whose third part does not start with "HTTP/",
// is refused.
bool parseRequestLine(const std::string& head, std::string& method, std::string& path) {
    const auto end = head.find("\r\n");
    const std::string line = head.substr(0, end);
    const auto first = line.find(' ');
    const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos || line.compare(second + 1, 5, "HTTP/") != 0)
        return false;
    method = line.substr(0, first);
    path = line.substr(first + 1, second - first - 1);
    const auto query = path.find('?');
    if (query != std::string::npos)
        path.resize(query);
    // The path must start with a slash, so an absolute URL in the request line is answered 400.
    return !method.empty() && !path.empty() && path.front() == '/';
}

HttpResponder::HttpResponder(asio::io_context& io, Handler handler)
    : io_(io), handler_(std::move(handler)), acceptor_(io) {}

HttpResponder::~HttpResponder() {
    stop();
}

bool HttpResponder::start(const std::string& address, unsigned short port, std::string& error) {
    asio::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    if (ec) {
        error = "bad metrics address " + address;
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(ip, port);
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor_.bind(endpoint, ec);
    if (!ec)
        acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen for metrics on " + address + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    // With port 0 the system picks the port; this keeps the one actually bound.
    port_ = acceptor_.local_endpoint().port();
    LOG_INFO("metrics and health on %s:%u", address.c_str(), static_cast<unsigned>(port_));
    accept();
    return true;
}

void HttpResponder::stop() {
    // Only new connections stop; exchanges already open run to their end or their deadline.
    stopped_ = true;
    asio::error_code ignored;
    acceptor_.close(ignored);
}

void HttpResponder::accept() {
    acceptor_.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        // An aborted accept means the acceptor was closed, so the loop is not armed again.
        if (stopped_ || ec == asio::error::operation_aborted)
            return;
        if (!ec && open_ < kMaxOpen) {
            auto exchange = std::make_shared<Exchange>(io_);
            exchange->socket = std::move(socket);
            ++open_;
            exchange->deadline.expires_after(kDeadline);
            // The cancel in finish makes this wait report an error and do nothing; only a real
            // expiry closes the exchange.
            exchange->deadline.async_wait([this, exchange](const asio::error_code& waitError) {
                if (!waitError)
                    finish(exchange);
            });
            read(exchange);
        }
        // Over the cap the socket is dropped here, closed by its destructor.
        accept();
    });
}

void HttpResponder::read(const std::shared_ptr<Exchange>& exchange) {
    exchange->socket.async_read_some(asio::buffer(exchange->piece),
                                     [this, exchange](const asio::error_code& ec, std::size_t got) {
                                         if (exchange->done)
                                             return;
                                         if (ec) {
                                             finish(exchange);
                                             return;
                                         }
                                         exchange->request.append(exchange->piece, got);
                                         // The blank line ends the headers; anything sent after it
                                         // is not read.
                                         if (exchange->request.find("\r\n\r\n") != std::string::npos) {
                                             answer(exchange);
                                             return;
                                         }
                                         if (exchange->request.size() > kMaxRequest) {
                                             finish(exchange);
                                             return;
                                         }
                                         read(exchange);
                                     });
}

void HttpResponder::answer(const std::shared_ptr<Exchange>& exchange) {
    std::string method, path;
    HttpAnswer reply;
    if (!parseRequestLine(exchange->request, method, path)) {
        reply.status = 400;
        reply.body = "bad request\n";
    } else if (method != "GET" && method != "HEAD") {
        reply.status = 405;
        reply.body = "only GET\n";
    } else {
        reply = handler_(path);
    }
    std::string& out = exchange->response;
    out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    // HEAD gets the same headers, Content-Length included, without the body. A request that failed
    // to parse leaves method empty and so gets its body.
    if (method != "HEAD")
        out += reply.body;
    // Whether the write succeeded or failed, the connection is closed.
    asio::async_write(exchange->socket, asio::buffer(out),
                      [this, exchange](const asio::error_code&, std::size_t) { finish(exchange); });
}

void HttpResponder::finish(const std::shared_ptr<Exchange>& exchange) {
    if (exchange->done)
        return;
    exchange->done = true;
    // The done flag makes this decrement happen once per exchange, however many of the deadline,
    // read and write paths reach here.
    --open_;
    asio::error_code ignored;
    exchange->deadline.cancel();
    exchange->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    exchange->socket.close(ignored);
}

}  // namespace hallserver
