// What the drawings of a piano roll share: text made safe for SVG, the
// colour of a part and where a time stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rzk/svg_layout.h"

// Names are bytes in whatever code the source used; anything that is not
// UTF-8 shows its non-ASCII bytes as '?'.
std::string xml_text(const std::string& text);

// One hue a part, so that the voices of a chord share their colour.
std::string part_colour(std::size_t part, bool drum);

// The system a time falls in (the last one for a time past the end).
std::size_t system_at(const SvgLayout& layout, std::uint64_t time);
// The x of a time within its system.
double time_x(const SvgLayout& layout, const SvgSystem& system, std::uint64_t time);
