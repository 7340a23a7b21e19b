// Work that only waits on a service or only fills a library's caches, run on a thread of its own
// while start-up goes on; the first code that needs it waits for it to end.
#pragma once

#include <system_error>
#include <thread>

namespace kesto {

class WarmUp {
public:
    // Starts `work`. Without a thread to spare it runs here and now, as its first user would.
    template <typename Work>
    explicit WarmUp(Work work) {
        try {
            thread_ = std::thread{work};
        } catch (const std::system_error&) {
            work();
        }
    }
    WarmUp(const WarmUp&) = delete;
    WarmUp& operator=(const WarmUp&) = delete;
    ~WarmUp() { wait(); }

    // Returns once the work has ended, at once after the first time.
    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

} // namespace kesto
