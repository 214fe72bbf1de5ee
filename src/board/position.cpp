#include "board/position.h"

#include "board/castling.h"
#include "board/zobrist.h"
#include "core/bits.h"
#include "core/text.h"
#include "board/psqt.h"

namespace {

// Bounds for the FEN clocks: the halfmove clock never needs more than the fifty-move
// window, and the move number stays far below anything that could overflow gamePly.
constexpr int64_t kMaxFenRule50 = 100;
constexpr int64_t kMaxFenMoveNumber = 100000;

void PutPiece(Position& pos, Piece p, Square s) {
  pos.board[s] = p;
  pos.colorBB[ColorOf(p)] |= SquareBB[s];
  if (TypeOf(p) != King) pos.pieceBB[TypeOf(p) - 1] |= SquareBB[s];
}

// Pieces beyond the initial set must have come from pawns: a side can never hold more
// promoted pieces than it has lost pawns. This also keeps every piece count within the
// material-key tables and every move list within its size.
bool MaterialReachable(const Position& pos, Color c) {
  int extra = 0;
  const int initial[6] = {0, 0, 2, 2, 2, 1};
  for (PieceType t = Knight; t <= Queen; ++t) {
    int n = PopCount(pos.PiecesOf(c, t));
    if (n > initial[t]) extra += n - initial[t];
  }
  return extra + PopCount(pos.PiecesOf(c, Pawn)) <= 8;
}

}  // namespace

int Position::NonPawnMaterialOf(Color c) const {
  return 2538 * PopCount(PiecesOf(c, Queen)) + 1276 * PopCount(PiecesOf(c, Rook)) +
         825 * PopCount(PiecesOf(c, Bishop)) + 781 * PopCount(PiecesOf(c, Knight));
}

uint64_t ComputeKey(const Position& pos) {
  uint64_t k = 0;
  for (Square s = 0; s < 64; ++s)
    if (pos.board[s]) k ^= PieceKey(ColorOf(pos.board[s]), TypeOf(pos.board[s]), s);
  if (pos.epSquare != NoSquare) k ^= ZobristEnPassant[pos.epSquare];
  k ^= CastlingKey(pos, pos.castling);
  if (pos.sideToMove == Black) k ^= ZobristSide;
  return k;
}

uint64_t ComputePawnKey(const Position& pos) {
  uint64_t k = 0;
  for (Color c = White; c <= Black; ++c)
    for (Bitboard b = pos.PiecesOf(c, Pawn); b; b &= b - 1) k ^= PieceKey(c, Pawn, LowestBit(b));
  return k;
}

uint64_t ComputeMaterialKey(const Position& pos) {
  uint64_t k = 0;
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= Queen; ++t) k ^= MaterialKey(c, t, PopCount(pos.PiecesOf(c, t)));
  return k;
}

