// A fixed number of threads, each serving one connection of a local server: a place whose thread
// has finished is reaped when a new connection takes it, and every thread is joined at the end, so
// that none outlives the server.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace kesto {

template <std::size_t Count>
class ConnectionWorkers {
public:
    // `name` names each thread in a debugger and in /proc (at most 15 characters).
    explicit ConnectionWorkers(const char* name) : name_(name) {}
    ConnectionWorkers(const ConnectionWorkers&) = delete;
    ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;
    ~ConnectionWorkers() { join(); }

    // Runs work(place) on a thread of its own in a free place (0 to Count - 1) and returns the
    // place; none when every place is busy or no thread could start. One thread starts them all.
    template <typename Work>
    std::optional<std::size_t> start(Work work) {
        for (std::size_t place = 0; place < Count; ++place) {
            Worker& worker = workers_[place];
            if (worker.thread.joinable()) {
                if (!worker.done.load()) continue;
                worker.thread.join();
            }
            worker.done = false;
            try {
                worker.thread =
                    std::thread([&done = worker.done, name = name_, place, work = std::move(work)] {
                        ::pthread_setname_np(::pthread_self(), name);
                        work(place);
                        done = true;
                    });
            } catch (const std::system_error&) {
                return std::nullopt;
            }
            return place;
        }
        return std::nullopt;
    }

    // Waits for every thread. The caller has first woken those that wait on a peer.
    void join() {
        for (Worker& worker : workers_)
            if (worker.thread.joinable()) worker.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    const char* name_;
    std::array<Worker, Count> workers_;
};

} // namespace kesto
