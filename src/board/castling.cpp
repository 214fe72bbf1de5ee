/*
 * Turns the castling field of a FEN into per-right data in the position and back into text, for
 * standard chess and Chess960 alike. Reading clears the old setup, checks the letters, finds the
 * rook of each one and stores its square, key, path masks and rights masks. The writer and the
 * move queries then work from the stored rook squares instead of assuming the a- and h-files. A
 * right is bit 2 * colour + side, with the queen side as 1. The last function builds the Chess960
 * start positions from their numbers.
 */
#include "board/castling.h"

#include "board/attacks.h"

namespace {

const char* const kBadField = "Illegal castling rights";
const char* const kBadPieces = "Illegal King or Rook positions according to castling rights";

// Black's first rank starts at 56, so file 6 is 6 (g1) for White and 62 (g8) for Black.
Square RelativeSquare(Color c, int file) { return (c == White ? 0 : 56) + file; }

// The rook of colour c on its first rank nearest the edge on one side of its king, or -1.
Square OutermostRook(const Position& pos, Color c, bool queenSide) {
  // The king must stand on its own first rank, or the scans below would run on into other ranks;
  // ReadCastlingField tests this before calling.
  const Square ksq = pos.kingSquare[c];
  const Piece rook = MakePiece(c, Rook);
  if (queenSide) {
    for (Square s = RelativeSquare(c, 0); s < ksq; ++s)
      if (pos.board[s] == rook) return s;
  } else {
    for (Square s = RelativeSquare(c, 7); s > ksq; --s)
      if (pos.board[s] == rook) return s;
  }
  return NoSquare;
}

// Expects a cleared setup, because the rights and masks are only added to with |= and &=.
void AddRight(Position& pos, Color c, bool queenSide, Square rsq) {
  const int i = CastlingIndex(c, queenSide);
  const Square ksq = pos.kingSquare[c];
  const Square kingTo = RelativeSquare(c, queenSide ? 2 : 6);
  const Square rookTo = RelativeSquare(c, queenSide ? 3 : 5);
  pos.castling |= 1 << i;
  pos.castlingRookSquare[i] = static_cast<int8_t>(rsq);
  pos.castlingRookKey[i] = ZobristCastlingRook[i][FileOf(rsq)];
  // Both pieces' paths and targets must be empty, except for the squares the two leave themselves.
  // King e1 with rook a1 needs b1, c1 and d1; king f1 with rook g1 simply swap, so nothing is
  // needed.
  pos.castlingEmpty[i] = (Between[ksq][kingTo] | SquareBB[kingTo] | Between[rsq][rookTo] |
                          SquareBB[rookTo]) &
                         ~(SquareBB[ksq] | SquareBB[rsq]);
  // Only the king's path counts here: going from e1 to c1, b1 must be empty but is not in this
  // mask.
  pos.castlingKingPass[i] = Between[ksq][kingTo];
  // The king's square drops both rights of its colour, the rook's square only its own: for White,
  // 15 becomes 12 on the king's square and 14 on the king-side rook's.
  pos.castlingRightsKept[ksq] &= static_cast<uint8_t>(~(3 << (2 * c)));
  pos.castlingRightsKept[rsq] &= static_cast<uint8_t>(~(1 << i));
}

}  // namespace

void ClearCastlingSetup(Position& pos) {
  pos.castling = 0;
  for (int i = 0; i < 4; ++i) {
    pos.castlingRookSquare[i] = NoSquare;
    pos.castlingRookKey[i] = 0;
    pos.castlingEmpty[i] = pos.castlingKingPass[i] = 0;
  }
  for (uint8_t& kept : pos.castlingRightsKept) kept = 15;
}

