#include "pdf_extract.hpp"

#include "platform/congress_transport/pdf_reader.hpp"

#include <dlfcn.h>

#include <fstream>
#include <iterator>

namespace congress::testing {

namespace {

// The program's PDF reader module, loaded once for the tests.
QivPdfReadPages readPages() {
    static const QivPdfReadPages entry = [] {
        void* module = ::dlopen(QIV_PDF_READER_MODULE, RTLD_NOW | RTLD_LOCAL);
        return module ? reinterpret_cast<QivPdfReadPages>(
                            ::dlsym(module, kesto::congress_transport::pdfReadPagesSymbol))
                      : nullptr;
    }();
    return entry;
}

bool appendPage(void* context, const char* text, size_t size) {
    static_cast<std::string*>(context)->append(text, size);
    return true;
}

} // namespace

std::optional<std::string> extractPdfText(const std::filesystem::path& path) {
    const QivPdfReadPages read = readPages();
    std::ifstream file{path, std::ios::binary};
    if (!read || !file) return std::nullopt;
    const std::string body{std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
    std::string text;
    if (read(body.data(), body.size(), appendPage, &text) != qivPdfReadDone) return std::nullopt;
    return text;
}

} // namespace congress::testing
