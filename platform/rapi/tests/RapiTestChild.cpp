// Started on the emulated handheld by the tests: writes what it was given
// (argument count, the command line, LMV_DEVICE_ROOT) to "child_output.txt"
// in the device root. With the command line "wait-for-go" it first waits
// (at most 10 s) until the file "go" appears there.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  const char* root = std::getenv("LMV_DEVICE_ROOT");
  if (root == nullptr) {
    return 2;
  }
  const std::filesystem::path dir = root;
  if (argc > 1 && std::string(argv[1]) == "wait-for-go") {
    for (int i = 0; i < 1000 && !std::filesystem::exists(dir / "go"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::ofstream out(dir / "child_output.tmp", std::ios::binary);
  out << "argc=" << argc << "\n";
  out << "argv1=" << (argc > 1 ? argv[1] : "") << "\n";
  out << "root=" << root << "\n";
  out.close();
  std::filesystem::rename(dir / "child_output.tmp", dir / "child_output.txt");
  return 0;
}
