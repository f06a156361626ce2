#pragma once

// One function per part of the imaging benchmark; each prints its RESULT lines and returns
// 0 when it could run.
int RunResliceBenchmark();
