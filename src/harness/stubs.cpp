// Placeholder definitions, removed one by one as the real ones land.
#include "harness/debug_commands.h"

void DebugPerft(CBoard&, const char*) {}
void DebugTestPerft(CBoard&) {}
void DebugSimetry(CBoard&, const char*) {}
void DebugDumpTree() {}
void DebugSel(CBoard&) {}
void DebugOpt(CBoard&) {}
void DebugEval(CBoard&) {}
void DebugTestEpd(const char*, const char*, bool) {}
void DebugRunTodo(bool) {}
void DebugSts(const char*, bool) {}
