// The one home of secret key bytes: a fixed 32-byte buffer that is never copied or moved and
// wipes itself when it goes, so a key exists in one place, and only for the call that needs it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kesto {

// Overwrites memory in a way the compiler may not drop as a dead store.
void WipeMemory(void* data, std::size_t size);

class Secret {
public:
    static constexpr std::size_t size = 32;

    Secret() = default;
    explicit Secret(std::span<const std::uint8_t, size> bytes);
    ~Secret() { wipe(); }

    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret(Secret&&) = delete;
    Secret& operator=(Secret&&) = delete;

    std::span<std::uint8_t, size> bytes() { return bytes_; }
    std::span<const std::uint8_t, size> bytes() const { return bytes_; }
    const std::uint8_t* data() const { return bytes_.data(); }

    void wipe() { WipeMemory(bytes_.data(), bytes_.size()); }

private:
    std::array<std::uint8_t, size> bytes_{};
};

} // namespace kesto
