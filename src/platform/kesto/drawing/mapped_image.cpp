#include "platform/kesto/drawing/mapped_image.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>

namespace kesto::drawing {
namespace {

// Rows start on 32-bit boundaries, as QImage lays out its own.
constexpr qsizetype rowAlignmentBits = 32;
// The size of the pages the system can back a large mapping with: a canvas's first frame touches
// every pixel, and one fault per such page costs far less than one per ordinary page.
constexpr std::uintptr_t largePageBytes = std::uintptr_t{2} << 20;

struct Mapping {
    void* pixels;
    std::size_t bytes;
};

void unmap(void* info) {
    const auto* mapping = static_cast<const Mapping*>(info);
    munmap(mapping->pixels, mapping->bytes);
    delete mapping;
}

void* mapAnonymous(std::size_t bytes) {
    return mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// `bytes` of zeroed memory; from a large page's boundary, and asked to be backed by large pages,
// when they are at least one large page.
void* mapPixels(std::size_t bytes) {
    if (bytes < largePageBytes) return mapAnonymous(bytes);
    // Mapped a large page longer, then cut to start on a boundary.
    const std::size_t span = bytes + largePageBytes;
    void* const mapped = mapAnonymous(span);
    if (mapped == MAP_FAILED) return MAP_FAILED;
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (first + largePageBytes - 1) / largePageBytes * largePageBytes;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t end = start + (bytes + page - 1) / page * page;
    if (start > first) munmap(mapped, start - first);
    if (first + span > end) munmap(reinterpret_cast<void*>(end), first + span - end);
    auto* const pixels = reinterpret_cast<void*>(start);
    // Only advice: without large pages the mapping serves as it is.
    madvise(pixels, bytes, MADV_HUGEPAGE);
    return pixels;
}

} // namespace

QImage MappedImage(QSize size, QImage::Format format) {
    if (size.isEmpty()) return {};
    const qsizetype rowBits =
        static_cast<qsizetype>(size.width()) * QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype rowBytes =
        (rowBits + rowAlignmentBits - 1) / rowAlignmentBits * (rowAlignmentBits / CHAR_BIT);
    const auto bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(size.height());
    void* pixels = mapPixels(bytes);
    if (pixels == MAP_FAILED) return {};
    return QImage(static_cast<uchar*>(pixels), size.width(), size.height(), rowBytes, format, unmap,
                  new Mapping{pixels, bytes});
}

} // namespace kesto::drawing
