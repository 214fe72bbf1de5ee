/*
 * Carries on the dialogue with a person typing at a terminal: it explains refused input, plays the
 * engine's own moves, and words scores and results for reading. After a typed move, the board and
 * any game end are shown, then the engine replies if the side now to move is the one it plays. A
 * reply sets the main worker's limits, runs the search, and puts the chosen move into words before
 * playing it. Refused words pass through a chain of tests, from fixed words to move shapes to
 * reasons for illegality, and the first that fits gives the answer. The side the engine plays and
 * the thinking switch are kept in the engine object between commands.
 */
#include "console/terminal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"
#include "board/queries.h"
#include "console/commands.h"
#include "console/display.h"
#include "console/engine.h"
#include "console/game_history.h"
#include "console/gameend.h"
#include "core/platform.h"
#include "core/settings.h"
#include "core/text.h"
#include "search/limits.h"
#include "search/threads.h"
#include "search/worker.h"
#include "search/report.h"
#include "search/root.h"
#include "search/score.h"
#include "search/strength.h"

const char* const TerminalHelpLines[] = {
    "",
    "MORE COMMANDS",
    "back: take back a full move (the last move of each side)",
    "play [white|black|off]: the engine plays that side (none: the side to move)",
    "thinking [on|off]: show the engine's raw info lines when it plays",
    "level <Elo>|off: play at about that strength (1350 to 2850), or at full strength",
    "savepgn [file]: save the game as PGN (to the screen without a file)",
    "loadpgn <file>: load the first game of a PGN file",
    "new960 [0..959]: new Chess960 game (a random start without a number)",
    "datagen: write training positions from self-play games; see 'datagen' alone",
    "Scores are in pawns from White's side: + is good for White.",
};
// Computed from the array, so adding or removing a help line needs no second edit.
const int TerminalHelpLineCount = sizeof(TerminalHelpLines) / sizeof(TerminalHelpLines[0]);

