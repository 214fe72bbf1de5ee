// Move texts: coordinates ("e2e4", "e7e8Q") and SAN for whole legal lists.
#pragma once
#include <string>
#include <vector>
#include "core/types.h"

std::string MoveToText(Move m);
// The move as the UCI protocol writes it to a front end: as MoveToText, but with the promotion
// letter in lower case («e7e8q»), which front ends require.
std::string UciMoveText(Move m);
// `list` must be the complete legal list of the current position, as GenerateLegal writes it.
std::vector<std::string> MovesToSan(const MoveEntry* list, int count);
