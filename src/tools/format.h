// Number, time and speed texts shared by the test tools' tables.
#pragma once
#include <cstdint>
#include <string>

// Thousands separated by ","; right-aligned to `width` when it is positive (never cut).
std::string FormatCount(int64_t value, int width);
// Negative width: right-aligned to -width; positive: left-aligned to width; never cut.
std::string PadText(const std::string& text, int width);
// 1h01m01.001, 1m01.234, 1.234, 0.000.
std::string FormatTime(int64_t ms);
// Nodes per second with "k" / "M" units and three significant digits; "o-o" for 0 ms.
std::string FormatSpeed(int64_t ms, uint64_t nodes);
