// The crypto state file: what reads writes back within the read buffer and reads again to the same
// state, so normalising twice changes nothing; every refusal is named.
#include "app/crypto/state.hpp"
#include "check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace state = app::crypto::state;
    const base::Result<state::Saved> saved = state::read(fuzz::text(data, size));
    fuzz::namedIfFailed(saved);
    if (!saved) return 0;
    const std::string written = state::write(*saved);
    fuzz::require(written.size() <= state::readCapacity, "a written state over the read buffer");
    const base::Result<state::Saved> again = state::read(written);
    fuzz::require(again.has_value(), "a written state does not read");
    fuzz::require(*again == *saved, "read, write, read gives another state");
    fuzz::require(state::write(*again) == written, "writing twice gives other bytes");
    return 0;
}
