/*
 * Derives what depends on piece counts alone and stores it per material key in the worker's table.
 * ProbeMaterial finds or rebuilds the entry and leaves it in ev.currentMaterial, which
 * EndgameScale reads, so the probe has to come first for the same position. An entry either names
 * a special evaluator for an exact ending or carries an imbalance and scaling for the general
 * evaluation.
 */
#include "eval/material.h"

#include <algorithm>
#include <initializer_list>
#include <new>

#include "board/position.h"
#include "core/bits.h"
#include "eval/endgames.h"
#include "eval/evalstate.h"

namespace {

// Classes: bishop pair, pawns, knights, bishops, rooks, queens.
constexpr int kOwn[6][6] = {
    {1431, 0, 0, 0, 0, 0},       {45, 35, 0, 0, 0, 0},       {36, 260, -59, 0, 0, 0},
    {6, 98, 4, -24, 0, 0},       {-25, 2, 54, 124, -211, 0}, {-185, 21, 124, 137, -126, -16},
};
// Only the part below the diagonal is read. A term for equal classes would be the same for both
// sides and cancel in the subtraction.
constexpr int kOpp[6][6] = {
    {0, 0, 0, 0, 0, 0},     {35, 0, 0, 0, 0, 0},       {7, 60, 0, 0, 0, 0},
    {62, 62, 42, 0, 0, 0},  {42, 40, 22, -20, 0, 0},   {98, 102, -44, 136, 269, 0},
};

// Each class is weighted by its own count and by the lower classes of both sides. A bare bishop
// pair gives 1431 for the pair and 2 * (6 - 48) = -84 for the bishops, 1347 in all, or 84 after
// the division by 16 in Imbalance.
int ImbalanceOf(const int us[6], const int them[6]) {
  int bonus = 0;
  for (int i = 0; i < 6; ++i) {
    if (!us[i]) continue;
    int v = kOwn[i][i] * us[i];
    for (int j = 0; j < i; ++j) v += kOwn[i][j] * us[j] + kOpp[i][j] * them[j];
    bonus += us[i] * v;
  }
  return bonus;
}

// One side's pieces as a number, a hex digit per type (counts never exceed 10).
constexpr int Sig(int p, int n, int b, int r, int q) { return p | n << 4 | b << 8 | r << 12 | q << 16; }

// Matches exact counts on both sides; one extra pawn and the row no longer applies.
struct Signature {
  int strong, weak;
  SpecialEvalFunction eval[2];  // by colour of the strong side
};
constexpr int kBare = Sig(0, 0, 0, 0, 0);
const Signature kSignatures[] = {
    {Sig(0, 0, 0, 0, 1), kBare, {EvaluateKXK<White>, EvaluateKXK<Black>}},
    {Sig(0, 0, 0, 1, 0), kBare, {EvaluateKXK<White>, EvaluateKXK<Black>}},
    {Sig(0, 1, 1, 0, 0), kBare, {EvaluateKBNK<White>, EvaluateKBNK<Black>}},
    {Sig(0, 2, 0, 0, 0), kBare, {EvaluateKNNK<White>, EvaluateKNNK<Black>}},
    {Sig(1, 0, 0, 0, 0), kBare, {EvaluateKPK<White>, EvaluateKPK<Black>}},
    {Sig(0, 0, 0, 1, 0), Sig(1, 0, 0, 0, 0), {EvaluateKRKP<White>, EvaluateKRKP<Black>}},
    {Sig(0, 0, 0, 1, 0), Sig(0, 0, 1, 0, 0), {EvaluateKRKB<White>, EvaluateKRKB<Black>}},
    {Sig(0, 0, 0, 1, 0), Sig(0, 1, 0, 0, 0), {EvaluateKRKN<White>, EvaluateKRKN<Black>}},
    {Sig(0, 0, 0, 0, 1), Sig(1, 0, 0, 0, 0), {EvaluateKQKP<White>, EvaluateKQKP<Black>}},
    {Sig(0, 0, 0, 0, 1), Sig(0, 0, 0, 1, 0), {EvaluateKQKR<White>, EvaluateKQKR<Black>}},
    {Sig(0, 2, 0, 0, 0), Sig(1, 0, 0, 0, 0), {EvaluateKNNKP<White>, EvaluateKNNKP<Black>}},
};

void ComputeEntry(const Position& pos, MaterialEntry& e) {
  e.key = pos.materialKey;
  // Every field from the slot's former signature that the early return below would leave behind is
  // reset first, except the imbalance.
  e.scaleFactor[White] = e.scaleFactor[Black] = ScaleNormal;
  e.scaleFunction[White] = e.scaleFunction[Black] = nullptr;
  e.specialEval = nullptr;
  const int npm[2] = {pos.nonPawnMaterial[White], pos.nonPawnMaterial[Black]};
  e.phase = static_cast<uint8_t>(GamePhase(npm[White] + npm[Black]));

  int count[2][7];
  int sig[2];
  for (Color c : {White, Black}) {
    for (PieceType t = Pawn; t <= Queen; ++t) count[c][t] = PopCount(pos.PiecesOf(c, t));
    sig[c] = Sig(count[c][Pawn], count[c][Knight], count[c][Bishop], count[c][Rook], count[c][Queen]);
  }
  for (const Signature& s : kSignatures)
    for (Color strong : {White, Black})
      if (sig[strong] == s.strong && sig[strong ^ 1] == s.weak) {
        // The imbalance is not computed on this path, so it has meaning only while specialEval is
        // null.
        e.specialEval = s.eval[strong];
        return;
      }

  // Pawn endings get a scaling function only when one side has no pawns either, which leaves it a
  // bare king.
  if (npm[White] == 0 && npm[Black] == 0) {
    if (count[Black][Pawn] == 0)
      e.scaleFunction[White] = ScalePawnsVsKing<White>;
    else if (count[White][Pawn] == 0)
      e.scaleFunction[Black] = ScalePawnsVsKing<Black>;
  }
  for (Color c : {White, Black}) {
    const Color them = c ^ 1;
    // Without pawns a small lead in pieces rarely wins. A side with 825 against 0 gets 0, 1276
    // against 825 gets 4, and 1276 against 1276 gets 14.
    if (count[c][Pawn] == 0 && npm[c] - npm[them] <= 825)
      e.scaleFactor[c] = npm[c] < 1276 ? 0 : npm[them] <= 825 ? 4 : 14;
  }
  e.imbalance = static_cast<int16_t>(Imbalance(pos));
}

}  // namespace