// Returns an empty string on success, otherwise the error text. The pieces and king squares must
// be set up first. After an error, rights from earlier letters may already be in the position.
std::string ReadCastlingField(Position& pos, const std::string& field) {
  ClearCastlingSetup(pos);
  if (field == "-") return "";
  if (field.empty()) return kBadField;
  // The letters first, as a whole: a field that is not one is refused as such.
  for (size_t i = 0; i < field.size(); ++i) {
    const char ch = field[i];
    const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    if (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H')) return kBadField;
    // The comparison is case-sensitive: "Kk" passes, "KK" does not.
    if (field.find(ch, i + 1) != std::string::npos) return kBadField;
  }
  for (char ch : field) {
    const Color c = ch >= 'a' ? Black : White;
    const char letter = c == Black ? static_cast<char>(ch - 'a' + 'A') : ch;
    const Square ksq = pos.kingSquare[c];
    if (RankOf(ksq) != (c == White ? 0 : 7)) return kBadPieces;
    bool queenSide;
    Square rsq;
    if (letter == 'K' || letter == 'Q') {
      queenSide = letter == 'Q';
      rsq = OutermostRook(pos, c, queenSide);
    } else {
      rsq = RelativeSquare(c, letter - 'A');
      if (pos.board[rsq] != MakePiece(c, Rook) || rsq == ksq) return kBadPieces;
      queenSide = rsq < ksq;
    }
    if (rsq == NoSquare) return kBadPieces;
    // Different letters can name the same right, as "KH" does with the rook on h1; the letter
    // check above does not catch that.
    if (pos.castling & (1 << CastlingIndex(c, queenSide))) return kBadField;
    AddRight(pos, c, queenSide, rsq);
  }
  return "";
}

std::string CastlingFieldText(const Position& pos) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (!(pos.castling & (1 << i))) continue;
    const Color c = i / 2;
    const bool queenSide = i & 1;
    const Square rsq = pos.castlingRookSquare[i];
    // K or Q is written only if reading it back would find the same rook. With rooks on a1 and b1
    // and the right on b1, the text is "B".
    char letter = rsq == OutermostRook(pos, c, queenSide) ? (queenSide ? 'Q' : 'K')
                                                     : static_cast<char>('A' + FileOf(rsq));
    if (c == Black) letter = static_cast<char>(letter - 'A' + 'a');
    text += letter;
  }
  return text.empty() ? "-" : text;
}

bool CastlingGivesCheck(const Position& pos, Move m) {
  const Color us = pos.sideToMove;
  const Square theirKing = pos.kingSquare[us ^ 1];
  const Square rookFrom = CastlingRookFrom(pos, m), rookTo = CastlingRookTo(m);
  // Both pieces are lifted before either is put down, since in Chess960 one may land on the
  // other's old square.
  const Bitboard occ = (pos.occupied ^ SquareBB[FromOf(m)] ^ SquareBB[rookFrom]) |
                       SquareBB[ToOf(m)] | SquareBB[rookTo];
  const Bitboard queens = pos.PiecesOf(us, Queen);
  // Other rooks and queens count too, because the departing king or rook may open a line for them.
  const Bitboard orth = (pos.PiecesOf(us, Rook) ^ SquareBB[rookFrom]) | SquareBB[rookTo] | queens;
  return (RookAttacks(theirKing, occ) & orth) ||
         (BishopAttacks(theirKing, occ) & (pos.PiecesOf(us, Bishop) | queens));
}

bool IsStandardCastling(const Position& pos, Move m) {
  const Square rook = CastlingRookFrom(pos, m);
  return FileOf(FromOf(m)) == 4 && rook != NoSquare && FileOf(rook) == (FileOf(ToOf(m)) == 6 ? 7 : 0);
}

// The number must be 0 to 959 (4 * 4 * 6 * 10 cases), or the knight table is indexed out of range.
// 518 puts bishops on f and c, the queen on d and, with pair {1, 3}, knights on b and g: RNBQKBNR.
std::string Chess960StartFen(int number) {
  char rank[8] = {};
  int n = number;
  // The n-th still empty square, counted from the a-file.
  auto place = [&rank](int nth, char piece) {
    for (int f = 0; f < 8; ++f)
      if (!rank[f] && nth-- == 0) {
        rank[f] = piece;
        return;
      }
  };
  rank[2 * (n % 4) + 1] = 'B';  // the light-squared bishop on b, d, f or h
  n /= 4;
  rank[2 * (n % 4)] = 'B';  // the dark-squared one on a, c, e or g
  n /= 4;
  place(n % 6, 'Q');
  n /= 6;
  // The two knights among the five empty squares, in the numbering's order of pairs.
  static const int kKnights[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                      {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
  place(kKnights[n][1], 'N');  // the later one first, so the earlier count is unchanged
  place(kKnights[n][0], 'N');
  // Three squares remain and fill from the left, so the king lands between the rooks and KQkq
  // names both without doubt.
  place(0, 'R');
  place(0, 'K');
  place(0, 'R');
  std::string white(rank, 8), black;
  for (char ch : white) black += static_cast<char>(ch - 'A' + 'a');
  return black + "/pppppppp/8/8/8/8/PPPPPPPP/" + white + " w KQkq - 0 1";
}
