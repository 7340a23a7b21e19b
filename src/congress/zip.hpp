// The House yearly index archives: a ZIP archive holding the index as XML. Only the single-disk,
// unencrypted, non-ZIP64 archives with stored or DEFLATE members that the source publishes are
// read; anything else, and any damage, is refused with a named error and never used in part.
#pragma once

#include "congress/parsers.hpp"

#include <string_view>
#include <vector>

namespace congress::zip {

// The largest index member inflated, which bounds the one allocation an archive can cause.
inline constexpr std::uint32_t maxIndexBytes = 64u << 20;

// Finds the first ".xml" member, inflates it in memory, checks its CRC-32 and reads it with
// `parsers::parseHouseIndex`. Errors: `MalformedArchive`, `UnsupportedArchive`,
// `ArchiveTooLarge`, `ArchiveChecksumMismatch`, `MissingIndex`, `EndOfStream` (the data ends
// before the declared size), `InvalidDeflateStream`, `OutOfMemory`, and those of the index parser.
Result<std::vector<parsers::IndexEntry>> parseHouseZip(std::string_view archive);

} // namespace congress::zip
