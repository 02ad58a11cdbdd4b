// The live view's HTTP server.
#include "view/view_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "view/page_files.h"

namespace {

using Json = nlohmann::json;

// How long a command may take before the request gives up on it.
constexpr int64_t kCommandWaitMs = 15000;
// How long a snapshot request waits for the search to answer.
constexpr int64_t kSnapshotWaitMs = 1000;
// The longest FEN text and move list a position request may give.
constexpr size_t kMaxFenLength = 100;
// The same limit bounds the focus path of a snapshot query, which counts only the moves it
// accepts.
constexpr size_t kMaxMoves = 600;
// The options' ranges as the engine reads them.
constexpr int kMaxThreads = 256;
constexpr int kMinProbeDepth = -1, kMaxProbeDepth = 10;
constexpr int kMaxMultiPv = 64;
constexpr int kMinHash = 1, kMaxHash = 16384;

constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
// Tells the page that the engine or the search did not answer in time, as opposed to a request
// that was itself refused with 400.
constexpr int kUnavailable = 503;

void ReplyJson(httplib::Response& response, const std::string& body, int status = 200) {
  // Errors pass through here as well, so no reply of the JSON interface is kept by a browser and
  // shown later as the current state.
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(body, "application/json");
}

void ReplyError(httplib::Response& response, int status, const std::string& message) {
  ReplyJson(response, Json{{"error", message}}.dump(), status);
}

// A FEN holds only these characters; anything else (a line break above all)
// never reaches the command line.
bool FenCharactersOnly(const std::string& text) {
  // Only the alphabet is checked, and empty text passes; whether the text describes a position is
  // left to the engine, whose "invalid position" message the position handler looks for.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == ' ' || c == '-';
  });
}

// Coordinate text: from, to and a promotion letter.
bool LooksLikeMove(const std::string& text) {
  // The length comes first because the checks below index up to text[3], and text[4] for a
  // promotion.
  if (text.size() != 4 && text.size() != 5) return false;
  auto file = [](char c) { return c >= 'a' && c <= 'h'; };
  auto rank = [](char c) { return c >= '1' && c <= '8'; };
  if (!file(text[0]) || !rank(text[1]) || !file(text[2]) || !rank(text[3])) return false;
  // "e7e8q" passes, "e7e8Q" and "e7e8k" do not. This is the form only: "a1a1" passes too, and the
  // engine judges legality.
  return text.size() == 4 || std::string("qrbn").find(text[4]) != std::string::npos;
}

// The request's body as a JSON object; an empty body is an empty object.
bool ReadBody(const httplib::Request& request, httplib::Response& response, Json& body) {
  if (request.body.empty()) {
    body = Json::object();
    return true;
  }
  // With the last argument false, malformed text yields a discarded value instead of an exception.
  // Valid JSON that is no object, such as [1], is refused too, since the handlers look fields up
  // by key.
  body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    ReplyError(response, kBadRequest, "the body is not a JSON object");
    return false;
  }
  return true;
}

// An integer field within its range: absent leaves `value`, anything else is refused.
bool ReadInteger(const Json& body, const char* key, int low, int high, int32_t& value, std::string& error) {
  // This test must precede the lookup: on a const object, operator[] with an absent key is
  // undefined behaviour.
  if (!body.contains(key)) return true;
  const Json& field = body[key];
  // The range is compared in 64 bits, before narrowing: 4294967297 is refused, where a cast to 32
  // bits first would have made it 1. A value such as 2.0 or "2" is no integer here.
  if (!field.is_number_integer() || field.get<int64_t>() < low || field.get<int64_t>() > high) {
    error = std::string(key) + " must be an integer from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  value = static_cast<int32_t>(field.get<int64_t>());
  return true;
}

// The snapshot the query asks for: nodes, depth and the focus (moves from the root, comma-separated).
SnapshotRequest SnapshotRequestOf(const httplib::Request& request) {
  SnapshotRequest snapshot;
  if (request.has_param("nodes")) {
    // Text that is no number reads as 0 and is raised to 1; without the parameter the request
    // keeps its own default.
    snapshot.maxNodes = std::clamp(std::atoi(request.get_param_value("nodes").c_str()), 1, kMaxSnapshotNodes);
  }
  if (request.has_param("depth")) {
    snapshot.maxDepth = std::clamp(std::atoi(request.get_param_value("depth").c_str()), 0, kDefaultSnapshotDepth * 4);
  }
  if (request.has_param("focus")) {
    const std::string focus = request.get_param_value("focus");
    size_t begin = 0;
    // Entries that are not moves are dropped and the rest kept: "e2e4,,e7e5" gives e2e4 at 0, an
    // empty piece at 5, then e7e5 at 6.
    while (begin < focus.size() && snapshot.focus.size() < kMaxMoves) {
      size_t end = focus.find(',', begin);
      if (end == std::string::npos) end = focus.size();
      const std::string move = focus.substr(begin, end - begin);
      if (LooksLikeMove(move)) snapshot.focus.push_back(move);
      // After the last entry this is one past the text's end, which the loop condition turns into
      // the exit.
      begin = end + 1;
    }
  }
  return snapshot;
}

std::string OptionsJson(const ViewOptions& options) {
  return Json{{"mode", options.strong ? "strong" : "exact"},
              {"threads", options.threads},
              {"probeDepth", options.probeDepth},
              {"multiPv", options.multiPv},
              {"hash", options.hashMegabytes}}
      .dump();
}

}  // namespace

