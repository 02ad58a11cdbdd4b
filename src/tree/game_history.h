// The positions reached by the moves of the last `position` command, as FEN
// texts written by WriteFen (no move counters). The command loop writes it; the
// tree drivers read it for repetition tests, newest entry first.
#pragma once

#include <string>
#include <vector>

using GameHistory = std::vector<std::string>;
