/*
 * Turns positions into 32-byte records and back, and reads or checks records where they lie
 * without building a position. Piece codes carry no squares of their own: packing and every reader
 * walk the occupancy bits from the lowest up and take the next nibble for each, so all these loops
 * must keep the same order. Rebuilding goes through a FEN string, which leaves the rules of a
 * legal position to SetPosition, and then compares castling rooks with the record's. The result
 * byte can be rewritten later without touching the rest.
 */
#include "learn/packed.h"

#include <string>

#include "core/bits.h"
#include "core/text.h"
#include "search/score.h"

namespace {

// Byte offsets, not sizes: the piece codes start at byte 8 and fill 16 bytes, two codes to a byte,
// up to the state byte.
constexpr int kPieceBytes = 8, kStateByte = 24, kRule50Byte = 25, kMoveNumberByte = 26,
              kScoreByte = 28, kResultByte = 30, kReservedByte = 31;
// One past the last square, 63, so it still fits in the seven bits below the side to move.
constexpr int kNoEnPassant = 64;

// Assembled byte by byte from the top down, so the value does not depend on the machine's byte
// order.
uint64_t ReadU64(const uint8_t* b) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}
void WriteU64(uint8_t* b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The code of the i-th occupied square: i = 5 reads the high half of byte 10. Callers keep i below
// 32, since beyond that the state byte and its neighbours would be read as pieces.
int Nibble(const TrainingRecord& r, int i) {
  const uint8_t byte = r.bytes[kPieceBytes + i / 2];
  return i % 2 == 0 ? byte & 15 : byte >> 4;
}

// A valid code: a colour and a type 1..7.
bool IsPieceCode(int code) { return (code & 7) != 0; }

// The FEN the record describes, or "" when its fields cannot form one. Castling is written with
// file letters (the Shredder form), which names the rook on any file.
std::string RecordFen(const TrainingRecord& r) {
  const Bitboard occupied = ReadU64(r.bytes);
  const int count = PopCount(occupied);
  if (count > 32) return "";
  char board[64] = {};
  std::string white, black;  // castling letters
  Bitboard rest = occupied;
  for (int i = 0; i < count; ++i) {
    const Square s = PopLowest(rest);
    const int code = Nibble(r, i);
    if (!IsPieceCode(code)) return "";
    const Color c = code >> 3;
    int type = code & 7;
    if (type == CastlingRookType) {
      // A castling rook stands on its own back rank; the king is checked by the FEN reader.
      if (RankOf(s) != (c == White ? 0 : 7)) return "";
      (c == White ? white : black) += static_cast<char>((c == White ? 'A' : 'a') + FileOf(s));
      // The mark has become a castling letter by now, and the board part of a FEN knows only an
      // ordinary rook.
      type = Rook;
    }
    board[s] = PieceLetters[MakePiece(c, type)];
  }
  // Slots without a piece must be zero, as PackRecord leaves them.
  for (int i = count; i < 32; ++i)
    if (Nibble(r, i) != 0) return "";

  std::string fen;
  // A FEN starts at the eighth rank, while squares count up from the first, so the ranks run
  // backwards here.
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char piece = board[rank * 8 + file];
      if (!piece) {
        ++empty;
        continue;
      }
      if (empty) fen += static_cast<char>('0' + empty);
      empty = 0;
      fen += piece;
    }
    if (empty) fen += static_cast<char>('0' + empty);
    if (rank > 0) fen += '/';
  }
  // For example 148 is 128 + 20: Black to move, en passant on e3. Values 65 to 127 in the low bits
  // name no square and are refused.
  const int state = r.bytes[kStateByte];
  const int ep = state & 127;
  if (ep > kNoEnPassant) return "";
  fen += state & 128 ? " b " : " w ";
  const std::string rights = white + black;
  fen += rights.empty() ? "-" : rights;
  if (ep == kNoEnPassant) {
    fen += " -";
  } else {
    fen += ' ';
    fen += static_cast<char>('a' + FileOf(ep));
    fen += static_cast<char>('1' + RankOf(ep));
  }
  const int moveNumber = r.bytes[kMoveNumberByte] | (r.bytes[kMoveNumberByte + 1] << 8);
  fen += " " + std::to_string(r.bytes[kRule50Byte]) + " " + std::to_string(moveNumber);
  return fen;
}

// The rooks of the rights p holds, as a set of squares.
Bitboard CastlingRooks(const Position& p) {
  Bitboard rooks = 0;
  for (int i = 0; i < 4; ++i)
    if ((p.castling & (1 << i)) && p.castlingRookSquare[i] >= 0) rooks |= SquareBB[p.castlingRookSquare[i]];
  return rooks;
}

}  // namespace