int GamePhase(int npm) {
  // Clamping keeps the result within 0 to 128, which fits the entry's uint8_t; a total of 9000
  // gives 5085 * 128 / 11343 = 57.
  npm = std::clamp(npm, 3915, 15258);
  return (npm - 3915) * 128 / 11343;
}

int Imbalance(const Position& pos) {
  int classes[2][6];
  for (Color c : {White, Black}) {
    const int bishops = PopCount(pos.PiecesOf(c, Bishop));
    classes[c][0] = bishops >= 2 ? 1 : 0;
    classes[c][1] = PopCount(pos.PiecesOf(c, Pawn));
    classes[c][2] = PopCount(pos.PiecesOf(c, Knight));
    classes[c][3] = bishops;
    classes[c][4] = PopCount(pos.PiecesOf(c, Rook));
    classes[c][5] = PopCount(pos.PiecesOf(c, Queen));
  }
  // Division truncates towards zero, so swapping the colours exactly negates the result.
  return (ImbalanceOf(classes[White], classes[Black]) - ImbalanceOf(classes[Black], classes[White])) / 16;
}

MaterialEntry* ProbeMaterial(const Position& pos, EvalState& ev) {
  // The mask picks a slot from the key's low 13 bits and relies on the table size being a power of
  // two. Different signatures can share a slot, so the full key is compared below.
  MaterialEntry* e = &ev.materialTable[pos.materialKey & (MaterialTableSize - 1)];
  ev.currentMaterial = e;
  if (e->key != pos.materialKey) ComputeEntry(pos, *e);
  return e;
}

int EndgameScale(const Position& pos, EvalState& ev, Color c) {
  const MaterialEntry* e = ev.currentMaterial;
  // A scaling function is asked first; the stored factor stands in when it has no opinion.
  if (e->scaleFunction[c]) {
    const int sf = e->scaleFunction[c](pos, ev);
    if (sf != ScaleNone) return sf;
  }
  return e->scaleFactor[c];
}
