// Process-wide game record, written only by the command loop.
#include "tree/game_history.h"

std::vector<std::string> GameHistory;
