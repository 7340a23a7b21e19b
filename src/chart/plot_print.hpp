// Fingerprints of the chart's plot layers: everything the bars, volume-free price series and
// sub-pane series of one frame are drawn from, so that the native side copies a layer it kept
// while its fingerprint stays the same, and draws it anew whenever the data, view, size, scale,
// reveal or colours change.
#pragma once

#include "base/hash.hpp"
#include "chart/chart_frame.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace chart::plot_print {

// Whether the plot's layers are kept: not under the order-flow layers, which follow the live
// trades (the bars then change every few frames) and keep copies of their own, as layers do not
// nest.
bool keeps(const chart::State& state);

// What every plot layer of the frame shares: the canvas, colours, horizontal view and reveal, the
// bars by series and revision, and the studies computed from them.
base::Hasher common(const chart_frame::Frame& frame, const chart::State& state);

// Adds a pane's vertical mapping to a fingerprint.
void scale(base::Hasher& print, const chart::Scale& scale);

// The price pane's bars, overlay studies and comparison, drawn with `footprinted` bars narrowed
// and the comparison's `factor`.
std::uint64_t price(const chart_frame::Frame& frame, const chart::State& state,
                    std::span<const std::uint64_t> footprinted, std::optional<double> factor);

} // namespace chart::plot_print
