#include "app/charts/chart_header.hpp"

#include <algorithm>
#include <vector>

namespace app::chart_header {
namespace {

constexpr std::string_view ellipsis = "\u2026";
// Points below which a shortened name is dropped.
constexpr double minNameWidth = 30;

bool continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

std::string fitted(std::string_view text, double width, const Measure& measure) {
    if (measure(text) <= width) return std::string{text};
    if (measure(ellipsis) > width) return {};
    std::vector<std::size_t> ends; // byte length of each start of whole characters
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!continuation(text[i])) ends.push_back(i);
    const auto cut = [&](std::size_t characters) {
        std::string_view start = text.substr(0, characters == 0 ? 0 : ends[characters - 1]);
        while (!start.empty() && start.back() == ' ') start.remove_suffix(1);
        return std::string{start} + std::string{ellipsis};
    };
    // The most characters that fit with the ellipsis, by bisection.
    std::size_t low = 0, high = ends.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(cut(mid)) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return cut(low);
}

std::string firstFitting(std::span<const std::string> forms, double width, const Measure& measure) {
    for (const std::string& form : forms)
        if (measure(form) <= width) return form;
    return forms.empty() ? std::string{} : fitted(forms.back(), width, measure);
}

TitleRow titleRow(const TitleTexts& texts, double left, double right, double gap,
                  const TitleMeasures& measures) {
    const double room = std::max(right - left, 0.0);
    const double titleWidth = measures.title(texts.title);
    // The longest form of the source that leaves the whole name beside the key; else the shortest
    // form that fits beside the key, and the name takes what is left.
    const double nameWidth = texts.name.empty() ? 0 : measures.name(texts.name) + gap;
    std::string_view source;
    double sourceWidth = 0;
    for (const std::string_view form : texts.sources) {
        const double width = measures.source(form);
        if (titleWidth + gap + nameWidth + width <= room) {
            source = form;
            sourceWidth = width;
            break;
        }
    }
    if (source.empty() && !texts.sources.empty()) {
        const double width = measures.source(texts.sources.back());
        if (titleWidth + gap + width <= room) {
            source = texts.sources.back();
            sourceWidth = width;
        }
    }
    if (source.empty() && !texts.sources.empty()) {
        const double width = measures.source(texts.sources.back());
        if (width <= room) {
            source = texts.sources.back();
            sourceWidth = width;
        }
    }

    TitleRow row;
    row.title = fitted(texts.title, source.empty() ? room : room - gap - sourceWidth, measures.title);
    if (!source.empty()) {
        row.source = std::string{source};
        row.sourceX = right - sourceWidth;
    }
    row.nameX = left + (row.title.empty() ? 0 : measures.title(row.title) + gap);
    const double nameRoom = (source.empty() ? right : row.sourceX - gap) - row.nameX;
    if (nameRoom >= minNameWidth) row.name = fitted(texts.name, nameRoom, measures.name);
    // An ellipsis alone says nothing.
    if (row.title == ellipsis) row.title.clear();
    if (row.name == ellipsis) row.name.clear();
    return row;
}

Segments segmentRow(const SegmentWidths& widths, double left, double right) {
    if (left + widths.segments <= right) return Segments::rows;
    if (left + 2 * (widths.choice + widths.gap) + widths.range <= right) return Segments::bothChoices;
    if (left + widths.choice + widths.gap + widths.range <= right) return Segments::intervalChoice;
    if (left + widths.range <= right) return Segments::rangeOnly;
    return Segments::none;
}

} // namespace app::chart_header
