// The browser build has no stream sockets: the page plays track files only, so every call here
// refuses and the sync link stays unconnected.
#include "platform/socket.h"

namespace platform {

bool resolve_socket_address(const char* host, uint16_t, SocketAddress*, std::string* error) {
    if (error) *error = std::string(host) + ": the browser build has no sockets";
    return false;
}
bool socket_connect_start(const SocketAddress&, Socket*) { return false; }
SocketProgress socket_connect_progress(const Socket&) { return SocketProgress::failed; }
long socket_send(const Socket&, const void*, size_t) { return -1; }
long socket_receive(const Socket&, void*, size_t) { return -1; }
void socket_close(Socket& socket) { socket.handle = -1; }
bool socket_wait_readable(const Socket&, int) { return false; }
bool socket_listen(const char* host, uint16_t, Socket*, uint16_t*, std::string* error) {
    if (error) *error = std::string("cannot listen on ") + host + ": the browser build has no sockets";
    return false;
}
bool socket_accept(const Socket&, Socket*) { return false; }

}  // namespace platform