// The engine is held by reference and must outlive the server. Routes are registered here, before
// any port is bound, and their handlers capture this object's address.
CViewServer::CViewServer(CViewEngine& engine, std::string host)
    : engine_(engine), host_(std::move(host)), server_(std::make_unique<httplib::Server>()) {
  server_->set_payload_max_length(kMaxRequestBody);
  Route();
}

// Defined here because the header only declares httplib::Server, and destroying the unique_ptr
// needs the whole type. If Run is on another thread, it must have returned before the members go.
CViewServer::~CViewServer() { Stop(); }

int CViewServer::Bind(int port) {
  // Bind comes before Run: the port stored here is what Run checks and what AddressedToUs expects
  // in the request's headers.
  if (port == 0) {
    port_ = server_->bind_to_any_port(host_);
  } else {
    port_ = server_->bind_to_port(host_, port) ? port : -1;
  }
  return port_;
}

bool CViewServer::Run() { return port_ > 0 && server_->listen_after_bind(); }

void CViewServer::Stop() {
  // The flag is set first because open streams end only when they see it, and the server's loop
  // waits for its workers before Run can return. Nothing clears it again.
  stopping_.store(true);
  if (server_) server_->stop();
}

bool CViewServer::AddressedToUs(const std::string& host, const std::string& origin) const {
  // The names the page may be reached by, each with the port.
  std::string names[] = {"127.0.0.1", "localhost", "[::1]", host_};
  for (std::string& name : names) name.append(":").append(std::to_string(port_));
  // On port 80 a browser leaves the port out.
  constexpr int kDefaultHttpPort = 80;
  auto known = [&](const std::string& authority) {
    if (std::find(std::begin(names), std::end(names), authority) != std::end(names)) return true;
    // On port 80 both "localhost" and "localhost:80" are known; on port 8080 only "localhost:8080"
    // is.
    return port_ == kDefaultHttpPort && (authority == "127.0.0.1" || authority == "localhost" || authority == "[::1]" ||
                                         authority == host_);
  };
  // A foreign host name that resolves to this machine still arrives here under its own name, and
  // so is refused.
  const bool hostOk = known(host);
  if (!hostOk) return false;
  // Browsers leave Origin out of ordinary same-origin GET requests, so its absence cannot be a
  // reason to refuse.
  if (origin.empty()) return true;
  constexpr char kScheme[] = "http://";
  if (origin.rfind(kScheme, 0) != 0) return false;
  const std::string authority = origin.substr(sizeof kScheme - 1);
  return known(authority);
}

