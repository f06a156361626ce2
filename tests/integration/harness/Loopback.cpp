/*
 * Puts the test process into its own network namespace during static initialization, and supplies
 * port and readiness helpers for the servers started later. The outcome is kept in
 * g_privateNetwork, which PrivateNetworkSkipReason turns into a skip message. Child processes
 * inherit the namespace, so a port found here is free in the same network they bind in.
 */
#include "harness/Loopback.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <stdexcept>
#include <thread>

namespace velk::test {

namespace {

// Moves the whole test process (and every server it starts) into a fresh network namespace with
// only loopback, before main and before any thread exists. Without the privilege nothing changes
// and the tests skip themselves.
bool EnterPrivateNetwork() {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    ifreq request{};
    // The struct is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

// unshare moves just the calling thread, and threads or processes it creates later follow it,
// hence a static initializer.
const bool g_privateNetwork = EnterPrivateNetwork();

}  // namespace

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    // sin_port stays 0, which asks the kernel for an unused port; getsockname then reads back the
    // one it chose.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot find a free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

bool WaitForHttp(int port, const std::string& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        httplib::Client client("127.0.0.1", port);
        // Zero seconds plus 200000 microseconds: a connection attempt gives up after 0.2 s, so the
        // loop can try again.
        client.set_connection_timeout(0, 200000);
        // A 404 or 500 counts too, since the question is just whether a server answers.
        if (auto result = client.Get(path); result && result->status > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string PrivateNetworkSkipReason() {
    if (g_privateNetwork) return {};
    return "integration tests need a private network namespace and could not create one "
           "(unshare(CLONE_NEWNET) needs root); the host network was left alone";
}

}  // namespace velk::test
