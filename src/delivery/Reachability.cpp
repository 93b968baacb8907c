#include "delivery/Reachability.h"

#include <chrono>
#include <atomic>
#include <thread>

namespace delivery {
namespace {

using Clock = std::chrono::steady_clock;

// The TCP try runs beside the echo: it starts when the echo has failed or its head start is over,
// and ends by the shared deadline. Destroying it stops and joins it.
class PortFallback {
public:
    PortFallback(const platform::TcpProbe& probe, platform::IpAddress to, std::uint16_t port, Clock::time_point start)
        : thread_([this, &probe, to, port, start](std::stop_token stop) {
              const auto deadline = start + std::chrono::milliseconds(EchoTimeoutMs);
              // Short sleeps rather than a condition variable: under Wine, a wake-up of the
              // latter was seen lost now and then, leaving the join waiting for ever.
              const auto headStartOver = start + std::chrono::milliseconds(EchoHeadStartMs);
              while (!echoFailed_.load() && !stop.stop_requested() && Clock::now() < headStartOver) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
              if (stop.stop_requested()) return;
              const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
              const auto connected = probe.ConnectMs(to, port, static_cast<int>(left), stop);
              result_ = connected ? connected.Value() : -1;
          }) {}

    // Called once the echo has had no answer.
    int Result() {
        echoFailed_ = true;
        thread_.join();
        return result_;
    }

private:
    std::atomic<bool> echoFailed_ = false;
    int result_ = -1;
    std::jthread thread_;  // last: it starts once the members above exist
};

}  // namespace

int PingHost(const std::string& host) { return PingHost(host, ReachabilityServices{}); }

int PingHost(const std::string& host, std::uint16_t port) {
    ReachabilityServices services;
    services.Port = port;
    return PingHost(host, services);
}

int PingHost(const std::string& host, const ReachabilityServices& services) {
    const auto address = services.Resolver->FirstAddress(host);
    if (!address) return -1;
    PortFallback fallback(*services.Probe, *address, services.Port, Clock::now());
    const auto reply = services.Echo->Echo(*address, EchoDataBytes, EchoTimeoutMs);
    if (reply && reply.Value().RoundTripMs >= 0) return reply.Value().RoundTripMs;
    return fallback.Result();
}

}  // namespace delivery
