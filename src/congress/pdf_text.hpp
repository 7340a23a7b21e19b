// The text of a House report PDF as the parser expects it. The platform extracts each page in
// raw order (the one layout that keeps a transaction on one line), joins the pages, and passes
// the result through `clean`.
#pragma once

#include <string>
#include <string_view>

namespace congress::pdf_text {

// Drops NUL bytes and form feeds, and the blanks between a detail label and its colon, so
// "F S : New" reads "F S: New" as the form shows it.
std::string clean(std::string_view extracted);

} // namespace congress::pdf_text