namespace {

// Every value but White reads as "Black", so NoSide has to be handled by the caller, as
// PlayCommand does.
const char* SideName(Color c) { return c == White ? "White" : "Black"; }

// The text names a legal move of the side not to move.
bool NamesOpponentMove(Position& pos, bool chess960, const std::string& text) {
  if (pos.checkers) return false;  // a pass is no legal position to look at
  UndoInfo undo;
  // The caller's own position is changed here, so the state is saved first and the null move
  // undone before returning, whether or not a match was found.
  SaveState(pos, undo);
  MakeNullMove(pos);
  const bool found = MoveTextMatcher(pos, chess960).Match(text) != 0;
  UnmakeNullMove(pos, undo);
  return found;
}

// A move text in lower case without capture, check, promotion or annotation marks.
std::string Bare(const std::string& text) {
  // Both sides of a comparison go through this, so "Nxf3+" and "nf3" both become "nf3". Only the
  // "=" of a promotion goes, not the piece letter: "e8=Q" becomes "e8q".
  std::string out;
  for (char c : ToLower(text))
    if (!std::strchr("x+#!?=-", c)) out += c;
  return out;
}

// The text names a move the pieces can make but the rules forbid, because the mover's king
// would stand in check afterwards.
bool NamesMoveIntoCheck(const Position& pos, bool chess960, const std::string& text) {
  // Goes through the generated moves, keeps only those IsLegal rejects, and compares the typed
  // text with each way such a move might be written.
  MoveList list;
  int n = 0;
  if (pos.checkers) {
    n = GenerateEvasions(pos, 0, list);
  } else {
    n = GenerateCaptures(pos, 0, pos.colorBB[pos.sideToMove ^ 1], list);
    // Quiet moves are appended from index n, behind the captures, and the count grows by as many.
    n += GenerateQuiets(pos, n, ~pos.occupied, list);
  }
  CheckInfo ci;
  ComputeCheckInfo(pos, ci);
  const std::string typed = Bare(text);
  for (int i = 0; i < n; ++i) {
    const Move m = list[i].move;
    if (IsLegal(pos, m, ci.pinned)) continue;
    const Square from = FromOf(m), to = ToOf(m);
    const PieceType type = pos.TypeOn(from);
    const std::string target = std::string(1, static_cast<char>('a' + FileOf(to))) +
                               static_cast<char>('1' + RankOf(to));
    // For a knight from g1 to f3 the accepted spellings are "g1f3", "nf3", "ngf3" and "n1f3"; for
    // a pawn from e4 to d5 they are "e4d5", "d5" and "ed5".
    std::vector<std::string> names = {Bare(MoveToText(pos, m, chess960))};
    if (type == Pawn) {
      names.push_back(target);
      names.push_back(std::string(1, static_cast<char>('a' + FileOf(from))) + target);
    } else {
      const char letter = static_cast<char>(PieceLetters[type] + ('a' - 'A'));
      names.push_back(letter + target);
      names.push_back(letter + std::string(1, static_cast<char>('a' + FileOf(from))) + target);
      names.push_back(letter + std::string(1, static_cast<char>('1' + RankOf(from))) + target);
    }
    for (const std::string& name : names)
      if (name == typed) return true;
  }
  return false;
}

// Lower case only: callers lower the text first.
bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// SAN after an optional piece letter: [file][rank][x]<file><rank>[[=]piece], lower case.
bool IsSanTail(const std::string& t, size_t i) {
  // Works from both ends: the destination is fixed from the back, then the optional parts are
  // consumed from the front, and they must meet exactly. For "exd8=q" with i = 0, stop falls from
  // 6 to 4, "d8" is the destination, and "e" and "x" move j to 2, which equals stop - 2.
  const size_t end = t.size();
  // The destination: the last file and rank before an optional promotion.
  size_t stop = end;
  if (stop > i && std::strchr("nbrq", t[stop - 1])) {
    --stop;
    if (stop > i && t[stop - 1] == '=') --stop;
  }
  // The length test comes first, so the two reads before stop never reach back past i.
  if (stop < i + 2 || !IsFile(t[stop - 2]) || !IsRank(t[stop - 1])) return false;
  size_t j = i;
  if (j < stop - 2 && IsFile(t[j])) ++j;
  if (j < stop - 2 && IsRank(t[j])) ++j;
  if (j < stop - 2 && t[j] == 'x') ++j;
  return j == stop - 2;
}

// The shape of a move in coordinates or SAN (any letter case), whether or not it is legal.
bool LooksLikeMove(const std::string& text) {
  std::string t = ToLower(text);
  while (!t.empty() && (t.back() == '!' || t.back() == '?')) t.pop_back();
  // Annotation marks stand after the check mark, so they are stripped first: "Nf3+!" loses "!" and
  // then "+".
  if (!t.empty() && (t.back() == '+' || t.back() == '#')) t.pop_back();
  if (t == "o-o" || t == "o-o-o" || t == "0-0" || t == "0-0-0") return true;
  if ((t.size() == 4 || (t.size() == 5 && std::strchr("nbrq", t[4]))) && IsFile(t[0]) &&
      IsRank(t[1]) && IsFile(t[2]) && IsRank(t[3]))
    return true;
  if (t.empty()) return false;
  // "b4" is a pawn move and "bc4" a bishop's: try the first letter both ways.
  return IsSanTail(t, 0) || (std::strchr("pnbrqk", t[0]) && IsSanTail(t, 1));
}

// Number 12 gives "12. " for White and "12... " for Black.
std::string MoveNumberText(Color side, int number) {
  return std::to_string(number) + (side == White ? ". " : "... ");
}

}  // namespace

std::string PawnsText(int centipawns) {
  // The sign is added separately because whole pawns lose it in the division: -5 gives 0 pawns and
  // "05", printed as "-0.05".
  const int a = std::abs(centipawns);
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac = "0" + frac;
  const std::string sign = centipawns > 0 ? "+" : centipawns < 0 ? "-" : "";
  return sign + std::to_string(a / 100) + "." + frac;
}

std::string WhiteScoreText(const Position& pos, int score) {
  const int sign = pos.sideToMove == White ? 1 : -1;
  if (score > MateThreshold || score < -MateThreshold) {
    // Plies are halved upwards into moves. With Black to move and a score of MateScore - 5, plies
    // is 5, the moves are (5 + 1) / 2 = 3, and the text is "-M3", since Black is the one mating.
    const int plies = MateScore - std::abs(score);
    const bool whiteMates = (score > 0) == (sign > 0);
    return std::string(whiteMates ? "+M" : "-M") + std::to_string((plies + 1) / 2);
  }
  return PawnsText(sign * ScoreToCentipawns(pos, score));
}

