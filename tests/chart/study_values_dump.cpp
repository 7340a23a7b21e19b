// Prints the study values the chart computes for bars it is given, so that tests/studies can hold
// them against an independent implementation. Reads one JSON object from standard input:
//   {"bars":[[time,open,high,low,close,volume],...],"studies":"SMA 20; RSI 14","anchor":"day"}
// and writes {"studies":[{"label":"SMA 20","points":[[value,upper,lower,signal,histogram],...]}]},
// a value that is not yet known as null.
#include "chart/chart_studies.hpp"
#include "chart/study_values.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using chart::study_values::VwapAnchor;
using market::market_types::Bar;

double numberOf(const json::Value& value) {
    if (const double* d = value.asFloat()) return *d;
    if (const std::int64_t* i = value.asInteger()) return static_cast<double>(*i);
    return std::nan("");
}

VwapAnchor anchorOf(const json::Value* value) {
    const std::string* text = value ? value->asString() : nullptr;
    if (text && *text == "day") return VwapAnchor::day;
    if (text && *text == "year") return VwapAnchor::year;
    return VwapAnchor::month;
}

void writeValue(json::Writer& out, double value) {
    if (std::isfinite(value)) {
        out.floating(value);
    } else {
        out.null();
    }
}

int fail(std::string_view what) {
    std::cerr << "error: " << what << '\n';
    return 1;
}

} // namespace

int main() {
    const std::string input{std::istreambuf_iterator<char>{std::cin}, {}};
    const base::Result<json::Value> request = json::parse(input);
    if (!request) return fail(base::errorName(request.error()));
    const json::Value* rows = request->find("bars");
    const json::Value* text = request->find("studies");
    if (!rows || !rows->asArray() || !text || !text->asString()) return fail("expected bars and studies");

    std::vector<Bar> bars;
    for (const json::Value& row : *rows->asArray()) {
        const json::Array* fields = row.asArray();
        if (!fields || fields->size() != 6) return fail("a bar is six numbers");
        bars.push_back({static_cast<std::int64_t>(numberOf((*fields)[0])), numberOf((*fields)[1]),
                        numberOf((*fields)[2]), numberOf((*fields)[3]), numberOf((*fields)[4]),
                        numberOf((*fields)[5])});
    }
    const base::Result<chart::chart_studies::List> studies =
        chart::chart_studies::parseList(*text->asString());
    if (!studies) return fail(base::errorName(studies.error()));
    const auto points = chart::study_values::compute(bars, *studies, anchorOf(request->find("anchor")));
    if (!points) return fail(base::errorName(points.error()));

    json::Writer out;
    out.beginObject();
    out.key("studies");
    out.beginArray();
    for (std::size_t s = 0; s < studies->size(); ++s) {
        out.beginObject();
        out.member("label", chart::chart_studies::label((*studies)[s]));
        out.key("points");
        out.beginArray();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const chart::study_values::StudyPoint& p = (*points)[s * bars.size() + i];
            out.beginArray();
            for (const double v : {p.value, p.upper, p.lower, p.signal, p.histogram}) writeValue(out, v);
            out.endArray();
        }
        out.endArray();
        out.endObject();
    }
    out.endArray();
    out.endObject();
    std::cout << out.text() << '\n';
    return 0;
}