void PackRecord(const Position& p, int score, int result, TrainingRecord& out) {
  // The piece codes are OR-ed into their bytes below, so these must start at zero; this also sets
  // the reserved byte and the unused slots.
  for (uint8_t& b : out.bytes) b = 0;
  WriteU64(out.bytes, p.occupied);
  const Bitboard castlingRooks = CastlingRooks(p);
  Bitboard rest = p.occupied;
  for (int i = 0; rest; ++i) {
    const Square s = PopLowest(rest);
    int code = p.board[s];
    if (castlingRooks & SquareBB[s]) code = MakePiece(ColorOf(code), CastlingRookType);
    out.bytes[kPieceBytes + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? code : code << 4);
  }
  const int ep = p.epSquare == NoSquare ? kNoEnPassant : p.epSquare;
  out.bytes[kStateByte] = static_cast<uint8_t>((p.sideToMove == Black ? 128 : 0) | ep);
  // Clamped rather than cut to eight bits, where 256 would come back as 0.
  out.bytes[kRule50Byte] = static_cast<uint8_t>(p.rule50 < 0 ? 0 : p.rule50 > 255 ? 255 : p.rule50);
  int moveNumber = (p.gamePly + p.movePlyOffset) / 2;  // as a FEN writes it
  moveNumber = moveNumber < 0 ? 0 : moveNumber > 65535 ? 65535 : moveNumber;
  out.bytes[kMoveNumberByte] = static_cast<uint8_t>(moveNumber);
  out.bytes[kMoveNumberByte + 1] = static_cast<uint8_t>(moveNumber >> 8);
  const int16_t s = static_cast<int16_t>(score < -32768 ? -32768 : score > 32767 ? 32767 : score);
  // The sign survives as two's complement: -2 is stored as the bytes 254, 255, and RecordScore
  // turns them back into -2.
  const uint16_t bits = static_cast<uint16_t>(s);
  out.bytes[kScoreByte] = static_cast<uint8_t>(bits);
  out.bytes[kScoreByte + 1] = static_cast<uint8_t>(bits >> 8);
  out.bytes[kResultByte] = static_cast<uint8_t>(result);
}

bool UnpackRecord(const TrainingRecord& r, Position& p, int& score, int& result) {
  result = RecordResult(r);
  score = RecordScore(r);
  if (result > RecordResultWin || r.bytes[kReservedByte] != 0) return false;
  const std::string fen = RecordFen(r);
  if (fen.empty()) return false;
  // Built aside, so that p is assigned only once every check has passed.
  Position built;
  if (!SetPosition(built, fen).empty()) return false;
  // Every castling rook must have become a right (a second rook on one wing does not).
  const Bitboard marked = [&] {
    Bitboard b = 0, rest = ReadU64(r.bytes);
    for (int i = 0; rest; ++i) {
      const Square s = PopLowest(rest);
      if ((Nibble(r, i) & 7) == CastlingRookType) b |= SquareBB[s];
    }
    return b;
  }();
  if (CastlingRooks(built) != marked) return false;
  p = built;
  return true;
}

// Tests run from the cheapest structural one on, and the count comes first because Nibble has only
// 32 slots to read.
std::string RecordProblem(const TrainingRecord& r) {
  const Bitboard occupied = ReadU64(r.bytes);
  const int count = PopCount(occupied);
  if (count > 32) return std::to_string(count) + " pieces";
  int kings[2] = {0, 0};
  Bitboard rest = occupied;
  for (int i = 0; i < count; ++i) {
    const Square s = PopLowest(rest);
    const int code = Nibble(r, i);
    const int type = code & 7, colour = code >> 3;
    if (!IsPieceCode(code)) return "no piece code on " + SquareToText(s);
    if (type == King) ++kings[colour];
    if (type == Pawn && (RankOf(s) == 0 || RankOf(s) == 7)) return "a pawn on " + SquareToText(s);
    if (type == CastlingRookType && RankOf(s) != (colour == White ? 0 : 7))
      return "a castling rook on " + SquareToText(s);
  }
  for (int i = count; i < 32; ++i)
    if (Nibble(r, i) != 0) return "a piece code past the last piece";
  if (kings[White] != 1) return std::to_string(kings[White]) + " white kings";
  if (kings[Black] != 1) return std::to_string(kings[Black]) + " black kings";
  const int state = r.bytes[kStateByte];
  const int ep = state & 127;
  const bool blackToMove = (state & 128) != 0;
  // The square lies behind a pawn that has just moved two ranks, so it is on the third rank with
  // Black to move and on the sixth with White, and it must be empty.
  if (ep != kNoEnPassant && (ep > kNoEnPassant || RankOf(ep) != (blackToMove ? 2 : 5) || (occupied & SquareBB[ep])))
    return "en passant square " + std::to_string(ep) + " with " + (blackToMove ? "Black" : "White") + " to move";
  const int score = RecordScore(r);
  if (score <= -MateThreshold || score >= MateThreshold) return "score " + std::to_string(score);
  if (RecordResult(r) > RecordResultWin) return "result " + std::to_string(RecordResult(r));
  if (r.bytes[kReservedByte] != 0) return "reserved byte " + std::to_string(r.bytes[kReservedByte]);
  return "";
}

int RecordPieces(const TrainingRecord& r, PieceOnSquare out[32], int& sideToMove) {
  sideToMove = r.bytes[kStateByte] >> 7;
  Bitboard rest = ReadU64(r.bytes);
  int n = 0;
  // The bound protects out when the occupancy of an unchecked record has more than 32 bits set.
  while (rest && n < 32) {
    const Square s = PopLowest(rest);
    int code = Nibble(r, n);
    // The trainer's features know no castling rook, so the mark is dropped and the colour bit
    // kept.
    if ((code & 7) == CastlingRookType) code = (code & 8) | Rook;
    out[n++] = {static_cast<uint8_t>(s), static_cast<uint8_t>(code)};
  }
  return n;
}

bool RecordHasCastling(const TrainingRecord& r) {
  const int n = PopCount(ReadU64(r.bytes));
  for (int k = 0; k < n && k < 32; ++k)
    if ((Nibble(r, k) & 7) == CastlingRookType) return true;
  return false;
}

int RecordScore(const TrainingRecord& r) {
  // The cast through 16 bits restores the sign: 65534 reads as -2.
  return static_cast<int16_t>(static_cast<uint16_t>(r.bytes[kScoreByte] | (r.bytes[kScoreByte + 1] << 8)));
}

int RecordResult(const TrainingRecord& r) { return r.bytes[kResultByte]; }

void SetRecordResult(TrainingRecord& r, int result) { r.bytes[kResultByte] = static_cast<uint8_t>(result); }
