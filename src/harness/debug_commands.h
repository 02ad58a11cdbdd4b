// The subcommands of `debug`. Each takes its argument tokens as read by the
// command loop (null when the line ended before them) and prints its report.
#pragma once

#include "board/position.h"
#include "tree/engine.h"
#include "tree/node.h"
#include "tree/snapshot.h"

// Perft and batch perft end early once `control` has been told to stop.
void DebugPerft(CPosition& board, const char* depthToken, const CSearchControl& control);
void DebugTestPerft(CPosition& board, const CSearchControl& control);
void DebugSimetry(CPosition& board, const char* path, const CEvalWeights& weights);
void DebugDumpTree(const CNodePool& pool);
// `savetree FILE`: the snapshot of the last search (of the tree, or in Mode
// strong its lines and figures) as JSON in FILE, which the live view's page
// opens; `rootFen` is the position a Mode strong search started from.
void DebugSaveTree(CEngine& engine, const char* path, const char* rootFen);
void DebugSel(const CPosition& board, const CEvalWeights& weights);
void DebugOpt(CPosition& board, const CEvalWeights& weights);
void DebugEval(const CPosition& board, const CEvalWeights& weights);
// The EPD runs search on the engine's tree and workers with the driver it
// selects; a stop told to the engine's search control ends the search under
// way and the run after it, which reports what it has.
void DebugTestEpd(CEngine& engine, const char* valueToken, const char* path);
void DebugRunTodo(CEngine& engine);  // `t`: todo.txt with value 4
void DebugSts(CEngine& engine, const char* valueToken);
