// House index archives. With the first byte even the rest is read as an archive: every refusal is
// named. With it odd the rest is an index document, packed here into a well-formed archive,
// stored or deflated by the second byte: the archive then reads exactly as the document does.
#include "check.hpp"
#include "congress/zip.hpp"

#include <zlib.h>

#include <string>

namespace {

namespace parsers = congress::parsers;

void put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::string deflated(std::string_view text) {
    z_stream stream{};
    // -15: raw DEFLATE, as archive members hold it.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fuzz::broken("zlib");
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    fuzz::require(deflate(&stream, Z_FINISH) == Z_STREAM_END, "zlib could not deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// One member "index.xml": local header, data, central directory, end record.
std::string archive(std::string_view text, bool deflate) {
    constexpr std::string_view name = "index.xml";
    const std::string data = deflate ? deflated(text) : std::string{text};
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    const unsigned method = deflate ? 8 : 0;
    const auto fields = [&](std::string& out) {
        put16(out, 0); // flags
        put16(out, method);
        put32(out, 0); // time and date
        put32(out, crc);
        put32(out, static_cast<std::uint32_t>(data.size()));
        put32(out, static_cast<std::uint32_t>(text.size()));
        put16(out, name.size());
        put16(out, 0); // extra
    };
    std::string out;
    put32(out, 0x04034b50);
    put16(out, 20);
    fields(out);
    out += name;
    out += data;
    const auto directory = static_cast<std::uint32_t>(out.size());
    put32(out, 0x02014b50);
    put16(out, 20);
    put16(out, 20);
    fields(out);
    put16(out, 0); // comment
    put16(out, 0); // disk
    put16(out, 0); // internal attributes
    put32(out, 0); // external attributes
    put32(out, 0); // local header offset
    out += name;
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directory;
    put32(out, 0x06054b50);
    put32(out, 0); // disk numbers
    put16(out, 1);
    put16(out, 1);
    put32(out, directorySize);
    put32(out, directory);
    put16(out, 0);
    return out;
}

bool same(const parsers::IndexEntry& a, const parsers::IndexEntry& b) {
    return a.id == b.id && a.firstName == b.firstName && a.lastName == b.lastName && a.suffix == b.suffix &&
           a.filingType == b.filingType && a.stateDistrict == b.stateDistrict && a.date == b.date &&
           a.year == b.year;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view rest = fuzz::text(data + 2, size - 2);
    if (data[0] % 2 == 0) {
        fuzz::namedIfFailed(congress::zip::parseHouseZip(fuzz::text(data + 1, size - 1)));
        return 0;
    }
    const auto fromArchive = congress::zip::parseHouseZip(archive(rest, data[1] % 2 == 1));
    // An empty member is refused as such, whatever an empty document would read as.
    if (rest.empty()) {
        fuzz::require(!fromArchive, "an empty member is read");
        return 0;
    }
    const auto fromDocument = parsers::parseHouseIndex(rest);
    fuzz::namedIfFailed(fromArchive);
    fuzz::require(fromArchive.has_value() == fromDocument.has_value(),
                  "an archive reads unlike its document");
    if (!fromArchive) {
        fuzz::require(fromArchive.error() == fromDocument.error(), "an archive fails unlike its document");
        return 0;
    }
    fuzz::require(fromArchive->size() == fromDocument->size(),
                  "an archive holds other entries than its document");
    for (std::size_t i = 0; i < fromArchive->size(); ++i)
        fuzz::require(same((*fromArchive)[i], (*fromDocument)[i]), "an archive entry unlike its document's");
    return 0;
}
