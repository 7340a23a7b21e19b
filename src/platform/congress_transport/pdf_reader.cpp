#include "platform/congress_transport/pdf_reader.hpp"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <limits>
#include <memory>
#include <mutex>

namespace {

// The library's complaints about damaged documents are no news to the user.
void ignoreDiagnostics(const std::string&, void*) {}

int32_t readPages(const char* data, size_t size, QivPdfPage take, void* context) {
    if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return qivPdfReadCannotOpen;
    // The document reads the bytes in place; they outlive it.
    const std::unique_ptr<poppler::document> document{
        poppler::document::load_from_raw_data(data, static_cast<int>(size))};
    if (!document || document->is_locked()) return qivPdfReadCannotOpen;
    for (int index = 0; index < document->pages(); ++index) {
        const std::unique_ptr<poppler::page> page{document->create_page(index)};
        poppler::byte_array bytes;
        if (page) bytes = page->text(poppler::rectf{}, poppler::page::raw_order_layout).to_utf8();
        if (!take(context, bytes.data(), bytes.size())) break;
    }
    return qivPdfReadDone;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t qiv_pdf_read_pages(const char* data, size_t size,
                                                                             QivPdfPage take, void* context) {
    static std::once_flag quieted;
    try {
        std::call_once(quieted, [] { poppler::set_debug_error_function(ignoreDiagnostics, nullptr); });
        return readPages(data, size, take, context);
    } catch (...) {
        return qivPdfReadFailed;
    }
}
