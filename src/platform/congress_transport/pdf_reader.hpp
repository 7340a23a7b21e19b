// The PDF reader: Poppler behind a module of its own that the fetcher loads when it reads its first
// disclosure PDF, so that start-up never maps Poppler and the libraries it links. The interface is
// plain C so that the module is found by name with dlopen; no exception crosses it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// How reading a document ended.
enum QivPdfRead : int32_t {
    // Every page was handed over, or the reader of the pages stopped it.
    qivPdfReadDone = 0,
    // The bytes are no document that can be opened, or it is locked.
    qivPdfReadCannotOpen = 1,
    // The library failed while reading.
    qivPdfReadFailed = 2,
};

// Takes the UTF-8 text of the next page, in raw order (empty for a page that cannot be made);
// false stops the reading.
using QivPdfPage = bool (*)(void* context, const char* text, size_t size);
// Reads the document in `data` in place, handing each page's text to `page` in order.
using QivPdfReadPages = int32_t (*)(const char* data, size_t size, QivPdfPage page, void* context);

} // extern "C"

namespace kesto::congress_transport {

inline constexpr const char* pdfReaderModuleName = "libqiv_pdf_reader.so";
inline constexpr const char* pdfReadPagesSymbol = "qiv_pdf_read_pages";

} // namespace kesto::congress_transport
