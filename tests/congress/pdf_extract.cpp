#include "pdf_extract.hpp"

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

namespace congress::testing {

std::optional<std::string> extractPdfText(const std::filesystem::path& path) {
    const std::unique_ptr<poppler::document> document{poppler::document::load_from_file(path.string())};
    if (!document || document->is_locked()) return std::nullopt;
    std::string text;
    for (int index = 0; index < document->pages(); ++index) {
        const std::unique_ptr<poppler::page> page{document->create_page(index)};
        if (!page) return std::nullopt;
        const poppler::byte_array bytes =
            page->text(poppler::rectf{}, poppler::page::raw_order_layout).to_utf8();
        text.append(bytes.data(), bytes.size());
    }
    return text;
}

} // namespace congress::testing
