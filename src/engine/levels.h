// The level of a note in the sound driver's units: volume x expression x
// velocity taken to the power 0.333, bent by a fixed quadratic curve, offset
// by the voice's level, the switches and the sends, then scaled by 87 / 127
// and raised by 40.
#pragma once

#include <cstdint>

#include "engine/conversion.h"
#include "engine/cube_root_steps.h"

// (int) pow(product, 0.333), 0 for a product of 0 or less. Products of
// three values as read (each at most 255) take their step from a table made
// with pow itself; larger ones, which no song gives, call pow.
constexpr std::int32_t kTabledProduct = cube_root::kTabledProduct;
std::int32_t cube_root_step(std::int32_t product);
// The step of the product bent by the quadratic curve.
std::int32_t curve_of_product(std::int32_t product);

// Controllers 91 and 93 of the track.
void set_sends(ConverterState& st, std::int16_t reverb, std::int16_t chorus);

std::int16_t melodic_level(Conversion& cv, int slot);
// key_row: the key's row in the drum set of the track's program, which a hit
// has looked up already; the other form looks it up.
std::int16_t drum_level(Conversion& cv, int slot, const DrumKeyRow& key_row);
std::int16_t drum_level(Conversion& cv, int slot, int key);
