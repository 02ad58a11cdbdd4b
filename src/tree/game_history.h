// The positions reached by the moves of the last `position` command, as FEN
// texts written by WriteFen (no move counters). The command loop writes it; the
// tree drivers read it for repetition tests, newest entry first.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> GameHistory;

// Probe depth handed to the workers by the bound-based driver; set by the
// option `probedepth`, 1 at start-up.
extern int ProcessProbeDepth;
