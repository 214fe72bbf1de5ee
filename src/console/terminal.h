// What the console adds for a person at a terminal: scores in pawns from White's side, an
// answer to every line, the engine's move told in words, game ends announced, and the engine
// playing a side on its own. Through a pipe none of this is shown.
#pragma once
#include <string>

#include "core/types.h"

// Centipawns as pawns with a sign: "+0.23", "-1.05", "0.00".
std::string PawnsText(int centipawns);
// A search score of the side to move, as White sees it: pawns, or "+M3" / "-M2" for a mate in
// that many moves (White mates / Black mates).
struct Position;
std::string WhiteScoreText(const Position& pos, int score);

class Engine;
class Output;
// Prints how the engine's game ended after the last move; nothing while play goes on. True
// when it has ended.
bool AnnounceGameEnd(Engine& engine);
// Tells why a typed first word was not played: a refused move and its reason, or an unknown
// word.
void ExplainRefusedWord(Engine& engine, const std::string& word);

// The side the engine plays by itself after a typed move (NoSide: neither).
constexpr Color NoSide = -1;
// The engine thinks DEFAULT_MOVE_TIME seconds, plays, and says what it played.
void EngineMoveAtTerminal(Engine& engine);
// After a move at a terminal: the board, the game's end, and the engine's reply when it plays
// the side now to move.
void AfterMoveAtTerminal(Engine& engine);

// At a terminal only: commands whose reply is the engine's move.
void BackCommand(Engine& engine, const std::string& word, std::string& args);
void PlayCommand(Engine& engine, const std::string& word, std::string& args);
void ThinkingCommand(Engine& engine, const std::string& word, std::string& args);
// The lines "help" adds at a terminal, after the standard list.
extern const char* const TerminalHelpLines[];
extern const int TerminalHelpLineCount;
// Said at a terminal when a command printed nothing, so no line goes unanswered.
void AcknowledgeSilentCommand(Output& out, const std::string& lowerWord);
