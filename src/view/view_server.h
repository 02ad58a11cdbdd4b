// The live view's HTTP server: the page, and the engine's verbs and snapshots
// as a small JSON interface with a stream of snapshots (Server-Sent Events).
// It answers only requests addressed to itself (Host, and Origin when given,
// must name the address it listens on or a loopback name: a page from
// elsewhere cannot drive it), refuses bodies beyond kMaxRequestBody, and no
// request names a file on the machine: the page's files are served from the
// program itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "view/view_engine.h"

// Largest request body read; a longer one is refused (413).
constexpr std::size_t kMaxRequestBody = 16384;
// Snapshots a second the stream sends at most, and by default.
constexpr int kDefaultStreamIntervalMs = 200;
constexpr int kMinStreamIntervalMs = 50;

namespace httplib {
class Server;
}

class CViewServer {
 public:
  CViewServer(CViewEngine& engine, std::string host);
  ~CViewServer();
  CViewServer(const CViewServer&) = delete;
  CViewServer& operator=(const CViewServer&) = delete;

  // Binds to `port` (0: any free port); the port bound, or -1.
  int Bind(int port);
  // Serves until Stop; false when it could not.
  bool Run();
  // Ends the streams and the server; Run returns.
  void Stop();

 private:
  void Route();
  bool AddressedToUs(const std::string& host, const std::string& origin) const;

  CViewEngine& engine_;
  std::string host_;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<httplib::Server> server_;
};
