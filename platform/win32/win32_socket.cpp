// Stream sockets on Windows: Winsock 2, started once on first use, sockets switched to
// non-blocking with FIONBIO and select() with a zero time-out for the frame loop's questions.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

#include "platform/socket.h"

namespace platform {
namespace {

// The function-local static runs the start-up once, even when several threads arrive together, and
// keeps its result: after a failure, later calls return false without trying again.
bool winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

SOCKET handle_of(const Socket& socket) { return static_cast<SOCKET>(socket.handle); }

bool make_non_blocking(SOCKET s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}

// Turns off the delay that gathers small writes into larger packets. The result is ignored because
// the connection works without the option, with more latency.
void send_without_delay(SOCKET s) {
    const BOOL on = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// Errors that mean "not yet" rather than "broken"; callers try again later instead of closing the
// socket.
bool would_wait(int err) { return err == WSAEWOULDBLOCK || err == WSAEINTR || err == WSAEINPROGRESS; }

// select() on one socket: readable (read true) or writable, with failures counted as ready.
int wait_for(const Socket& socket, bool read, int milliseconds, bool* failed) {
    fd_set set, errors;
    FD_ZERO(&set);
    FD_ZERO(&errors);
    FD_SET(handle_of(socket), &set);
    // Winsock reports a failed non-blocking connect in the error set, not the writable one.
    // Without this set a refused connection would look pending forever.
    FD_SET(handle_of(socket), &errors);
    // Split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    // The first argument is ignored on Windows. The result is 0 on time-out and negative on error,
    // and the sets are examined only when it is positive.
    const int ready = select(0, read ? &set : nullptr, read ? nullptr : &set, &errors, &limit);
    if (failed) *failed = ready > 0 && FD_ISSET(handle_of(socket), &errors);
    return ready;
}

}  // namespace

// Looks the name up and waits for the answer, so it can hold up its caller. IPv4 and IPv6 are both
// accepted, and the first address found is the one used.
bool resolve_socket_address(const char* host, uint16_t port, SocketAddress* out, std::string* error) {
    if (!winsock_started()) {
        if (error) *error = "Winsock did not start";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Room for the longest port, "65535", and its terminating NUL.
    char service[8];
    std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host, service, &hints, &found);
    if (result != 0 || found == nullptr) {
        if (error) *error = std::string(host) + ": cannot find this host (error " + std::to_string(result) + ")";
        return false;
    }
    // Checked before the copy so that an address can't run past the fixed buffer. From here on
    // each way out frees the list.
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

// Starts the connection without waiting for it: true means under way or already made, and
// socket_connect_progress tells which. On failure the socket is closed and *out is left unchanged.
bool socket_connect_start(const SocketAddress& address, Socket* out) {
    if (!winsock_started()) return false;
    const SOCKET s = ::socket(address.family, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return false;
    if (!make_non_blocking(s)) {
        closesocket(s);
        return false;
    }
    send_without_delay(s);
    if (::connect(s, reinterpret_cast<const sockaddr*>(address.bytes), static_cast<int>(address.length)) != 0 &&
        !would_wait(WSAGetLastError())) {
        closesocket(s);
        return false;
    }
    out->handle = static_cast<intptr_t>(s);
    return true;
}

SocketProgress socket_connect_progress(const Socket& socket) {
    bool failed = false;
    const int ready = wait_for(socket, false, 0, &failed);
    // Failure is tested first, because a failed connect also counts as ready and would otherwise
    // be taken for done.
    if (ready < 0 || failed) return SocketProgress::failed;
    return ready == 0 ? SocketProgress::pending : SocketProgress::done;
}

// Sends at most 65536 bytes and returns how many were taken, which may be fewer than asked; the
// caller goes on from there. 0 means the send buffer is full for now, -1 that the connection
// failed.
long socket_send(const Socket& socket, const void* bytes, size_t count) {
    const int chunk = count > 65536 ? 65536 : static_cast<int>(count);
    const int sent = ::send(handle_of(socket), static_cast<const char*>(bytes), chunk, 0);
    if (sent != SOCKET_ERROR) return sent;
    return would_wait(WSAGetLastError()) ? 0 : -1;
}

// Returns the bytes read, 0 when nothing has arrived yet and -1 when the connection is over.
long socket_receive(const Socket& socket, void* bytes, size_t count) {
    const int chunk = count > 65536 ? 65536 : static_cast<int>(count);
    const int got = ::recv(handle_of(socket), static_cast<char*>(bytes), chunk, 0);
    if (got > 0) return got;
    // recv gives 0 when the other side has closed. It becomes -1 here, because 0 already means
    // "nothing yet" to the caller; count must therefore not be 0.
    if (got == 0) return -1;
    return would_wait(WSAGetLastError()) ? 0 : -1;
}

void socket_close(Socket& socket) {
    if (socket.handle != -1) closesocket(handle_of(socket));
    socket.handle = -1;
}

// Also true when the other side has closed or the socket has failed; the next socket_receive then
// reports it.
bool socket_wait_readable(const Socket& socket, int milliseconds) {
    return wait_for(socket, true, milliseconds, nullptr) > 0;
}

bool socket_listen(const char* host, uint16_t port, Socket* out, uint16_t* bound_port, std::string* error) {
    SocketAddress address;
    if (!resolve_socket_address(host, port, &address, error)) return false;
    const SOCKET s = ::socket(address.family, SOCK_STREAM, IPPROTO_TCP);
    // The steps run left to right and stop at the first failure. The error code is read before
    // closesocket, which could replace it.
    if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<const sockaddr*>(address.bytes), static_cast<int>(address.length)) != 0 ||
        ::listen(s, 4) != 0 || !make_non_blocking(s)) {
        if (error) *error = std::string("cannot listen on ") + host + " (error " + std::to_string(WSAGetLastError()) + ")";
        if (s != INVALID_SOCKET) closesocket(s);
        return false;
    }
    sockaddr_storage bound{};
    int length = sizeof bound;
    // Asks for the address actually bound: with port 0 the system picks a free port, and this is
    // how the caller learns which.
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
    if (bound_port) {
        *bound_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                  : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
    out->handle = static_cast<intptr_t>(s);
    return true;
}

// Returns at once, since the listener is non-blocking. False covers both "nobody is waiting" and
// an error.
bool socket_accept(const Socket& listener, Socket* out) {
    const SOCKET s = ::accept(handle_of(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return false;
    // Switched explicitly, so that socket_send and socket_receive on the new connection return
    // instead of waiting.
    make_non_blocking(s);
    send_without_delay(s);
    out->handle = static_cast<intptr_t>(s);
    return true;
}

}  // namespace platform
