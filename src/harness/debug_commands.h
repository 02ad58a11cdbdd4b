// The subcommands of `debug`. Each takes its argument tokens as read by the
// command loop (null when the line ended before them) and prints its report.
#pragma once

#include "board/position.h"
#include "tree/engine.h"
#include "tree/node.h"

void DebugPerft(Position& board, const char* depthToken);
void DebugTestPerft(Position& board);
void DebugSimetry(Position& board, const char* path);
void DebugDumpTree(const CNode* currentRoot);
void DebugSel(const Position& board);
void DebugOpt(Position& board);
void DebugEval(const Position& board);
// The EPD runs search on the engine's tree and workers with the driver it selects.
void DebugTestEpd(CEngine& engine, const char* valueToken, const char* path);
void DebugRunTodo(CEngine& engine);  // `t`: todo.txt with value 4
void DebugSts(CEngine& engine, const char* valueToken);
