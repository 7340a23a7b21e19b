#include "congress/zip.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

namespace congress::zip {
namespace {

using base::Error;

constexpr std::string_view indexXml =
    "<FinancialDisclosure><Member><Last>Allen</Last><First>Richard W.</First><FilingType>P</FilingType>"
    "<StateDst>GA12</StateDst><Year>2025</Year><FilingDate>1/16/2025</FilingDate><DocID>20026537</DocID></"
    "Member>"
    "<Member><Last>NoId</Last><DocID></DocID></Member></FinancialDisclosure>";

std::string deflated(std::string_view data) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::uint32_t crcOf(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct Entry {
    std::string name = "2023FD.xml";
    std::string data{indexXml};
    std::uint16_t method = 8;
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> size; // declared uncompressed size, when not the data's
    std::optional<std::uint32_t> crc;
};

struct Archive {
    std::vector<Entry> entries{Entry{}};
    std::string comment;
    std::optional<std::uint16_t> total;
    std::optional<std::uint32_t> localOffset;
};

void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

std::string build(const Archive& archive) {
    std::string out;
    std::string directory;
    for (const Entry& entry : archive.entries) {
        const std::string payload = entry.method == 8 ? deflated(entry.data) : entry.data;
        const std::uint32_t crc = entry.crc.value_or(crcOf(entry.data));
        const std::uint32_t size = entry.size.value_or(static_cast<std::uint32_t>(entry.data.size()));
        const auto offset = static_cast<std::uint32_t>(out.size());

        put32(out, 0x04034b50);
        put16(out, 20), put16(out, entry.flags), put16(out, entry.method), put32(out, 0);
        put32(out, 0), put32(out, 0), put32(out, 0); // sizes and CRC live in the directory
        put16(out, static_cast<std::uint32_t>(entry.name.size())), put16(out, 0);
        out += entry.name + payload;

        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, entry.flags),
            put16(directory, entry.method);
        put32(directory, 0), put32(directory, crc),
            put32(directory, static_cast<std::uint32_t>(payload.size()));
        put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(entry.name.size())), put16(directory, 0),
            put16(directory, 0);
        put16(directory, 0), put16(directory, 0), put32(directory, 0);
        put32(directory, archive.localOffset.value_or(offset));
        directory += entry.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    const std::uint16_t total = archive.total.value_or(static_cast<std::uint16_t>(archive.entries.size()));
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0), put16(out, total), put16(out, total);
    put32(out, static_cast<std::uint32_t>(directory.size())), put32(out, directoryOffset);
    put16(out, static_cast<std::uint32_t>(archive.comment.size()));
    return out + archive.comment;
}

// The name of the error, or "" for success.
template <typename T>
std::string_view failure(const base::Result<T>& result) {
    return result ? std::string_view{} : base::errorName(result.error());
}

TEST(ParseHouseZip, ReadsTheIndexMember) {
    Archive archive;
    archive.entries = {Entry{.name = "readme.txt", .data = "not the index"}, Entry{.name = "2023FD.XML"}};
    archive.comment = std::string(100, 'c');
    const auto entries = parseHouseZip(build(archive));
    ASSERT_TRUE(entries) << base::errorName(entries.error());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].id, "20026537");
    EXPECT_EQ((*entries)[0].lastName, "Allen");
    EXPECT_EQ((*entries)[0].filingType, "P");
    EXPECT_EQ((*entries)[0].stateDistrict, "GA12");
    EXPECT_EQ((*entries)[0].year, 2025);
    EXPECT_EQ((*entries)[0].date, "2025-01-16");

    EXPECT_TRUE(parseHouseZip(build({.entries = {Entry{.method = 0}}})));
    EXPECT_EQ(parseHouseZip(build(archive) + "x").error(), Error::MalformedArchive);
}

TEST(ParseHouseZip, RefusesWhatItDoesNotRead) {
    const std::string big(zip::maxIndexBytes, ' ');
    const std::pair<Archive, Error> cases[] = {
        {{.entries = {Entry{.name = "2023FD.txt"}}}, Error::MissingIndex},
        {{.entries = {}}, Error::MissingIndex},
        {{.entries = {Entry{.size = static_cast<std::uint32_t>(indexXml.size()) - 1}}},
         Error::MalformedArchive},
        {{.entries = {Entry{.size = static_cast<std::uint32_t>(indexXml.size()) + 1}}}, Error::EndOfStream},
        {{.entries = {Entry{.crc = crcOf(indexXml) ^ 1}}}, Error::ArchiveChecksumMismatch},
        {{.entries = {Entry{.method = 0, .size = static_cast<std::uint32_t>(indexXml.size()) + 1}}},
         Error::MalformedArchive},
        {{.entries = {Entry{.flags = 1}}}, Error::UnsupportedArchive},
        {{.entries = {Entry{.method = 12}}}, Error::UnsupportedArchive},
        {{.total = 0xFFFF}, Error::UnsupportedArchive},
        {{.entries = {Entry{.size = 0}}}, Error::ArchiveTooLarge},
        {{.entries = {Entry{.size = zip::maxIndexBytes + 1}}}, Error::ArchiveTooLarge},
        {{.entries = {Entry{.data = "<Other/>", .method = 0}}}, Error::MalformedResponse},
        {{.entries = {Entry{.data = big}}}, Error::MalformedResponse}, // 64 MiB is still read
    };
    for (const auto& [archive, error] : cases) {
        EXPECT_EQ(failure(parseHouseZip(build(archive))), base::errorName(error));
    }
}

TEST(ParseHouseZip, SurvivesDamagedAndExplosiveArchives) {
    const std::string good = build({});
    const std::size_t directory = good.find("PK\1\2");

    std::string badDeflate = good;
    badDeflate[30 + 10] = '\xff'; // inside the member's DEFLATE data
    badDeflate[30 + 11] = '\xff';

    std::string farDirectory = good;
    farDirectory[good.size() - 6] = '\x7f'; // directory offset far beyond the end

    std::string hugeCompressed = good;
    hugeCompressed[directory + 23] = '\x7f'; // compressed size beyond the archive

    // A small member that inflates to far more than it declares stops at the first extra byte.
    const std::string bomb = build({.entries = {Entry{.data = std::string(32u << 20, 'a'), .size = 1024}}});

    const std::pair<std::string, Error> cases[] = {
        {"", Error::MalformedArchive},
        {std::string(21, 'P'), Error::MalformedArchive},
        {good.substr(0, good.size() - 1), Error::MalformedArchive},
        {good.substr(directory), Error::MalformedArchive},
        {build({.entries = {Entry{.name = "a.txt"}}, .total = 0xFFFE}), Error::MalformedArchive},
        {build({.localOffset = 7}), Error::MalformedArchive},
        {farDirectory, Error::MalformedArchive},
        {hugeCompressed, Error::ArchiveTooLarge},
        {badDeflate, Error::InvalidDeflateStream},
        {bomb, Error::MalformedArchive},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(failure(parseHouseZip(cases[i].first)), base::errorName(cases[i].second)) << "case " << i;
}

} // namespace
} // namespace congress::zip
