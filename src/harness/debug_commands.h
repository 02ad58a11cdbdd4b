// The subcommands of `debug`. Each takes its argument tokens as read by the
// command loop (null when the line ended before them) and prints its report.
#pragma once

#include "board/board.h"
#include "tree/engine.h"
#include "tree/node.h"

void DebugPerft(CBoard& board, const char* depthToken);
void DebugTestPerft(CBoard& board);
void DebugSimetry(CBoard& board, const char* path);
void DebugDumpTree(const CNode* currentRoot);
void DebugSel(CBoard& board);
void DebugOpt(CBoard& board);
void DebugEval(CBoard& board);
// The EPD runs search on the engine's tree and workers with the driver it selects.
void DebugTestEpd(CEngine& engine, const char* valueToken, const char* path);
void DebugRunTodo(CEngine& engine);  // `t`: todo.txt with value 4
void DebugSts(CEngine& engine, const char* valueToken);
