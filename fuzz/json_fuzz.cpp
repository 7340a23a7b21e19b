// JSON text: what parses writes back, compact or indented, as text that parses to the same value,
// and writing that value again gives the same bytes.
#include "check.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const base::Result<json::Value> value = json::parse(input);
    fuzz::namedIfFailed(value);
    if (!value) return 0;
    for (const json::Layout layout : {json::Layout::compact, json::Layout::indented}) {
        const std::string written = json::write(*value, layout);
        const base::Result<json::Value> again = json::parse(written);
        fuzz::require(again.has_value(), "written JSON does not parse");
        fuzz::require(*again == *value, "written JSON parses to another value");
        fuzz::require(json::write(*again, layout) == written, "writing twice gives other bytes");
    }
    return 0;
}
