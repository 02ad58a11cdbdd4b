// `quillmare view`: the engine and the server, until interrupted.
#include "view/view_command.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "view/view_engine.h"
#include "view/view_server.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kMaxPort = 65535;

int Usage(const char* problem) {
  std::printf("quillmare view: %s\nUsage: quillmare view [--port N] [--host ADDR]\n", problem);
  return kUsageStatus;
}

}  // namespace

int ViewCommand(const std::vector<std::string>& arguments) {
  int port = kDefaultViewPort;
  std::string host = kDefaultViewHost;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if ((argument == "--port" || argument == "--host") && i + 1 == arguments.size()) {
      return Usage("a value must follow the option");
    }
    if (argument == "--port") {
      char* end = nullptr;
      const long value = std::strtol(arguments[++i].c_str(), &end, 10);
      if (end == nullptr || *end != '\0' || value < 0 || value > kMaxPort) return Usage("the port must be 0 to 65535");
      port = static_cast<int>(value);
    } else if (argument == "--host") {
      host = arguments[++i];
    } else {
      return Usage("unknown argument");
    }
  }
  // SIGINT and SIGTERM are waited for on this thread alone: every thread
  // started from here on inherits the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A browser that closes a stream while it is written to is no reason to end.
  signal(SIGPIPE, SIG_IGN);

  CViewEngine engine(0);
  CViewServer server(engine, host);
  const int bound = server.Bind(port);
  if (bound < 0) {
    std::printf("quillmare view: cannot listen on %s port %d\n", host.c_str(), port);
    return 1;
  }
  const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  std::printf("Quillmare's live view: open http://%s:%d/ in a browser (Ctrl-C ends it)\n", shown.c_str(), bound);
  std::fflush(stdout);
  std::thread serving([&server] { server.Run(); });
  int received = 0;
  sigwait(&signals, &received);
  std::printf("quillmare view: stopping\n");
  std::fflush(stdout);
  server.Stop();
  serving.join();
  engine.Shut();
  return 0;
}
