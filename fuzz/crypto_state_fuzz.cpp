// The crypto state file: what reads writes back within the read buffer and reads again to the same
// state, so normalising twice changes nothing; every refusal is named.
#include "check.hpp"
#include "trading/order_journal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const base::Result<trading::order_journal::Saved> saved =
        trading::order_journal::read(fuzz::text(data, size));
    fuzz::namedIfFailed(saved);
    if (!saved) return 0;
    const std::string written = trading::order_journal::write(*saved);
    fuzz::require(written.size() <= trading::order_journal::readCapacity,
                  "a written state over the read buffer");
    const base::Result<trading::order_journal::Saved> again = trading::order_journal::read(written);
    fuzz::require(again.has_value(), "a written state does not read");
    fuzz::require(*again == *saved, "read, write, read gives another state");
    fuzz::require(trading::order_journal::write(*again) == written, "writing twice gives other bytes");
    return 0;
}
