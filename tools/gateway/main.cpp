// velk-gateway: the local stand-in for the cloud gateway and the Local Node.
//   velk-gateway --config <file>                  serve as the file says
//   velk-gateway hash-password [--iterations N]   read a password on stdin, print its PBKDF2 hash
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/gateway/GatewayServer.h"
#include "tools/gateway/PasswordHash.h"

namespace {

velk::gateway::GatewayServer* g_server = nullptr;

void OnSignal(int) {
    if (g_server) g_server->Stop();
}

int HashPasswordCommand(int argc, char** argv) {
    int iterations = velk::gateway::kDefaultPasswordIterations;
    if (argc == 4 && std::strcmp(argv[2], "--iterations") == 0) iterations = std::atoi(argv[3]);
    if (iterations < 1000) {
        std::cerr << "velk-gateway: at least 1000 iterations\n";
        return 2;
    }
    std::string password;
    std::getline(std::cin, password);
    std::cout << velk::gateway::HashPassword(password, iterations) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "hash-password") == 0)
        return HashPasswordCommand(argc, argv);
    if (argc != 3 || std::strcmp(argv[1], "--config") != 0) {
        std::cerr << "usage: velk-gateway --config <file> | velk-gateway hash-password "
                     "[--iterations N]\n";
        return 2;
    }
    try {
        velk::gateway::GatewayServer server(velk::gateway::LoadGatewayConfig(argv[2]));
        g_server = &server;
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGINT, OnSignal);
        std::signal(SIGPIPE, SIG_IGN);
        if (!server.Run()) {
            std::cerr << "velk-gateway: cannot listen\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "velk-gateway: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
