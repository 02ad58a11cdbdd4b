// `debug drawtree`: the DOT file of the tree drawing and its rendering by
// Graphviz, run as a child process with fixed arguments and no shell.
#include "harness/draw_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tree/draw.h"
#include "tree/node.h"
#include "core/output.h"

extern char** environ;

namespace {

constexpr char kDotFile[] = "tree.dot";
constexpr char kSvgFile[] = "tree.svg";
// The shell's answer for a program it could not start.
constexpr int kCommandNotFound = 127;

enum class Rendering { kWritten, kNoDot, kFailed };

// The node count asked for: decimal text, no digits give 0, held to the drawable range.
int DrawnNodeCount(const char* token) {
  if (token == nullptr) return kDefaultDrawnNodes;
  const long parsed = std::strtol(token, nullptr, 10);
  if (parsed < 0) return 0;
  return parsed > kMaxDrawnNodes ? kMaxDrawnNodes : static_cast<int>(parsed);
}

bool WriteDotFile(const std::string& dot) {
  FILE* file = std::fopen(kDotFile, "w");
  if (file == nullptr) return false;
  const bool written = std::fwrite(dot.data(), 1, dot.size(), file) == dot.size();
  return std::fclose(file) == 0 && written;
}

// dot -Tsvg -o tree.svg tree.dot, found through the path. Its standard
// streams go to /dev/null: nothing it says may reach the protocol stream.
Rendering RenderSvg() {
  char program[] = "dot", format[] = "-Tsvg", outputFlag[] = "-o";
  char svg[sizeof kSvgFile], dotFile[sizeof kDotFile];
  std::snprintf(svg, sizeof svg, "%s", kSvgFile);
  std::snprintf(dotFile, sizeof dotFile, "%s", kDotFile);
  char* const arguments[] = {program, format, outputFlag, svg, dotFile, nullptr};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return Rendering::kFailed;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // A picture of an earlier tree must not pass for this one.
  std::remove(kSvgFile);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == ENOENT) return Rendering::kNoDot;
  if (spawned != 0) return Rendering::kFailed;

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Rendering::kFailed;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Rendering::kWritten;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCommandNotFound) return Rendering::kNoDot;
  std::remove(kSvgFile);
  return Rendering::kFailed;
}

}  // namespace

void DebugDrawTree(const CNodePool& pool, const char* countToken, bool boundDriver) {
  const CNode* root = pool.currentRoot;
  if (root == nullptr || root->firstChild == nullptr) {
    LogMessage("info string no search tree\n");
    return;
  }
  const TreeDrawing drawing = DrawTree(pool, DrawnNodeCount(countToken), boundDriver);
  if (!WriteDotFile(drawing.dot)) {
    LogMessage("info string cannot open %s\n", kDotFile);
    return;
  }
  switch (RenderSvg()) {
    case Rendering::kWritten:
      LogMessage("info string %s and %s written, %d nodes\n", kDotFile, kSvgFile, drawing.drawnNodes);
      break;
    case Rendering::kNoDot:
      LogMessage(
          "info string %s written, %d nodes; Graphviz's dot is not on the path: render it with dot -Tsvg %s -o %s\n",
          kDotFile, drawing.drawnNodes, kDotFile, kSvgFile);
      break;
    case Rendering::kFailed:
      LogMessage("info string %s written, %d nodes; dot could not render it, no %s\n", kDotFile, drawing.drawnNodes,
                 kSvgFile);
      break;
  }
}
