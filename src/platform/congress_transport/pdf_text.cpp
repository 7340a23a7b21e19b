#include "platform/congress_transport/pdf_text.hpp"

#include "congress/pdf_text.hpp"

#include <QChar>
#include <QLibrary>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace kesto::congress_transport {

namespace {

constexpr std::string_view pdfHeader = "%PDF-";

Extraction failure(std::string_view text) { return {ReplyKind::failure, std::string{text}}; }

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

// The pages gathered so far, each followed by a line feed, within `maxText`.
struct Gathered {
    std::size_t maxText = 0;
    std::string text;
    std::size_t seen = 0;
    bool tooLong = false;
};

bool gatherPage(void* context, const char* data, size_t size) {
    Gathered& gathered = *static_cast<Gathered*>(context);
    std::string page{std::string_view{data, size}};
    std::erase(page, '\0');
    // The page and its line feed must fit beside what was gathered.
    if (page.size() >= gathered.maxText - gathered.text.size()) {
        gathered.tooLong = true;
        return false;
    }
    gathered.text += page;
    gathered.text += '\n';
    if (gathered.seen < minLettersOrDigits)
        gathered.seen += lettersOrDigits(page, minLettersOrDigits - gathered.seen);
    return true;
}

Extraction extract(const PdfReader& reader, std::string_view body, std::size_t maxText) {
    Gathered gathered{.maxText = maxText};
    const std::int32_t read = reader.readPages(body.data(), body.size(), gatherPage, &gathered);
    if (read == qivPdfReadCannotOpen) return failure(cannotOpenText);
    if (read != qivPdfReadDone) return failure(extractionFailedText);
    if (gathered.tooLong) return failure(textTooLongText);
    if (gathered.seen < minLettersOrDigits) return {ReplyKind::pdfWithoutText, {}};
    return {ReplyKind::pdfText, congress::pdf_text::clean(gathered.text)};
}

} // namespace

std::optional<PdfReader> LoadPdfReader(const QString& path) {
    QLibrary library(path);
    if (!library.load()) return std::nullopt;
    // Unloading would pull the code from under a later read; the module stays for the process.
    const PdfReader reader{.readPages =
                               reinterpret_cast<QivPdfReadPages>(library.resolve(pdfReadPagesSymbol))};
    if (!reader.readPages) return std::nullopt;
    return reader;
}

const PdfReader* InstalledPdfReader(const QString& path) {
    static const std::optional<PdfReader> reader = LoadPdfReader(path);
    return reader ? &*reader : nullptr;
}

Extraction ExtractHouseText(const PdfReader* reader, std::string_view body, std::size_t maxText) {
    if (!body.starts_with(pdfHeader)) return failure(notPdfText);
    if (!reader) return failure(readerMissingText);
    try {
        return extract(*reader, body, maxText);
    } catch (const std::exception&) {
        return failure(extractionFailedText);
    }
}

} // namespace kesto::congress_transport
