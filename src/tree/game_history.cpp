// Process-wide game record and probe depth, written only by the command loop.
#include "tree/game_history.h"

std::vector<std::string> GameHistory;

int ProcessProbeDepth = 1;
