// kdyhelpc SOURCE OUTPUT: compiles the plain-text help source into the help
// file. Used by the build; prints each error as "SOURCE:LINE: message" and
// writes nothing when there is one.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "help/help_compiler.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kdyhelpc SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "kdyhelpc: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  kelpday::HelpCompileResult r = kelpday::compile_help(text.str(), argv[1]);
  for (const std::string& e : r.errors) std::cerr << e << "\n";
  if (!r.ok()) return 1;

  const std::string tmp = std::string(argv[2]) + ".tmp";
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  out.write(r.bytes.data(), static_cast<std::streamsize>(r.bytes.size()));
  out.close();
  if (!out || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::remove(tmp.c_str());
    std::cerr << "kdyhelpc: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
