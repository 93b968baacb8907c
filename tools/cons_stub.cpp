// A stand-in for the K+ update program: a Windows program named cons.exe that stays for the
// number of seconds given as its argument (60 without one).
#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}
