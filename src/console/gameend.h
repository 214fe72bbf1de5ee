// Whether the game on the board has ended, and how: the rules a person expects the console to
// apply (mate, stalemate, threefold repetition, fifty moves, dead material).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Position;

enum class GameEndKind { None, Checkmate, Stalemate, Repetition, FiftyMoves, DeadMaterial };

struct GameEnd {
  GameEndKind kind = GameEndKind::None;
  const char* result = "*";  // as a PGN writes it: "1-0", "0-1", "1/2-1/2" or "*"
};

// The state of the current position, with the game's earlier positions for repetitions.
GameEnd CurrentGameEnd(const Position& pos, const std::vector<uint64_t>& gameKeys);
// Neither side can mate by any series of legal moves: bare kings, a lone minor piece, or
// bishops that all stand on squares of one colour.
bool InsufficientMaterial(const Position& pos);
// The announcement a person reads, e.g. "Checkmate: White wins, 1-0"; "" while play goes on.
std::string GameEndText(const GameEnd& end);
