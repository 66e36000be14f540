// Stream sockets on POSIX systems: non-blocking descriptors, poll() with a zero time-out for the
// frame loop's questions, MSG_NOSIGNAL so that a vanished editor never raises SIGPIPE.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/socket.h"

namespace platform {
namespace {

bool make_non_blocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int descriptor(const Socket& socket) { return static_cast<int>(socket.handle); }

bool would_wait(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// Small messages go out at once rather than waiting to be joined with later ones.
void send_without_delay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

bool resolve_socket_address(const char* host, uint16_t port, SocketAddress* out, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host, service, &hints, &found);
    if (result != 0 || found == nullptr) {
        if (error) *error = std::string(host) + ": " + gai_strerror(result);
        return false;
    }
    if (found->ai_addrlen > sizeof out->bytes) {
        freeaddrinfo(found);
        if (error) *error = std::string(host) + ": address too long";
        return false;
    }
    std::memcpy(out->bytes, found->ai_addr, found->ai_addrlen);
    out->length = static_cast<uint32_t>(found->ai_addrlen);
    out->family = found->ai_family;
    freeaddrinfo(found);
    return true;
}

bool socket_connect_start(const SocketAddress& address, Socket* out) {
    const int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (!make_non_blocking(fd)) {
        ::close(fd);
        return false;
    }
    send_without_delay(fd);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(address.bytes), address.length);
    if (result != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return false;
    }
    out->handle = fd;
    return true;
}

SocketProgress socket_connect_progress(const Socket& socket) {
    pollfd p{descriptor(socket), POLLOUT, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready < 0) return would_wait(errno) ? SocketProgress::pending : SocketProgress::failed;
    if (ready == 0) return SocketProgress::pending;
    int err = 0;
    socklen_t length = sizeof err;
    if (getsockopt(descriptor(socket), SOL_SOCKET, SO_ERROR, &err, &length) != 0 || err != 0)
        return SocketProgress::failed;
    return SocketProgress::done;
}

long socket_send(const Socket& socket, const void* bytes, size_t count) {
    const ssize_t sent = ::send(descriptor(socket), bytes, count, MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<long>(sent);
    return would_wait(errno) ? 0 : -1;
}

long socket_receive(const Socket& socket, void* bytes, size_t count) {
    const ssize_t got = ::recv(descriptor(socket), bytes, count, 0);
    if (got > 0) return static_cast<long>(got);
    if (got == 0) return -1;  // the peer closed its end
    return would_wait(errno) ? 0 : -1;
}

void socket_close(Socket& socket) {
    if (socket.handle != -1) ::close(descriptor(socket));
    socket.handle = -1;
}

bool socket_wait_readable(const Socket& socket, int milliseconds) {
    pollfd p{descriptor(socket), POLLIN, 0};
    return ::poll(&p, 1, milliseconds) > 0;
}

bool socket_listen(const char* host, uint16_t port, Socket* out, uint16_t* bound_port, std::string* error) {
    SocketAddress address;
    if (!resolve_socket_address(host, port, &address, error)) return false;
    const int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(address.bytes), address.length) != 0 ||
        ::listen(fd, 4) != 0 || !make_non_blocking(fd)) {
        if (error) *error = std::string("cannot listen on ") + host + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    if (bound_port) {
        *bound_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                  : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
    out->handle = fd;
    return true;
}

bool socket_accept(const Socket& listener, Socket* out) {
    const int fd = ::accept4(descriptor(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return false;
    send_without_delay(fd);
    out->handle = fd;
    return true;
}

}  // namespace platform
