// kestrune-man FILE: writes the manual page kestrune(6) from the game's option table.
#include <cstdio>
#include <string>

#include "app/options/man_page.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrune-man FILE\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  const std::string page = app::manPage();
  if (!out || std::fwrite(page.data(), 1, page.size(), out) != page.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "kestrune-man: could not write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
