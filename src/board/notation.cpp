/*
 * Turns moves into coordinate text, the lower-case promotion form and SAN. The coordinate
 * functions read only the board and the move. SAN takes two passes over the list: the first builds
 * each text and plays the move on a scratch copy to find its check or mate mark, the second
 * compares the moves with each other to add origin squares.
 */
#include "board/notation.h"

#include "board/castling.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/queries.h"
#include "core/text.h"


std::string MoveToText(const Position& pos, Move m, bool chess960) {
  // A word shaped like castling in a position without that right is written as it stands.
  if (IsCastling(m, pos.TypeOn(FromOf(m))) && CastlingRookFrom(pos, m) != NoSquare &&
      (chess960 || !IsStandardCastling(pos, m)))
    return SquareToText(FromOf(m)) + SquareToText(CastlingRookFrom(pos, m));
  std::string text = SquareToText(FromOf(m)) + SquareToText(ToOf(m));
  // The promotion letter is the white (upper case) one for both colours.
  if (IsPromotion(m)) text += PieceLetters[PromotionOf(m)];
  return text;
}


std::string UciMoveText(const Position& pos, Move m, bool chess960) {
  std::string text = MoveToText(pos, m, chess960);
  // The promotion letter is the last character, so only that one is shifted: "e7e8Q" becomes
  // "e7e8q".
  if (IsPromotion(m)) text.back() = static_cast<char>(text.back() - 'A' + 'a');
  return text;
}

std::vector<std::string> CastlingTexts(const Position& pos, Move m) {
  if (!IsCastling(m, pos.TypeOn(FromOf(m))) || CastlingRookFrom(pos, m) == NoSquare) return {};
  std::vector<std::string> texts{SquareToText(FromOf(m)) + SquareToText(CastlingRookFrom(pos, m))};
  if (IsStandardCastling(pos, m)) texts.push_back(SquareToText(FromOf(m)) + SquareToText(ToOf(m)));
  return texts;
}

std::vector<std::string> MovesToSan(const Position& pos, const MoveEntry* list, int count) {
  struct SanWork {
    char letter;
    Square from, to;
    std::string san;
  };
  std::vector<SanWork> work(count);

  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  Position after = pos;
  UndoInfo undo;
  SaveState(after, undo);

  for (int i = 0; i < count; ++i) {
    const Move m = list[i].move;
    SanWork& w = work[i];
    w.from = FromOf(m);
    w.to = ToOf(m);
    // Castling keeps this letter, a king's in either case, so the second pass adds no origin to
    // it.
    w.letter = PieceLetters[pos.PieceOn(w.from)];
    const std::string to = SquareToText(w.to);

    if (IsCastling(m, TypeOf(pos.PieceOn(w.from)))) {
      w.san = FileOf(w.to) == 6 ? "O-O" : "O-O-O";
    } else {
      w.letter = PieceLetters[TypeOf(pos.PieceOn(w.from))];
      w.san = IsCapture(m) ? "x" + to : to;
      if (w.letter != 'P')
        w.san.insert(w.san.begin(), w.letter);
      else if (IsCapture(m))
        w.san.insert(w.san.begin(), static_cast<char>('a' + FileOf(w.from)));
      if (IsPromotion(m)) {
        w.san += '=';
        w.san += PieceLetters[PromotionOf(m)];
      }
    }

    // GivesCheck reads the board before the move, so it gets pos and the check info computed from
    // it; after must be back at pos before the next move.
    MakeMove(after, m, undo, GivesCheck(pos, m, ci));
    if (after.checkers) {
      MoveList replies;
      // In check with no legal reply is mate. Stalemate leaves checkers empty and gets no mark.
      w.san += GenerateLegal(after, 0, replies) ? '+' : '#';
    }
    UnmakeMove(after, m, undo);
  }

  // Disambiguation compares the unchanged texts, so it runs once every text is made.
  std::vector<std::string> result(count);
  for (int i = 0; i < count; ++i) {
    const SanWork& w = work[i];
    result[i] = w.san;
    if (w.letter != 'N' && w.letter != 'B' && w.letter != 'R' && w.letter != 'Q') continue;
    bool rivals = false, sameFile = false, sameRank = false;
    for (int j = 0; j < count; ++j) {
      if (j == i || work[j].letter != w.letter || work[j].to != w.to) continue;
      rivals = true;
      if (FileOf(work[j].from) == FileOf(w.from)) sameFile = true;
      if (RankOf(work[j].from) == RankOf(w.from)) sameRank = true;
    }
    if (!rivals) continue;
    // The file is preferred, then the rank, then the whole square. Knights on b1 and f3 going to
    // d2 give "Nbd2" and "Nfd2"; rooks on a1 and a5 going to a3 give "R1a3" and "R5a3".
    std::string from = SquareToText(w.from);
    if (!sameFile)
      from.resize(1);
    else if (!sameRank)
      from.erase(0, 1);
    // Index 1 is just after the piece letter, so the origin precedes any 'x', as in "Nbxd2".
    result[i].insert(1, from);
  }
  return result;
}
