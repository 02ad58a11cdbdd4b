// The subcommands of `debug`. Each takes its argument tokens as read by the
// command loop (null when the line ended before them) and prints its report.
#pragma once

#include "board/position.h"

void DebugPerft(Position& board, const char* depthToken);
void DebugTestPerft(Position& board);
void DebugSimetry(Position& board, const char* path);
void DebugDumpTree();
void DebugSel(const Position& board);
void DebugOpt(Position& board);
void DebugEval(const Position& board);
void DebugTestEpd(const char* valueToken, const char* path, bool mctsAb);
void DebugRunTodo(bool mctsAb);  // `t`: todo.txt with value 4
void DebugSts(const char* valueToken, bool mctsAb);
