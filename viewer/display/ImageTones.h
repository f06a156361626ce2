#pragma once

#include "core/ModalityClassification.h"
#include "imaging/core/DataNode.h"
#include "imaging/core/Image.h"
#include "imaging/core/LevelWindow.h"

#include <QString>

namespace velk {

// The window/level a newly shown image opens with. The soft-tissue CT window (-160 .. 240)
// means something only in Hounsfield units, so it is given to CT and CBCT alone; forced onto
// a radiograph or an MR image it turns the picture white. Every other image opens with the
// window its file carries, else its full range.
img::LevelWindow DefaultLevelWindow(const img::Image& image, ModalityClass modality);

// Grey or inverted grey for the image node, the level window applied first. Nothing without
// a node.
void ApplyImageLookupTable(img::DataNode* imageNode, bool invertTones);

// The header's tones label and the status line of the 2D review's "Invert".
QString TonesLabelText(bool invertTones);
QString InvertTonesStatusText(bool invertTones);

}  // namespace velk
