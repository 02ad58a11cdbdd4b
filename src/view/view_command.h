// `quillmare view [--port N] [--host ADDR]`: the live view of the search in
// the browser, served until SIGINT or SIGTERM.
#pragma once

#include <string>
#include <vector>

// The port the view listens on unless --port says otherwise, and its host.
constexpr int kDefaultViewPort = 8080;
constexpr char kDefaultViewHost[] = "127.0.0.1";

// Runs the view with the arguments after `view`; the process's exit status.
int ViewCommand(const std::vector<std::string>& arguments);
