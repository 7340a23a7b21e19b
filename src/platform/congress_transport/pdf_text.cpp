#include "platform/congress_transport/pdf_text.hpp"

#include "congress/pdf_text.hpp"

#include <QChar>
#include <QString>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

namespace kesto::congress_transport {

namespace {

constexpr std::string_view pdfHeader = "%PDF-";

Extraction failure(std::string_view text) { return {ReplyKind::failure, std::string{text}}; }

// The library's complaints about damaged documents are no news to the user.
void ignoreDiagnostics(const std::string&, void*) {}

// Letters and digits of the text, counted up to `enough`.
std::size_t lettersOrDigits(std::string_view utf8, std::size_t enough) {
    std::size_t count = 0;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (const char32_t point : text.toUcs4()) {
        if (count >= enough) break;
        if (QChar::isLetterOrNumber(point)) ++count;
    }
    return count;
}

Extraction extract(std::string_view body, std::size_t maxText) {
    if (body.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return failure(cannotOpenText);
    // The document reads the bytes in place; they outlive it.
    const std::unique_ptr<poppler::document> document{
        poppler::document::load_from_raw_data(body.data(), static_cast<int>(body.size()))};
    if (!document || document->is_locked()) return failure(cannotOpenText);

    std::string text;
    std::size_t seen = 0;
    for (int index = 0; index < document->pages(); ++index) {
        const std::unique_ptr<poppler::page> page{document->create_page(index)};
        std::string pageText;
        if (page) {
            const poppler::byte_array bytes =
                page->text(poppler::rectf{}, poppler::page::raw_order_layout).to_utf8();
            pageText.assign(bytes.begin(), bytes.end());
            std::erase(pageText, '\0');
        }
        // The page and its line feed must fit beside what was gathered.
        if (pageText.size() >= maxText - text.size()) return failure(textTooLongText);
        text += pageText;
        text += '\n';
        if (seen < minLettersOrDigits) seen += lettersOrDigits(pageText, minLettersOrDigits - seen);
    }
    if (seen < minLettersOrDigits) return {ReplyKind::pdfWithoutText, {}};
    return {ReplyKind::pdfText, congress::pdf_text::clean(text)};
}

} // namespace

Extraction ExtractHouseText(std::string_view body, std::size_t maxText) {
    static std::once_flag quieted;
    std::call_once(quieted, [] { poppler::set_debug_error_function(ignoreDiagnostics, nullptr); });
    if (!body.starts_with(pdfHeader)) return failure(notPdfText);
    try {
        return extract(body, maxText);
    } catch (const std::exception&) {
        return failure(extractionFailedText);
    }
}

} // namespace kesto::congress_transport