std::string SetPosition(Position& pos, const std::string& fen) {
  // 1. Reset.
  pos = Position{};
  ClearCastlingSetup(pos);
  pos.kingSquare[White] = pos.kingSquare[Black] = NoSquare;
  pos.epSquare = NoSquare;
  pos.sideToMove = White;
  pos.gamePly = 1;

  std::string source = fen;

  // 2. Piece placement: expand digits, check the slashes and the length.
  std::string placement = NextToken(source, ' ');
  std::string expanded;
  for (char c : placement) {
    if (c >= '1' && c <= '8')
      expanded.append(static_cast<size_t>(c - '0'), ' ');
    else
      expanded += c;
  }
  if (expanded.size() < 63) return "Illegal board definition";
  for (size_t p = 9; p <= 63; p += 9)
    if (expanded[p - 1] != '/') return "Illegal board definition";
  std::string squares;
  for (char c : expanded)
    if (c != '/') squares += c;
  if (squares.size() != 64) return "Illegal board definition";

  // 3. Walk a8..h8, a7..h7, ..., a1..h1.
  for (int i = 0; i < 64; ++i) {
    char c = squares[i];
    if (c == ' ') continue;
    Square s = (7 - i / 8) * 8 + i % 8;
    Piece p = PieceFromChar(c);
    if (p == 0) return std::string("Illegal character \"") + c + "\" in board definition";
    if (TypeOf(p) == King) {
      if (pos.kingSquare[ColorOf(p)] != NoSquare) return "Too many Kings";
      pos.kingSquare[ColorOf(p)] = s;
    }
    PutPiece(pos, p, s);
  }

  // 4-9. Board sanity.
  pos.occupied = pos.colorBB[White] | pos.colorBB[Black];
  if (pos.kingSquare[White] == NoSquare || pos.kingSquare[Black] == NoSquare)
    return "Illegal number of Kings";
  if (Distance[pos.kingSquare[White]][pos.kingSquare[Black]] <= 1) return "Kings are too close";
  if (PopCount(pos.PiecesOf(White, Pawn)) > 8 || PopCount(pos.PiecesOf(Black, Pawn)) > 8)
    return "Too many pawns";
  if (PopCount(pos.colorBB[White]) > 16) return "Too many white pieces";
  if (PopCount(pos.colorBB[Black]) > 16) return "Too many black pieces";
  if (!MaterialReachable(pos, White)) return "Too many promoted white pieces";
  if (!MaterialReachable(pos, Black)) return "Too many promoted black pieces";
  if (pos.TypeBB(Pawn) & 0xFF000000000000FFULL) return "Pawns on first or eighth rank";

  // 10. Side to move.
  std::string side = NextToken(source, ' ');
  if (side == "w")
    pos.sideToMove = White;
  else if (side == "b")
    pos.sideToMove = Black;
  else
    return "Illegal side to move";
  const Color us = pos.sideToMove, them = us ^ 1;

  // 11-12. Checks.
  pos.checkers = pos.AttackersTo(pos.kingSquare[us], pos.occupied) & pos.colorBB[them];
  if (pos.AttackersTo(pos.kingSquare[them], pos.occupied) & pos.colorBB[us])
    return "Side not to move is in check";

  // 13-14. Castling rights.
  const std::string rightsMessage = ReadCastlingField(pos, NextToken(source, ' '));
  if (!rightsMessage.empty()) return rightsMessage;

  // 15. En passant. A square is accepted only where a double step can have just ended
  // behind it: empty, on the sixth rank (White to move) or third (Black), with the pawn
  // that made the step in front of it.
  std::string ep = NextToken(source, ' ');
  if (ep != "-") {
    Square s = TextToSquare(ep);
    if (s != NoSquare) {
      const int wantRank = us == White ? 5 : 2;
      const Square pawnSq = s - PawnPush[us];
      if (RankOf(s) != wantRank || pos.board[s] != 0 || pos.board[pawnSq] != MakePiece(them, Pawn))
        return "Illegal en passant square";
      pos.epSquare = s;
    }
  }

  // 16-17. Clocks, read without overflow and kept in range.
  std::string halfmove = NextToken(source, ' ');
  if (!halfmove.empty() && halfmove != "-")
    pos.rule50 = static_cast<int32_t>(ParseClamped(halfmove, 1, 0, kMaxFenRule50));
  std::string moveNumber = NextToken(source, ' ');
  int64_t number = 0;
  if (!moveNumber.empty() && moveNumber != "-") {
    number = ParseClamped(moveNumber, 1, 0, kMaxFenMoveNumber);
    pos.gamePly = static_cast<int32_t>(2 * number + (us == Black ? 1 : 0));
  }
  // A FEN without a move number, or with 0, starts at move 1: no reader takes a 0 back.
  if (number < 1) pos.movePlyOffset = 2 + (us == Black ? 1 : 0) - pos.gamePly;

  // 18. Keys and sums from scratch.
  pos.key = ComputeKey(pos);
  pos.pawnKey = ComputePawnKey(pos);
  pos.materialKey = ComputeMaterialKey(pos);
  pos.nonPawnMaterial[White] = pos.NonPawnMaterialOf(White);
  pos.nonPawnMaterial[Black] = pos.NonPawnMaterialOf(Black);
  for (Square s = 0; s < 64; ++s) {
    pos.psqMg += MgHalf(PieceSquareTable[pos.board[s]][s]);
    pos.psqEg += EgHalf(PieceSquareTable[pos.board[s]][s]);
  }
  pos.pliesFromNull = pos.rule50;
  return "";
}

std::string SetPositionOrStart(Position& pos, const std::string& fen) {
  const std::string message = SetPosition(pos, fen);
  if (!message.empty()) SetPosition(pos, StartFen);
  return message;
}

std::string SetBoardErrorText(const std::string& message, const std::string& fen) {
  return "info setboard error " + message + " in FEN " + fen;
}

std::string PositionToFen(const Position& pos) {
  std::string placement;
  for (int rank = 7; rank >= 0; --rank) {
    for (int file = 0; file < 8; ++file) placement += PieceLetters[pos.board[rank * 8 + file]];
    if (rank > 0) placement += '/';
  }
  std::string fen;
  for (size_t i = 0; i < placement.size();) {
    if (placement[i] != ' ') {
      fen += placement[i++];
      continue;
    }
    size_t j = i;
    while (j < placement.size() && placement[j] == ' ') ++j;
    fen += static_cast<char>('0' + (j - i));  // runs never cross a '/', so at most 8
    i = j;
  }
  fen += pos.sideToMove == White ? " w " : " b ";
  fen += CastlingFieldText(pos);
  fen += pos.epSquare == NoSquare ? " -" : " " + SquareToText(pos.epSquare);
  fen += " " + std::to_string(pos.rule50) + " " + std::to_string(pos.MoveNumber());
  return fen;
}
