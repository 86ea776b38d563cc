// kelpday-demo-bbs DIR: lays out the demo BBS in DIR (made when missing).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "manager/demo_bbs.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelpday-demo-bbs DIR\n");
    return 64;
  }
  ::mkdir(argv[1], 0777);
  if (::chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  if (const kelpday::IoResult<> laid_out = kelpday::lay_out_demo_bbs(); !laid_out) {
    std::fprintf(stderr, "kelpday-demo-bbs: %s\n", laid_out.failure().message().c_str());
    return 1;
  }
  return 0;
}
