#pragma once

#include <sys/socket.h>

#include <httplib.h>

namespace velk::gateway {

// The packaged cpp-httplib listens with a queue of five, so a client that opens ten connections
// at once loses SYNs and waits a second for each retry. Called after binding, this listens
// again on the same socket with the system's deepest queue.
struct ListenSocketAccess : httplib::Server {
    static constexpr auto kSocket = &ListenSocketAccess::svr_sock_;
};

inline bool DeepenListenQueue(httplib::Server& server) {
    return ::listen((server.*ListenSocketAccess::kSocket).load(), SOMAXCONN) == 0;
}

}  // namespace velk::gateway
