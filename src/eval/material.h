// Material table: phase, imbalance, scale factors and endgame knowledge per signature.
#pragma once
#include <cstdint>

#include "core/types.h"

struct Position;
struct EvalState;

using SpecialEvalFunction = int (*)(const Position&, EvalState&);
using ScaleFunction = int (*)(const Position&, EvalState&);

// Scale answers: 64 leaves the end-game half as it is, 0 makes it a draw, and 255 (only
// from a scaling function) means "no opinion, use the stored factor".
constexpr int ScaleNormal = 64;
constexpr int ScaleDraw = 0;
constexpr int ScaleNone = 255;

struct MaterialEntry {
  uint64_t key;
  int16_t imbalance;
  uint8_t phase;
  SpecialEvalFunction specialEval;
  ScaleFunction scaleFunction[2];
  uint8_t scaleFactor[2];
};

constexpr int MaterialTableSize = 8192;
// Each worker's own MaterialTableSize entries (EvalState), zero-filled at start and cleared
// only for a new game: a signature's entry is rebuilt when another signature takes its slot.

MaterialEntry* ProbeMaterial(const Position& pos, EvalState& ev);
// Scale factor (0..64) of the current entry when `c` is the strong side.
int EndgameScale(const Position& pos, EvalState& ev, Color c);
// Quadratic bonus over the piece counts of the current position, White's view.
int Imbalance(const Position& pos);
// 0 (bare end game) .. 128 (full middle game) from the total non-pawn material.
int GamePhase(int nonPawnMaterialTotal);
