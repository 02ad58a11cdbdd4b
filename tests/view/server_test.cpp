// The live view's server over HTTP, with httplib's client, against the engine
// it drives in-process.
#include "view/view_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "view/page_files.h"

namespace {

using Json = nlohmann::json;

// The options test sets a hash of 32, so seeing 32 in the state afterwards shows the request took
// effect and is not just the value the engine started with.
constexpr int32_t kTestHashMegabytes = 64;
constexpr char kMiddlegameFen[] = "r1bq1rk1/pp1nbppp/2p1p3/3n2B1/2BP4/2N1PN2/PP3PPP/2RQK2R w K - 0 10";

// Each test gets its own engine, server, thread and client, so options or a running search from
// one test never reach the next. The server runs on serving_ while the test thread talks to it
// over real HTTP.
class ViewServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, so test runs side by side do not collide. The port
    // it returns is what the clients connect to and what the Host and Origin cases are built from.
    port_ = server_.Bind(0);
    ASSERT_GT(port_, 0);
    serving_ = std::thread([this] { server_.Run(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(20, 0);
    // The server answers only once it listens.
    for (int i = 0; i < 200 && !client_->Get("/api/state"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  void TearDown() override {
    // The order matters: Stop lets Run return, join waits until the serving thread has ended, and
    // only then is the engine shut, so Run is no longer using it.
    server_.Stop();
    serving_.join();
    engine_.Shut();
  }

  httplib::Result Post(const char* path, const Json& body) {
    return client_->Post(path, body.dump(), "application/json");
  }
  // Parsing runs with exceptions off, so a malformed body gives a discarded value instead of
  // throwing. The result is dereferenced, so the request must have got an answer.
  static Json BodyOf(const httplib::Result& result) { return Json::parse(result->body, nullptr, false); }

  // Waits (loosely: a loaded machine is slow) until the search has grown a tree.
  Json SnapshotOnceGrown(const char* query) {
    Json snapshot;
    // At most 200 rounds with 25 ms pauses, about 5 seconds plus request time. If the tree never
    // grows, the last snapshot is returned as it is, so callers have to check hasTree themselves.
    for (int i = 0; i < 200; ++i) {
      const auto result = client_->Get(std::string("/api/snapshot") + query);
      if (result && result->status == 200) {
        snapshot = BodyOf(result);
        // hasTree is tested first, so the figures are read only from a snapshot that has a tree.
        if (snapshot.value("hasTree", false) && snapshot["figures"]["expansions"].get<int64_t>() > 20) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return snapshot;
  }

  // Declared before server_, which is built from a reference to it. Members are destroyed in
  // reverse order, so the engine outlives the server.
  CViewEngine engine_{kTestHashMegabytes};
  CViewServer server_{engine_, "127.0.0.1"};
  int port_ = -1;
  std::thread serving_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ViewServer, ServesThePageFromTheProgramAndNoOtherPath) {
  ASSERT_FALSE(PageFiles().empty());
  const auto page = client_->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page->body.find("<html"), std::string::npos);
  for (const PageFile& file : PageFiles()) {
    const auto result = client_->Get(file.path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << file.path;
    EXPECT_EQ(result->body.size(), file.size) << file.path;
  }
  for (const char* path : {"/../../etc/passwd", "/etc/passwd", "/index.html/../CMakeLists.txt", "/api/nothing"}) {
    const auto result = client_->Get(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404) << path;
  }
}

TEST_F(ViewServer, RefusesAForeignHostOrOriginAndAnOversizedBody) {
  const std::string own = "127.0.0.1:" + std::to_string(port_);
  struct Case {
    const char* host;
    const char* origin;
    int status;
  };
  const std::string ownOrigin = "http://" + own;
  const std::string localhostOrigin = "http://localhost:" + std::to_string(port_);
  // A missing Origin passes, as do the server's own address and localhost when scheme and port
  // match. The text "null", which browsers send for opaque origins, is refused, and so is https
  // without the port. The last case has the right address with the wrong port, so the port counts
  // in Host too.
  const Case cases[] = {
      {own.c_str(), nullptr, 200},
      {own.c_str(), ownOrigin.c_str(), 200},
      {own.c_str(), localhostOrigin.c_str(), 200},
      {own.c_str(), "http://evil.example", 403},
      {own.c_str(), "null", 403},
      {own.c_str(), "https://127.0.0.1", 403},
      {"evil.example", nullptr, 403},
      {"127.0.0.1:1", nullptr, 403},
  };
  for (const Case& c : cases) {
    // An explicit Host header replaces the one the client would otherwise write from its own
    // address.
    httplib::Headers headers = {{"Host", c.host}};
    if (c.origin != nullptr) headers.emplace("Origin", c.origin);
    const auto get = client_->Get("/api/state", headers);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, c.status) << c.host << " " << (c.origin ? c.origin : "");
    // A request that could change the engine is refused the same way.
    const auto post = client_->Post("/api/go", headers, "{}", "application/json");
    ASSERT_TRUE(post);
    if (c.status == 403) {
      EXPECT_EQ(post->status, 403);
    }
    // An accepted go has started a search, which is ended here before the next case posts its own.
    if (c.status == 200) Post("/api/stop", Json::object());
  }
  // One byte over the limit is the smallest body that must be refused. Spaces alone are not JSON
  // either, so 413 rather than 400 shows that the size decided it.
  const std::string big(kMaxRequestBody + 1, ' ');
  const auto result = client_->Post("/api/position", big, "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
}

TEST_F(ViewServer, PositionIsRefusedWithTheEnginesOwnMessage) {
  struct Case {
    Json body;
    int status;
    const char* error;
  };
  // In the refused move lists, e7e4 has the right form but no pawn can play it after e2e4, so the
  // error names the move, while "quit" fails on form alone. The FEN with a line feed is refused
  // whole, so the "go infinite" after it does not pass as part of a position.
  const Case cases[] = {
      {{{"fen", kMiddlegameFen}}, 200, nullptr},
      {{{"moves", {"e2e4", "e7e5", "g1f3"}}}, 200, nullptr},
      {{{"fen", ""}, {"moves", Json::array()}}, 200, nullptr},
      {{{"fen", "8/8/8/8 w - -"}}, 400, "invalid position"},
      {{{"fen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\ngo infinite"}}, 400, "invalid position"},
      {{{"moves", {"e2e4", "e7e4"}}}, 400, "illegal move e7e4"},
      {{{"moves", {"e2e4", "quit"}}}, 400, "moves must be coordinate moves such as e2e4"},
      {{{"fen", 5}}, 400, "fen must be text"},
  };
  for (const Case& c : cases) {
    const auto result = Post("/api/position", c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status) << c.body.dump();
    if (c.error != nullptr) {
      EXPECT_EQ(BodyOf(result)["error"], c.error) << c.body.dump();
    }
  }
  const auto notJson = client_->Post("/api/position", "position startpos", "text/plain");
  ASSERT_TRUE(notJson);
  EXPECT_EQ(notJson->status, 400);
}

TEST_F(ViewServer, OptionsAreSetThroughTheEngineAndShownInTheState) {
  const auto set = Post("/api/options", {{"mode", "exact"}, {"threads", 2}, {"probeDepth", 2}, {"multiPv", 3}, {"hash", 32}});
  ASSERT_TRUE(set);
  ASSERT_EQ(set->status, 200) << set->body;
  const auto state = client_->Get("/api/state");
  ASSERT_TRUE(state);
  const Json options = BodyOf(state)["options"];
  EXPECT_EQ(options["threads"], 2);
  EXPECT_EQ(options["probeDepth"], 2);
  EXPECT_EQ(options["multiPv"], 3);
  EXPECT_EQ(options["hash"], 32);
  EXPECT_EQ(options["mode"], "exact");
  // One value of each bad kind: an unknown mode, a count below 1, a number sent as text, and a
  // hash of 1048576.
  for (const Json& bad : {Json{{"mode", "fast"}}, Json{{"threads", 0}}, Json{{"multiPv", "3"}}, Json{{"hash", 1 << 20}}}) {
    const auto result = Post("/api/options", bad);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400) << bad.dump();
  }
  // The refused request for 0 threads left the earlier 2 in place.
  EXPECT_EQ(BodyOf(client_->Get("/api/state"))["options"]["threads"], 2);
}

TEST_F(ViewServer, GoGrowsATreeTheSnapshotsShowAndStopEndsTheSearch) {
  ASSERT_EQ(Post("/api/options", {{"threads", 2}})->status, 200);
  ASSERT_EQ(Post("/api/position", {{"fen", kMiddlegameFen}})->status, 200);
  ASSERT_EQ(Post("/api/go", Json::object())->status, 200);
  EXPECT_TRUE(BodyOf(client_->Get("/api/state"))["searching"].get<bool>());
  const Json snapshot = SnapshotOnceGrown("?nodes=300&depth=4");
  ASSERT_TRUE(snapshot.value("hasTree", false)) << snapshot.dump();
  EXPECT_TRUE(snapshot["running"].get<bool>());
  EXPECT_LE(snapshot["nodes"].size(), 300u);
  EXPECT_FALSE(snapshot["rootMoves"].empty());
  // The focus: the snapshot starts below the first move of the principal line.
  const std::string first = snapshot["rootMoves"][0]["move"];
  const auto focused = client_->Get("/api/snapshot?nodes=50&focus=" + first);
  ASSERT_TRUE(focused);
  EXPECT_EQ(BodyOf(focused)["focus"], Json::array({first}));
  EXPECT_EQ(BodyOf(focused)["nodes"][0][0], first);

  const auto stopped = Post("/api/stop", Json::object());
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->status, 200);
  EXPECT_TRUE(BodyOf(stopped)["stopped"].get<bool>());
  // Four characters are a plain coordinate move such as e2e4. A promotion would add a fifth, but
  // no white pawn here is one step from promoting.
  EXPECT_EQ(BodyOf(stopped)["bestmove"].get<std::string>().size(), 4u);
  EXPECT_FALSE(BodyOf(client_->Get("/api/state"))["searching"].get<bool>());
  // After the search the tree stands still: two snapshots agree.
  const auto a = client_->Get("/api/snapshot?nodes=100");
  const auto b = client_->Get("/api/snapshot?nodes=100");
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(BodyOf(a)["running"].get<bool>());
  EXPECT_EQ(BodyOf(a)["nodes"], BodyOf(b)["nodes"]);
}

TEST_F(ViewServer, StreamSendsEventsWhileTheSearchRuns) {
  ASSERT_EQ(Post("/api/position", {{"moves", {"d2d4"}}})->status, 200);
  ASSERT_EQ(Post("/api/go", Json::object())->status, 200);
  int events = 0;
  std::string received;
  // The stream holds its connection until the receiver ends it, so it gets a client of its own
  // with the same long read timeout.
  httplib::Client stream("127.0.0.1", port_);
  stream.set_read_timeout(20, 0);
  stream.Get("/api/stream?nodes=20&interval=50", [&](const char* data, size_t length) {
    received.append(data, length);
    size_t end;
    // Chunks need not line up with events: one may hold several or only part of one. Text collects
    // in received, each blank line closes an event, and an unfinished tail waits for the next
    // chunk.
    while ((end = received.find("\n\n")) != std::string::npos) {
      const std::string event = received.substr(0, end);
      received.erase(0, end + 2);
      EXPECT_EQ(event.rfind("data: {\"kind\":\"tree\"", 0), 0u);
      // The JSON starts after the six characters of "data: ".
      EXPECT_FALSE(Json::parse(event.substr(6), nullptr, false).is_discarded());
      ++events;
    }
    // Returning false makes the client cancel the Get, which is how this call gets out of a stream
    // that goes on while the search runs.
    return events < 3;
  });
  EXPECT_EQ(events, 3);
  EXPECT_EQ(Post("/api/stop", Json::object())->status, 200);
}

TEST_F(ViewServer, ModeStrongShowsItsLinesAndFigures) {
  ASSERT_EQ(Post("/api/options", {{"mode", "strong"}})->status, 200);
  ASSERT_EQ(Post("/api/position", {{"fen", kMiddlegameFen}})->status, 200);
  ASSERT_EQ(Post("/api/go", Json::object())->status, 200);
  Json snapshot;
  for (int i = 0; i < 400; ++i) {
    snapshot = BodyOf(client_->Get("/api/snapshot"));
    // The empty check guards the index into the first line. After 400 rounds, about 10 seconds of
    // pauses, the loop gives up and the checks below report the last snapshot.
    if (!snapshot["lines"].empty() && snapshot["lines"][0]["depth"].get<int>() >= 4) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(snapshot["kind"], "strong");
  ASSERT_FALSE(snapshot["lines"].empty()) << snapshot.dump();
  EXPECT_GE(snapshot["lines"][0]["depth"].get<int>(), 4);
  EXPECT_FALSE(snapshot["lines"][0]["line"].get<std::string>().empty());
  EXPECT_GT(snapshot["figures"]["nodes"].get<int64_t>(), 0);
  const auto stopped = Post("/api/stop", Json::object());
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(BodyOf(stopped)["stopped"].get<bool>());
}

}  // namespace
