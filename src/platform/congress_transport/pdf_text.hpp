// The text of a House report PDF as the disclosure parser reads it: every page in raw order (the
// one layout that keeps a transaction on one line) with a line feed after it, cleaned of NULs,
// form feeds and the blanks before a label's colon. Runs off the main thread on its own copy of
// the body; the pages come from the PDF reader module.
#pragma once

#include "platform/congress_transport/pdf_reader.hpp"
#include "platform/congress_transport/request.hpp"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesto::congress_transport {

// The most text extracted from one document.
inline constexpr std::size_t maxTextBytes = 8'388'608;
// A document with fewer letters and digits than this has no text layer (a scan).
inline constexpr std::size_t minLettersOrDigits = 40;

inline constexpr std::string_view notPdfText =
    "House response is not a PDF; it may be an access or consent page.";
inline constexpr std::string_view cannotOpenText = "PDFKit could not open the House disclosure PDF.";
inline constexpr std::string_view textTooLongText = "Extracted House PDF text exceeded the 8 MiB limit.";
inline constexpr std::string_view extractionFailedText =
    "PDFKit failed while extracting the House disclosure text.";

// The entry of a loaded PDF reader module; the module stays loaded for the process.
struct PdfReader {
    QivPdfReadPages readPages = nullptr;
};

// What a PDF fails with when there is no reader: the program's installation is at fault, not the
// document.
inline constexpr std::string_view readerMissingText =
    "The PDF reader module of qiv is missing or damaged; reinstall qiv to read House disclosures.";

// Loads the module at `path`; none when it is missing, is no library, or lacks the entry.
std::optional<PdfReader> LoadPdfReader(const QString& path);
// The program's own module at `path`, the same in every call: loaded by the first (from any
// thread) and kept for the process; null when it cannot be.
const PdfReader* InstalledPdfReader(const QString& path);

struct Extraction {
    ReplyKind kind = ReplyKind::failure;
    // The text for pdfText, nothing for pdfWithoutText, the failure text for failure.
    std::string bytes;
};

// Reads the body as a House report PDF with `reader`; without one, a PDF fails with
// readerMissingText. `maxText` bounds the gathered text, line feeds included.
Extraction ExtractHouseText(const PdfReader* reader, std::string_view body,
                            std::size_t maxText = maxTextBytes);

} // namespace kesto::congress_transport
