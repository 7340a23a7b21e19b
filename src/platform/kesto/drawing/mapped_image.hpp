// Images whose pixels live in a mapping of their own rather than on the heap: a canvas's image is
// large and lives as long as its window, and the settings window's, made each time it opens, would
// otherwise leave a hole in the heap that the allocator keeps after the window closes. A large
// image is backed by large pages where the system has them, so that its first frame faults once
// per large page rather than once per ordinary page.
#pragma once

#include <QImage>
#include <QSize>

namespace kesto::drawing {

// An image of `size` in `format`, its pixels unset, given back to the system when the last copy of
// it goes; a null image when the size is empty or the mapping cannot be made.
QImage MappedImage(QSize size, QImage::Format format);

} // namespace kesto::drawing