bool AnnounceGameEnd(Engine& e) {
  // An empty text stands for a game still going on.
  const std::string text = GameEndText(CurrentGameEnd(e.Pos(), e.gameKeys));
  if (text.empty()) return false;
  e.out.SendLine(text);
  return true;
}

void ExplainRefusedWord(Engine& e, const std::string& word) {
  Output& out = e.out;
  Position& pos = e.Pos();
  const bool chess960 = e.shared.options.chess960;
  const std::string lower = ToLower(word);
  if (lower == "u" || lower == "unmake") {
    out.SendLine("Nothing to take back");
    return;
  }
  if (lower == "stop" || lower == "ponderhit") {
    out.SendLine(lower + ": no search is running");
    return;
  }
  if (lower == "debug" || lower == "register") {
    out.SendLine(lower + ": a UCI command this engine accepts and ignores");
    return;
  }
  // Everything below answers "Illegal move" or names the side to move, so text without the shape
  // of a move has to leave here.
  if (!LooksLikeMove(word)) {
    out.SendLine("Unknown command: " + word + " (type help for the list of commands)");
    return;
  }
  const GameEnd end = CurrentGameEnd(pos, e.gameKeys);
  // Only these two ends leave no legal move. With any other end the move may be refused for a
  // reason of its own, so the tests go on.
  if (end.kind == GameEndKind::Checkmate || end.kind == GameEndKind::Stalemate) {
    out.SendLine("Illegal move: " + word + " (the game is over: " + GameEndText(end) + ")");
    return;
  }
  if (NamesOpponentMove(pos, chess960, word)) {
    out.SendLine(std::string(SideName(pos.sideToMove)) + " is to move");
    return;
  }
  // If the text matches once a mark is added, the move itself is legal and only the mark was
  // missing, so the answer shows the spelling to type.
  for (const char* mark : {"+", "#"})
    if (MoveTextMatcher(pos, chess960).Match(word + mark) != 0) {
      out.SendLine("Illegal move: " + word + " (it gives check: type " + word + mark + ")");
      return;
    }
  if (NamesMoveIntoCheck(pos, chess960, word)) {
    out.SendLine("Illegal move: " + word + (pos.checkers ? " (the king is in check)"
                                                          : " (the king would be in check)"));
    return;
  }
  out.SendLine("Illegal move: " + word);
}

void EngineMoveAtTerminal(Engine& e) {
  Output& out = e.out;
  Worker& w = e.MainWorker();
  // A reference, not a copy: side, number, score and move text are all taken from it before the
  // move is played.
  const Position& pos = w.pos;
  const GameEnd end = CurrentGameEnd(pos, e.gameKeys);
  if (end.kind == GameEndKind::Checkmate || end.kind == GameEndKind::Stalemate) {
    out.SendLine("No move to play: the game is over (" + GameEndText(end) + ")");
    return;
  }
  if (e.shared.options.limitStrength)
    out.ConsoleLine("Thinking at about " + std::to_string(e.shared.options.strengthElo) + " Elo...");
  else if (DEFAULT_MOVE_TIME > 0)
    out.ConsoleLine("Thinking for " + std::to_string(DEFAULT_MOVE_TIME) +
                    (DEFAULT_MOVE_TIME == 1 ? " second..." : " seconds..."));
  SearchLimits& limits = w.limits;
  limits.depthLimit = DefaultDepthLimit;
  limits.nodeLimit = DefaultNodeLimit;
  // Both time limits are set equal, so the search gets one fixed time per move.
  limits.timeLimit = limits.maxTime = MoveTimeMs(DEFAULT_MOVE_TIME);
  limits.baseTime = limits.timeLimit;
  // Search lines are hidden only around this search and switched back on straight after it, so
  // other output is not affected.
  out.HideSearchLines(!e.showThinking);
  StartSearch(w);
  out.HideSearchLines(false);
  const Move bestMove = w.bestMove;
  // Without a root move or a best move there is nothing to play or announce.
  if (w.rootMoveCount == 0 || bestMove == 0) return;

  // Named and scored in the position it is played from.
  const Color side = pos.sideToMove;
  const int number = pos.MoveNumber();
  const std::string score = WhiteScoreText(pos, w.bestScore);
  const std::string coordinates = MoveToText(pos, bestMove, e.shared.options.chess960);
  // The coordinates stay as the fallback if the move is not found in the legal list.
  std::string san = coordinates;
  {
    MoveList list;
    const int n = GenerateLegal(pos, 0, list);
    const std::vector<std::string> texts = MovesToSan(pos, list, n);
    for (int i = 0; i < n; ++i)
      if (list[i].move == bestMove) san = texts[i];
  }
  if (!e.PlayMoveText(coordinates)) return;
  ShowBoard(e);
  out.SendLine("Tuvrik plays " + MoveNumberText(side, number) + san + " (" + score + ", depth " +
               std::to_string(w.completedDepth) + ")");
  AnnounceGameEnd(e);
}

