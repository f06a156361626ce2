#pragma once

#include <cstddef>
#include <functional>

namespace velk::img {

// Runs task(0 .. count-1) on up to one thread per core and waits for all of them; the first
// exception a task throws is rethrown here after the others have stopped taking work.
void DicomParallelFor(std::size_t count, const std::function<void(std::size_t)>& task);

}  // namespace velk::img
