#pragma once

namespace velk::img {

// Registers DCMTK's JPEG, JPEG-LS and RLE decoders, quietens its console logger and has it read
// elements of the unknown VR as their dictionary VR, once per process; safe to call from any
// thread.
void EnsureDicomCodecsRegistered();

}  // namespace velk::img
