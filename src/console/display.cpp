/*
 * Draws the board with its statistics and prints the program's banner. ShowBoard picks one of two
 * forms by whether the output is a terminal; both draw the squares through DrawRows and then send
 * their text in a single SendLine call. The numbers come from the engine's current position, the
 * main worker's evaluation and the hash table, whose fill is rounded by HashFullPercent. Nothing
 * here changes the position, so the board can be shown after any command.
 */
#include "console/display.h"

#include <string>

#include "board/position.h"
#include "console/engine.h"
#include "console/mainloop.h"
#include "console/terminal.h"
#include "core/platform.h"
#include "core/settings.h"
#include "eval/evaluate.h"
#include "search/hash.h"
#include "search/report.h"

namespace {

// UTF-8 figurines by piece code; codes without a piece are a blank.
const char* const Figurines[16] = {
    " ",            "\xE2\x99\x99", "\xE2\x99\x98", "\xE2\x99\x97",
    "\xE2\x99\x96", "\xE2\x99\x95", "\xE2\x99\x94", " ",
    " ",            "\xE2\x99\x9F", "\xE2\x99\x9E", "\xE2\x99\x9D",
    "\xE2\x99\x9C", "\xE2\x99\x9B", "\xE2\x99\x9A", " ",
};

}  // namespace

// The header fixes the number of rows. One row too many does not compile, but one too few does,
// and leaves a null pointer at the end for PrintBanner to pass on.
const char* const BannerPicture[BannerPictureLines] = {
    " ##########  ##      ##  ##      ##  #########   ######  ##      ##",
    "/########## /##     /## /##     /## /##//////## ///##/  /##     ##",
    "/////##///  /##     /## /##     /## /##     /##   /##   /##    ##",
    "    /##     /##     /## //##    ##  /##     /##   /##   /##   /##",
    "    /##     /##     /##  /##   /##  /##     /##   /##   /##   ##",
    "    /##     /##     /##  /##   /##  /##     /##   /##   /##  ##",
    "    /##     /##     /##  /##   /##  /##     /##   /##   /## /##",
    "    /##     /##     /##  //##  ##   /##     /##   /##   /## ##",
    "    /##     /##     /##   /## /##   /#########    /##   /####",
    "    /##     /##     /##   /## /##   /####////     /##   /####",
    "    /##     /##     /##   /## /##   /##/##        /##   /##/##",
    "    /##     /##     /##   //####    /##//##       /##   /##//##",
    "    /##     /##     /##    /####    /## /##       /##   /## /##",
    "    /##     /##     /##    /####    /## //##      /##   /## //##",
    "    /##     /##     /##    /####    /##  //##     /##   /##  //##",
    "    /##     /##     /##    //##     /##   /##     /##   /##   /##",
    "    /##     /##########     /##     /##   //##    /##   /##   //##",
    "    /##     //########      /##     /##    //##  ###### /##    //##",
    "    //       ////////       //      //      //  //////  //      //",
};

int HashFullPercent(int permille) {
  int whole = permille / 10, rest = permille % 10;
  // Exact halves go up only from an odd number: 125 stays at 12, 135 becomes 14, and 126 becomes
  // 13 because its rest is above 5.
  if (rest > 5 || (rest == 5 && (whole & 1))) ++whole;
  return whole;
}

namespace {

// The eight rows, rank 8 first, each square two characters on its colour (a8 and h1 light);
// with rank numbers before the rows for a person.
void DrawRows(Output& out, const Position& pos, bool rankNumbers) {
  // r counts rows from the top while the board array starts at a1, hence the 7 - r: r = 0, f = 0
  // reads index 56 (a8), and r = 7, f = 7 reads index 7 (h1). Their sums 0 and 14 are even, which
  // makes both squares light.
  for (int r = 0; r < 8; ++r) {
    if (rankNumbers) out.ConsoleWrite(std::to_string(8 - r) + " ");
    for (int f = 0; f < 8; ++f) {
      out.SetConsoleAttribute((r + f) & 1 ? DarkSquareAttribute : LightSquareAttribute);
      out.ConsoleText(std::string(Figurines[pos.board[(7 - r) * 8 + f]]) + " ");
      // The colour is reset after every square, so that neither the line end nor the next rank
      // number is painted in a square's colour.
      out.SetConsoleColor(ColorNormal);
    }
    out.ConsoleText("\r\n");
  }
}

int TableFullPercent(const Engine& e) { return HashFullPercent(e.table.HashFull(e.shared.limits.hashAge)); }

// At a terminal: rank numbers beside the rows, file letters under them, who is to move, and
// the evaluation in pawns from White's side.
void ShowBoardAtTerminal(Engine& e) {
  const Position& pos = e.Pos();
  DrawRows(e.out, pos, true);
  // The two leading blanks match the width of a rank number and its space, which puts each letter
  // above-and-below in line with its file.
  e.out.ConsoleLine("  a b c d e f g h");
  const bool white = pos.sideToMove == White;
  // The evaluation is for the side to move, so the sign is turned when that is Black: 40
  // centipawns in Black's favour are shown as minus 40 for White.
  const int whiteEval = (white ? 1 : -1) * ScoreToCentipawns(pos, Evaluate(pos, e.MainWorker().eval));
  e.out.SendLine(std::string(white ? "White" : "Black") + " to move, move " +
                 std::to_string(pos.MoveNumber()) + (pos.checkers ? ", in check" : "") +
                 "\r\nStatic eval " + PawnsText(whiteEval) + " (from White's side)" + "\r\nHash " +
                 std::to_string(e.hashSize) + " MB, " + std::to_string(TableFullPercent(e)) + "% full");
}

}  // namespace


void ShowBoard(Engine& e) {
  if (e.out.IsTerminal()) {
    ShowBoardAtTerminal(e);
    return;
  }
  const Position& pos = e.Pos();
  DrawRows(e.out, pos, false);
  // Unlike the terminal form, this one prints the result of Evaluate as it is, from the side to
  // move and without ScoreToCentipawns.
  e.out.SendLine("Stats\r\nPly " + std::to_string(pos.gamePly) + "\r\nStatic Eval " +
                 std::to_string(Evaluate(pos, e.MainWorker().eval)) + " cp\r\nHash " +
                 std::to_string(e.hashSize) + " MB\r\nHash Full " + std::to_string(TableFullPercent(e)) + "%");
}

void PrintBanner() { PrintBanner(StandardOutput()); }

void PrintBanner(Output& out) {
  out.SetConsoleColor(ColorHighlight);
  out.ConsoleLine("");
  for (const char* line : BannerPicture) out.ConsoleLine(line);
  // The highlight stays on until another colour is set, so it ends here, before the version and
  // contact lines.
  out.SetConsoleColor(ColorNormal);
  out.ConsoleLine("");
  out.ConsoleLine("");
  out.ConsoleLine(VersionLine());
  out.ConsoleLine("");
  out.ConsoleLine("Tuvrik is a UCI chess engine by Dorvane, 2026, https://tuvrik.example/");
  out.ConsoleLine("");
  out.ConsoleLine("Please report problems at https://tuvrik.example/issues or to bugs@tuvrik.example");
  out.ConsoleLine("");
}
