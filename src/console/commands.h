// The console commands for a person at a terminal. Each has the dispatcher's handler shape:
// the first word as typed and the rest of the line.
#pragma once
#include <cstdint>
#include <string>

class Engine;

constexpr const char* KiwipeteFen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

void BoardCommand(Engine& engine, const std::string& word, std::string& args);
void KiwiCommand(Engine& engine, const std::string& word, std::string& args);
void SetBoardCommand(Engine& engine, const std::string& word, std::string& args);
void FenCommand(Engine& engine, const std::string& word, std::string& args);
void ListCommand(Engine& engine, const std::string& word, std::string& args);
void MoveCommand(Engine& engine, const std::string& word, std::string& args);
void NewCommand(Engine& engine, const std::string& word, std::string& args);
// «new960 N»: Chess960 start position N (0..959), «new960» a random one; then as "new".
void New960Command(Engine& engine, const std::string& word, std::string& args);
// Takes back the last game move and shows the board; the dispatcher only calls it while the
// game history holds a move.
void UnmakeCommand(Engine& engine, const std::string& word, std::string& args);
void HelpCommand(Engine& engine, const std::string& word, std::string& args);
// «level <Elo>» plays at about that rating, «level off» at full strength, «level» tells which.
void LevelCommand(Engine& engine, const std::string& word, std::string& args);
// A first word that is no command: played as a move; the board follows at a terminal.
void TypedMoveCommand(Engine& engine, const std::string& word, std::string& args);

// The legal moves, best first by the static evaluation after each move, with SAN and score.
void ListMoves(Engine& engine);
// Milliseconds for a thinking time in seconds, clamped to what the search limits hold: far
// beyond any real game it means no time limit at all.
int32_t MoveTimeMs(int64_t seconds);
