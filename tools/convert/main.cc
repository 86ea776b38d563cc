// KDYCVT: converts the previous release's schedule in the current directory.
#include <cstdio>

#include "tools/convert/convert.h"

int main(int argc, char** argv) { return kelpday::run_convert(argc, argv, stdout); }
