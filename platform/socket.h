// Stream sockets for the sync editor link: a non-blocking TCP connection the frame loop can poll,
// and a listening socket for our own editor stand-in. No call here waits unless it says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct Socket {
    intptr_t handle = -1;  // file descriptor, or the SOCKET value on Windows
};

inline bool socket_open(const Socket& socket) { return socket.handle != -1; }

// An address found once, before the frame loop, so that connecting never waits for a name lookup.
struct SocketAddress {
    alignas(8) uint8_t bytes[128] = {};  // the system's socket address record
    uint32_t length = 0;
    int family = 0;
};

enum class SocketProgress { done, pending, failed };

// Looks up `host` (a name or a numeric address) for `port`. False with the system's reason.
bool resolve_socket_address(const char* host, uint16_t port, SocketAddress* out, std::string* error);

// Starts a non-blocking connection. False when no socket could be made; the connection may still
// fail later, which socket_connect_progress reports.
bool socket_connect_start(const SocketAddress& address, Socket* out);
// Whether the connection started by socket_connect_start has been made, without waiting.
SocketProgress socket_connect_progress(const Socket& socket);

// Sends what the system takes now: the bytes taken (0 when it would wait), -1 when the connection
// is gone. Never raises a signal for a closed peer.
long socket_send(const Socket& socket, const void* bytes, size_t count);
// Receives what has arrived: the bytes read, 0 when nothing has arrived yet, -1 when the peer has
// closed the connection or it failed.
long socket_receive(const Socket& socket, void* bytes, size_t count);
void socket_close(Socket& socket);

// Waits up to `milliseconds` for the socket to become readable (a listener: a connection to take).
bool socket_wait_readable(const Socket& socket, int milliseconds);

// A listening socket on host:port (port 0 picks a free one, written to `bound_port`).
bool socket_listen(const char* host, uint16_t port, Socket* out, uint16_t* bound_port, std::string* error);
// Takes a waiting connection (non-blocking), false when none is waiting.
bool socket_accept(const Socket& listener, Socket* out);

}  // namespace platform
