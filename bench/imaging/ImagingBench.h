#pragma once

// One function per part of the imaging benchmark; each prints its RESULT lines and returns
// 0 when it could run.
int RunResliceBenchmark();
// Writes 400 uncompressed 512x512 int16 slices, loads them with DicomSeriesReader and with
// dcm2niix, and prints the RESULT line; returns 0 on success.
int RunSeriesLoadBenchmark();
// Draws the phantom CBCT in the 3D view under a private Xvfb and prints the first-frame and
// steady-frame times.
int RunVolumeViewBenchmark();
