#pragma once

namespace velk::fuzz {

// Stops the run on a broken promise of the code under test, naming it, so that libFuzzer keeps
// the input as a crash like any other fault.
[[noreturn]] void FuzzFail(const char* what);

inline void FuzzExpect(bool holds, const char* what) {
    if (!holds) FuzzFail(what);
}

}  // namespace velk::fuzz
