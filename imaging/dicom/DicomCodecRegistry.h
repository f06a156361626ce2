#pragma once

namespace velk::img {

// Registers DCMTK's JPEG, JPEG-LS and RLE decoders and quietens its console logger, once per
// process; safe to call from any thread.
void EnsureDicomCodecsRegistered();

}  // namespace velk::img
