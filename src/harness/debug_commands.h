// The subcommands of `debug`. Each takes its argument tokens as read by the
// command loop (null when the line ended before them) and prints its report.
#pragma once

#include "board/board.h"

void DebugPerft(CBoard& board, const char* depthToken);
void DebugTestPerft(CBoard& board);
void DebugSimetry(CBoard& board, const char* path);
void DebugDumpTree();
void DebugSel(CBoard& board);
void DebugOpt(CBoard& board);
void DebugEval(CBoard& board);
void DebugTestEpd(const char* valueToken, const char* path, bool mctsAb);
void DebugRunTodo(bool mctsAb);  // `t`: todo.txt with value 4
void DebugSts(const char* valueToken, bool mctsAb);
