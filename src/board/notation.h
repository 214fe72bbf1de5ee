// Move texts: coordinates ("e2e4", "e7e8Q") and SAN for whole legal lists.
#pragma once
#include <string>
#include <vector>
#include "board/position.h"
#include "core/types.h"

// UCI_Chess960: castling is written as the king taking its own rook ("e1h1"). Without it a
// castling move whose king starts on the e-file and rook in the corner is written as the
// king's two-square step ("e1g1"); any other castling is always written king-takes-rook,
// which no other move can be mistaken for. Each engine has its own (SearchOptions), and its
// console's texts follow it.

// The texts of a move of `pos` (castling is told by the board), castling written as
// UCI_Chess960 `chess960` asks.
std::string MoveToText(const Position& pos, Move m, bool chess960);
// Every coordinate text that names the castling move: king-takes-rook, and the king's
// two-square step where that is a standard castling. Empty for other moves.
std::vector<std::string> CastlingTexts(const Position& pos, Move m);
// The move as the UCI protocol writes it to a front end: as MoveToText, but with the promotion
// letter in lower case («e7e8q»), which front ends require.
std::string UciMoveText(const Position& pos, Move m, bool chess960);
// `list` must be the complete legal list of `pos`, as GenerateLegal writes it.
std::vector<std::string> MovesToSan(const Position& pos, const MoveEntry* list, int count);
