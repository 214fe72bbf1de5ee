// Material table: phase, imbalance, scale factors and endgame knowledge per signature.
#pragma once
#include <cstdint>

#include "core/types.h"

using SpecialEvalFunction = int (*)();
using ScaleFunction = int (*)();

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
// Each search thread's own MaterialTableSize entries, zero-filled at start and never cleared:
// a signature's entry is rebuilt only when another signature takes its slot. The main
// thread's is a static table; a helper allocates its own as it starts.
extern thread_local constinit MaterialEntry* MaterialTable;
extern thread_local constinit MaterialEntry* currentMaterial;
bool AllocateThreadMaterialTable();
void ReleaseThreadMaterialTable();

MaterialEntry* ProbeMaterial();
// Scale factor (0..64) of the current entry when `c` is the strong side.
int EndgameScale(Color c);
// Quadratic bonus over the piece counts of the current position, White's view.
int Imbalance();
// 0 (bare end game) .. 128 (full middle game) from the total non-pawn material.
int GamePhase(int nonPawnMaterialTotal);
