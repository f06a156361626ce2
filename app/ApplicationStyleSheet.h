#pragma once

#include <QString>

namespace velk {

// The application-wide style sheet of the workstation's light theme (base #F7F9FB, text
// #0F172A, navy #002B5B, accent cyan #00B4D8). Widgets add their own inline style sheets on
// top; labels opt into the brand and error styles by the object names velkBrandTitle,
// velkBrandSubtitle and velkStatusError.
QString ApplicationStyleSheet();

}  // namespace velk
