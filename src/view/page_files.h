// The page the view serves, built from web/ and embedded into the program
// when it was built (a generated source), so that the binary needs no files
// beside it. Without npm at build time it is a plain page that says so.
#pragma once

#include <cstddef>
#include <span>

struct PageFile {
  // The path the page asks for ("/index.html", "/assets/...").
  const char* path;
  const char* contentType;
  const unsigned char* data;
  std::size_t size;
};

// Every file of the page.
std::span<const PageFile> PageFiles();