void AfterMoveAtTerminal(Engine& e) {
  ShowBoard(e);
  // Any end other than checkmate or stalemate is announced, but the engine may still reply, as
  // moves remain.
  if (AnnounceGameEnd(e)) {
    const GameEndKind kind = CurrentGameEnd(e.Pos(), e.gameKeys).kind;
    if (kind == GameEndKind::Checkmate || kind == GameEndKind::Stalemate) return;
  }
  // NoSide is -1 and equals neither colour, so the engine stays quiet when it plays no side.
  if (e.engineSide == e.Pos().sideToMove) EngineMoveAtTerminal(e);
}

void BackCommand(Engine& e, const std::string&, std::string&) {
  if (e.history.count() == 0) {
    e.out.SendLine("Nothing to take back");
    return;
  }
  // Two half-moves go back, so the same side is to move again. With only one in the history, just
  // that one is undone.
  e.TakeBack();
  if (e.history.count() > 0) e.TakeBack();
  ShowBoard(e);
}

void PlayCommand(Engine& e, const std::string&, std::string& args) {
  const std::string word = ToLower(NextToken(args, ' '));
  if (word.empty()) {
    // Taking the side to move makes the last test of this function true, so a bare "play" has the
    // engine move at once.
    e.engineSide = e.Pos().sideToMove;
  } else if (word == "white" || word == "w") {
    e.engineSide = White;
  } else if (word == "black" || word == "b") {
    e.engineSide = Black;
  } else if (word == "off" || word == "none") {
    e.engineSide = NoSide;
  } else {
    // A wrong word leaves the engine's side as it was.
    e.out.SendLine("Usage: play [white|black|off]");
    return;
  }
  e.out.SendLine(e.engineSide == NoSide ? "Tuvrik plays neither side; type m for a move"
                                        : std::string("Tuvrik plays ") + SideName(e.engineSide));
  if (e.engineSide == e.Pos().sideToMove) EngineMoveAtTerminal(e);
}

void ThinkingCommand(Engine& e, const std::string&, std::string& args) {
  const std::string word = ToLower(NextToken(args, ' '));
  if (word == "on") {
    e.showThinking = true;
  } else if (word == "off") {
    e.showThinking = false;
  } else if (word.empty()) {
    // Without an argument the switch is flipped. EngineMoveAtTerminal reads it at its next search.
    e.showThinking = !e.showThinking;
  } else {
    e.out.SendLine("Usage: thinking [on|off]");
    return;
  }
  e.out.SendLine(e.showThinking ? "Thinking shown: the engine's info lines appear when it plays"
                                : "Thinking hidden: the engine says only what it plays");
}

// Words are compared exactly, so they must arrive in lower case. Every path prints one line, with
// "Done" for words that have no answer of their own.
void AcknowledgeSilentCommand(Output& out, const std::string& lowerWord) {
  if (lowerWord == "quit" || lowerWord == "q") {
    out.SendLine("Type quit alone on a line to leave");
  } else if (lowerWord == "setboard" || lowerWord == "s") {
    out.SendLine("Usage: setboard <FEN>");
  } else if (lowerWord == "position") {
    out.SendLine("Position set (type b to see the board)");
  } else if (lowerWord == "ucinewgame") {
    out.SendLine("New game");
  } else {
    out.SendLine("Done");
  }
}
