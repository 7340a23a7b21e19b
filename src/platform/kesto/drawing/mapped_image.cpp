#include "platform/kesto/drawing/mapped_image.hpp"

#include <sys/mman.h>

#include <climits>
#include <cstddef>

namespace kesto::drawing {
namespace {

// Rows start on 32-bit boundaries, as QImage lays out its own.
constexpr qsizetype rowAlignmentBits = 32;

struct Mapping {
    void* pixels;
    std::size_t bytes;
};

void unmap(void* info) {
    const auto* mapping = static_cast<const Mapping*>(info);
    munmap(mapping->pixels, mapping->bytes);
    delete mapping;
}

} // namespace

QImage MappedImage(QSize size, QImage::Format format) {
    if (size.isEmpty()) return {};
    const qsizetype rowBits =
        static_cast<qsizetype>(size.width()) * QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype rowBytes =
        (rowBits + rowAlignmentBits - 1) / rowAlignmentBits * (rowAlignmentBits / CHAR_BIT);
    const auto bytes = static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(size.height());
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pixels == MAP_FAILED) return {};
    return QImage(static_cast<uchar*>(pixels), size.width(), size.height(), rowBytes, format, unmap,
                  new Mapping{pixels, bytes});
}

} // namespace kesto::drawing
