#pragma once

namespace velk::img {

// How a view cuts its input: numbered as the viewer's saved states and calls number them.
enum class ViewDirection { Axial = 0, Sagittal = 1, Coronal = 2, Original = 3 };

}  // namespace velk::img
