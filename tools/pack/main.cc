// KDYPACK: packs the schedule data file of the current directory. Arguments
// are ignored.
#include <cstdio>

#include "tools/pack/pack.h"

int main() { return kelpday::run_pack(stdout); }
