/*
 * Prints the broken expectation to standard error, then aborts the process.
 */
#include "FuzzExpect.h"

#include <cstdio>
#include <cstdlib>

namespace velk::fuzz {

void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz expectation broken: %s\n", what);
    std::abort();
}

}  // namespace velk::fuzz