void CViewServer::Route() {
  httplib::Server& server = *server_;
  // Runs ahead of every route, the page's files included; Unhandled lets the normal routing go on,
  // Handled ends the request with the 403.
  server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (AddressedToUs(request.get_header_value("Host"), request.get_header_value("Origin"))) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    ReplyError(response, kForbidden, "this server answers only its own page");
    return httplib::Server::HandlerResponse::Handled;
  });

  server.Get("/api/state", [this](const httplib::Request&, httplib::Response& response) {
    // Parsed back so that the options nest as an object rather than as quoted text. The values of
    // this reply come from separate calls, so a search may end between two of them.
    const Json options = Json::parse(OptionsJson(engine_.Options()));
    ReplyJson(response, Json{{"searching", engine_.Searching()},
                             {"bestmove", engine_.LastBestMove()},
                             {"position", engine_.PositionLine()},
                             {"options", options}}
                            .dump());
  });

  server.Post("/api/position", [this](const httplib::Request& request, httplib::Response& response) {
    Json body;
    if (!ReadBody(request, response, body)) return;
    std::string line = "position startpos";
    // An absent or empty fen means the starting position; any other value that is not text, null
    // included, is refused.
    if (body.contains("fen") && !(body["fen"].is_string() && body["fen"].get<std::string>().empty())) {
      if (!body["fen"].is_string()) return ReplyError(response, kBadRequest, "fen must be text");
      const std::string fen = body["fen"].get<std::string>();
      if (fen.size() > kMaxFenLength || !FenCharactersOnly(fen)) {
        return ReplyError(response, kBadRequest, "invalid position");
      }
      line = "position fen " + fen;
    }
    if (body.contains("moves")) {
      const Json& moves = body["moves"];
      if (!moves.is_array() || moves.size() > kMaxMoves) return ReplyError(response, kBadRequest, "moves must be a list");
      std::string list;
      // Every move is checked before it joins the line, so none can bring in a space or a line
      // break: ["e2e4","e7e5"] ends as "position startpos moves e2e4 e7e5".
      for (const Json& move : moves) {
        if (!move.is_string() || !LooksLikeMove(move.get<std::string>())) {
          return ReplyError(response, kBadRequest, "moves must be coordinate moves such as e2e4");
        }
        list += ' ';
        list += move.get<std::string>();
      }
      if (!list.empty()) {
        line += " moves";
        line += list;
      }
    }
    const ViewCommandResult result = engine_.Run(line, kCommandWaitMs);
    if (!result.ran) return ReplyError(response, kUnavailable, "the engine did not answer");
    // The engine says why it refused: "invalid position", "illegal move e2e5".
    for (const std::string& message : result.messages) {
      // Compared by their beginnings because the offending move may follow; other messages go back
      // with the successful reply.
      if (message.rfind("invalid position", 0) == 0 || message.rfind("illegal move", 0) == 0) {
        return ReplyError(response, kBadRequest, message);
      }
    }
    ReplyJson(response, Json{{"position", line}, {"messages", result.messages}}.dump());
  });

  server.Post("/api/options", [this](const httplib::Request& request, httplib::Response& response) {
    Json body;
    if (!ReadBody(request, response, body)) return;
    // Starting from the current options lets a request name just what it changes: {"threads":4}
    // leaves the mode and the other numbers alone.
    ViewOptions options = engine_.Options();
    std::string error;
    if (body.contains("mode")) {
      const Json& mode = body["mode"];
      if (!mode.is_string() || (mode != "exact" && mode != "strong")) {
        return ReplyError(response, kBadRequest, "mode must be exact or strong");
      }
      options.strong = mode == "strong";
    }
    // The first refused field ends the chain, so the error names that one. Only the local copy has
    // changed by then, and the engine has been sent nothing.
    if (!ReadInteger(body, "threads", 1, kMaxThreads, options.threads, error) ||
        !ReadInteger(body, "probeDepth", kMinProbeDepth, kMaxProbeDepth, options.probeDepth, error) ||
        !ReadInteger(body, "multiPv", 1, kMaxMultiPv, options.multiPv, error) ||
        !ReadInteger(body, "hash", kMinHash, kMaxHash, options.hashMegabytes, error)) {
      return ReplyError(response, kBadRequest, error);
    }
    const std::string lines[] = {
        std::string("setoption name Mode value ") + (options.strong ? "strong" : "exact"),
        "setoption name Threads value " + std::to_string(options.threads),
        "setoption name probedepth value " + std::to_string(options.probeDepth),
        "setoption name MultiPV value " + std::to_string(options.multiPv),
        "setoption name Hash value " + std::to_string(options.hashMegabytes),
    };
    std::vector<std::string> messages;
    // Each line has its own wait, so the five together may hold the request for up to 75 seconds.
    for (const std::string& line : lines) {
      const ViewCommandResult result = engine_.Run(line, kCommandWaitMs);
      if (!result.ran) return ReplyError(response, kUnavailable, "the engine did not answer");
      messages.insert(messages.end(), result.messages.begin(), result.messages.end());
    }
    // Recorded only once all five lines have run; snapshots and streams choose between tree and
    // strong lines by this record.
    engine_.SetOptions(options);
    Json reply = Json::parse(OptionsJson(options));
    reply["messages"] = messages;
    ReplyJson(response, reply.dump());
  });

  server.Post("/api/go", [this](const httplib::Request& request, httplib::Response& response) {
    Json body;
    if (!ReadBody(request, response, body)) return;
    // The search has no limit of its own, whatever the body holds.
    engine_.StartSearch("go infinite");
    ReplyJson(response, Json{{"searching", true}}.dump());
  });

  server.Post("/api/stop", [this](const httplib::Request&, httplib::Response& response) {
    const bool stopped = engine_.Stop(kCommandWaitMs);
    // The move is read after the stop, so that it is the stopped search's; with "stopped" false it
    // may still be an earlier one's.
    ReplyJson(response, Json{{"stopped", stopped}, {"bestmove", engine_.LastBestMove()}}.dump(),
              stopped ? 200 : kUnavailable);
  });

  server.Get("/api/snapshot", [this](const httplib::Request& request, httplib::Response& response) {
    // In strong mode the query's nodes, depth and focus play no part.
    if (engine_.Options().strong) return ReplyJson(response, engine_.StrongJsonText());
    std::string json;
    if (!engine_.TreeSnapshotJsonText(SnapshotRequestOf(request), kSnapshotWaitMs, json)) {
      return ReplyError(response, kUnavailable, "the search did not answer in time");
    }
    ReplyJson(response, json);
  });

  server.Get("/api/stream", [this](const httplib::Request& request, httplib::Response& response) {
    // Read once, so a stream keeps its nodes, depth and focus for life; another focus needs a new
    // stream. The mode, by contrast, is looked up for each event.
    const SnapshotRequest snapshotRequest = SnapshotRequestOf(request);
    int interval = kDefaultStreamIntervalMs;
    if (request.has_param("interval")) {
      // An interval of 10, or text that is no number, becomes 50, at most 20 events a second.
      interval = std::max(kMinStreamIntervalMs, std::atoi(request.get_param_value("interval").c_str()));
    }
    response.set_header("Cache-Control", "no-store");
    // The events keep their rate: each is due one interval after the last was
    // due, whatever the snapshot took (a stream that fell behind starts again from now).
    auto due = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    // The library calls the provider again and again until it returns false. The due time is
    // shared through a pointer because it must outlast each call and the lambda cannot change its
    // own captures.
    response.set_chunked_content_provider(
        "text/event-stream", [this, snapshotRequest, interval, due](size_t, httplib::DataSink& sink) {
          const auto step = std::chrono::milliseconds(interval);
          *due += step;
          // With a step of 200 and the last event due at 1000, the next is due at 1200. If a slow
          // snapshot delays this call to 1500, it moves to 1700, so missed events are not sent in
          // a burst.
          if (*due < std::chrono::steady_clock::now()) *due = std::chrono::steady_clock::now() + step;
          const auto next = *due;
          std::string json;
          if (engine_.Options().strong) {
            json = engine_.StrongJsonText();
          } else if (!engine_.TreeSnapshotJsonText(snapshotRequest, kSnapshotWaitMs, json)) {
            // A search that did not answer costs one event, not the stream; the next interval
            // tries again.
            json.clear();
          }
          if (!json.empty()) {
            // The blank line ends the event. The JSON must stay on one line, since a further line
            // would need its own "data:" prefix.
            const std::string event = "data: " + json + "\n\n";
            // A failed write means the reader has gone; returning false frees the worker thread
            // that the stream occupies, sleeps included.
            if (!sink.write(event.data(), event.size())) return false;
          }
          // Sleep in short steps, so that a stopping server ends the stream soon.
          constexpr auto kStep = std::chrono::milliseconds(20);
          while (std::chrono::steady_clock::now() < next) {
            if (stopping_.load()) break;
            std::this_thread::sleep_for(kStep);
          }
          if (stopping_.load()) {
            // Writes the closing chunk, so the browser sees a complete response rather than a
            // broken one.
            sink.done();
            return false;
          }
          return true;
        });
  });

  // The page: its files by their exact paths, nothing else.
  server.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
    const std::string path = request.path == "/" ? "/index.html" : request.path;
    for (const PageFile& file : PageFiles()) {
      if (path == file.path) {
        // Makes the browser keep to the content type given here instead of guessing one from the
        // bytes.
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_content(reinterpret_cast<const char*>(file.data), file.size, file.contentType);
        return;
      }
    }
    ReplyError(response, kNotFound, "no such page");
  });
}
