// The training record: one position in 32 bytes with its search score and the game's result,
// both from the side to move's view. Data files are plain runs of records, no header.
//
// Layout (little-endian): bytes 0-7 occupancy (bit n = square n); bytes 8-23 a 4-bit piece code
// per occupied square in ascending square order, low nibble first (code = colour * 8 + type,
// type 7 = a rook that still carries a castling right); byte 24 side to move in bit 7 and the
// en passant square in bits 0-6 (64: none); byte 25 halfmove clock (capped at 255); bytes 26-27
// fullmove number; bytes 28-29 score (int16); byte 30 result (0 loss, 1 draw, 2 win); byte 31 0.
#pragma once
#include <cstdint>
#include <string>

#include "board/position.h"
#include "eval/netfile.h"

struct TrainingRecord {
  uint8_t bytes[32];
};
static_assert(sizeof(TrainingRecord) == 32, "records are read and written as 32-byte blocks");

constexpr int RecordResultLoss = 0, RecordResultDraw = 1, RecordResultWin = 2;
// The piece code of a rook whose square names a castling right.
constexpr int CastlingRookType = 7;

// Packs p; the score is clamped to int16, the result taken as given (0..2).
void PackRecord(const Position& p, int score, int result, TrainingRecord& out);
// Rebuilds the position (keys, castling set-up and all) from a record; false, with p, score and
// result unspecified, when the record cannot be a legal position or holds a bad field.
bool UnpackRecord(const TrainingRecord& r, Position& p, int& score, int& result);

// Why a record cannot be a training position, without building one (fast enough for every
// record of a file): "" when its fields hold together, else the first fault found. Checked:
// the piece codes and the slots past the last piece, one king of each colour, no pawn on the
// first or last rank, castling rooks on their own back rank, an en passant square the side to
// move could take on, a score outside the mate range, the result and the reserved byte.
std::string RecordProblem(const TrainingRecord& r);

// The pieces of a record without building a position, for the trainer. Returns the count;
// codes are not checked here (UnpackRecord does that).
int RecordPieces(const TrainingRecord& r, PieceOnSquare out[32], int& sideToMove);
// Whether any rook of the record still carries a castling right.
bool RecordHasCastling(const TrainingRecord& r);
int RecordScore(const TrainingRecord& r);
int RecordResult(const TrainingRecord& r);
// The result is known only when the game is over, after the record was packed.
void SetRecordResult(TrainingRecord& r, int result);
