// lmv_demo_server FOLDER [PORT]
// Serves the demo catalogue in FOLDER (written by make_catalogue.py) on
// 127.0.0.1:PORT; with no port or 0 on a free one. Prints "port <n>" once it
// listens, and ends cleanly on SIGTERM or SIGINT.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "tests/demo/DemoCatalogueServer.h"

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void RequestStop(int) { g_stopRequested = 1; }

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: " << argv[0] << " CATALOGUE_FOLDER [PORT]\n";
    return 2;
  }
  int port = 0;
  if (argc == 3) {
    char* end = nullptr;
    const long value = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || value < 0 || value > 65535) {
      std::cerr << "lmv_demo_server: not a port number: " << argv[2] << "\n";
      return 2;
    }
    port = static_cast<int>(value);
  }
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  try {
    DemoCatalogueServer server(argv[1], port);
    server.Start();
    std::cout << "port " << server.Port() << std::endl;
    std::cerr << "lmv_demo_server: update description at " << server.DescriptionUrl() << std::endl;
    while (g_stopRequested == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.Stop();
  } catch (const std::exception& error) {
    std::cerr << "lmv_demo_server: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
