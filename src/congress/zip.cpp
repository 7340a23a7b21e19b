// Reading the three ZIP records the index needs (little-endian):
//   end of central directory  "PK\5\6": disks at 4 and 6, total entries at 10, directory
//                             offset at 16, comment length at 20; 22 bytes plus the comment
//   central directory header  "PK\1\2": flags at 8, method at 10, CRC-32 at 16, compressed size
//                             at 20, uncompressed size at 24, name, extra and comment lengths at
//                             28, 30, 32, local header offset at 42; 46 bytes plus the three
//   local file header         "PK\3\4": name and extra lengths at 26 and 28; data after 30 bytes
//                             plus the two
// Sizes, method and CRC come from the central directory alone, so data descriptors do not matter.
#include "congress/zip.hpp"

#include "congress/text_util.hpp"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <new>

namespace congress::zip {
namespace {

// Field offsets within each record.
namespace end_record {
constexpr std::size_t disk = 4, directoryDisk = 6, totalEntries = 10, directoryOffset = 16,
                      commentLength = 20;
} // namespace end_record
namespace central {
constexpr std::size_t flags = 8, method = 10, crc = 16, compressedSize = 20, size = 24, nameLength = 28,
                      extraLength = 30, commentLength = 32, localOffset = 42;
} // namespace central
namespace local {
constexpr std::size_t nameLength = 26, extraLength = 28;
} // namespace local

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::size_t endSize = 22;
constexpr std::size_t maxComment = 0xFFFF;
constexpr std::size_t centralSize = 46;
constexpr std::size_t localSize = 30;
constexpr std::uint16_t zip64Entries = 0xFFFF;
constexpr std::uint16_t encryptedFlag = 0x0001;
constexpr std::uint16_t stored = 0;
constexpr std::uint16_t deflated = 8;
constexpr int rawDeflateWindowBits = -15; // negative: no zlib or gzip wrapper

std::uint16_t u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(u16(bytes, at)) | static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

struct Member {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localOffset = 0;
};

Result<std::size_t> findEnd(std::string_view archive) {
    const std::size_t lowest =
        archive.size() > endSize + maxComment ? archive.size() - endSize - maxComment : 0;
    for (std::size_t at = archive.size() - endSize;; --at) {
        if (u32(archive, at) == endSignature &&
            at + endSize + u16(archive, at + end_record::commentLength) == archive.size())
            return at;
        if (at == lowest) return fail(Error::MalformedArchive);
    }
}

bool isIndexName(std::string_view name) {
    return name.size() >= 4 && text_util::equalsIgnoringCase(name.substr(name.size() - 4), ".xml");
}

Result<Member> findIndexMember(std::string_view archive, std::size_t end) {
    if (u16(archive, end + end_record::disk) != 0 || u16(archive, end + end_record::directoryDisk) != 0)
        return fail(Error::UnsupportedArchive);
    const std::uint16_t total = u16(archive, end + end_record::totalEntries);
    if (total == zip64Entries) return fail(Error::UnsupportedArchive);
    if (total == 0) return fail(Error::MissingIndex);

    std::size_t at = u32(archive, end + end_record::directoryOffset);
    for (std::uint16_t entry = 0; entry < total; ++entry) {
        if (at > archive.size() || archive.size() - at < centralSize || u32(archive, at) != centralSignature)
            return fail(Error::MalformedArchive);
        const std::size_t nameLength = u16(archive, at + central::nameLength);
        const std::size_t recordEnd = at + centralSize + nameLength +
                                      u16(archive, at + central::extraLength) +
                                      u16(archive, at + central::commentLength);
        if (recordEnd > archive.size()) return fail(Error::MalformedArchive);
        if (isIndexName(archive.substr(at + centralSize, nameLength))) {
            return Member{u16(archive, at + central::flags), u16(archive, at + central::method),
                          u32(archive, at + central::crc),   u32(archive, at + central::compressedSize),
                          u32(archive, at + central::size),  u32(archive, at + central::localOffset)};
        }
        at = recordEnd;
    }
    return fail(Error::MissingIndex);
}

Result<std::string_view> memberData(std::string_view archive, const Member& member) {
    if ((member.flags & encryptedFlag) != 0 || (member.method != stored && member.method != deflated))
        return fail(Error::UnsupportedArchive);
    if (member.size == 0 || member.size > maxIndexBytes || member.compressedSize > archive.size())
        return fail(Error::ArchiveTooLarge);
    const std::size_t header = member.localOffset;
    if (header > archive.size() || archive.size() - header < localSize ||
        u32(archive, header) != localSignature)
        return fail(Error::MalformedArchive);
    const std::size_t data = header + localSize + u16(archive, header + local::nameLength) +
                             u16(archive, header + local::extraLength);
    if (data > archive.size() || archive.size() - data < member.compressedSize)
        return fail(Error::MalformedArchive);
    return archive.substr(data, member.compressedSize);
}

struct Inflater {
    z_stream stream{};
    bool open = false;
    ~Inflater() {
        if (open) inflateEnd(&stream);
    }
};

// Inflates exactly `out.size()` bytes; more is `MalformedArchive`, less `EndOfStream`.
Result<void> inflateInto(std::string_view compressed, std::string& out) {
    Inflater inflater;
    z_stream& stream = inflater.stream;
    const int opened = inflateInit2(&stream, rawDeflateWindowBits);
    if (opened == Z_MEM_ERROR) return fail(Error::OutOfMemory);
    if (opened != Z_OK) return fail(Error::InvalidDeflateStream);
    inflater.open = true;

    // Sizes are at most 4 GiB - 1 (32-bit fields), which zlib's counters hold.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&stream, Z_FINISH);
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT) return fail(Error::InvalidDeflateStream);
    if (status == Z_MEM_ERROR) return fail(Error::OutOfMemory);
    if (stream.avail_out != 0) return fail(Error::EndOfStream);
    if (status == Z_STREAM_END) return {};

    // The buffer is full but the stream goes on: one more byte of output means the member is
    // larger than its declared size.
    unsigned char extra = 0;
    stream.next_out = &extra;
    stream.avail_out = 1;
    status = inflate(&stream, Z_FINISH);
    if (stream.avail_out == 0) return fail(Error::MalformedArchive);
    if (status == Z_DATA_ERROR || status == Z_NEED_DICT) return fail(Error::InvalidDeflateStream);
    return {};
}

} // namespace

Result<std::vector<parsers::IndexEntry>> parseHouseZip(std::string_view archive) {
    if (archive.size() < endSize) return fail(Error::MalformedArchive);
    const std::size_t end = TRY(findEnd(archive));
    const Member member = TRY(findIndexMember(archive, end));
    const std::string_view data = TRY(memberData(archive, member));

    std::string xml;
    try {
        xml.resize(member.size);
    } catch (const std::bad_alloc&) {
        return fail(Error::OutOfMemory);
    }
    if (member.method == stored) {
        if (member.compressedSize != member.size) return fail(Error::MalformedArchive);
        std::memcpy(xml.data(), data.data(), data.size());
    } else {
        TRY(inflateInto(data, xml));
    }

    const auto crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(xml.data()),
                           static_cast<uInt>(xml.size()));
    if (crc != member.crc) return fail(Error::ArchiveChecksumMismatch);
    return parsers::parseHouseIndex(xml);
}

} // namespace congress::zip
