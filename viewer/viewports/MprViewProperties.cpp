#include "viewer/viewports/MprViewProperties.h"

#include <array>

namespace velk {

const MprViewProperties& MprViewPropertiesOf(MprPlane plane) {
    // The view directions go by name: the imaging layer numbers sagittal before coronal.
    static const std::array<MprViewProperties, 3> properties{{
        {"Axial", img::ViewDirection::Axial, QColor("#2D7FF9"), QColor::fromRgbF(0.25, 0.84, 0.96),
         MprPlane::Coronal, MprPlane::Sagittal},
        {"Coronal", img::ViewDirection::Coronal, QColor("#2ECC71"),
         QColor::fromRgbF(0.98, 0.75, 0.19), MprPlane::Axial, MprPlane::Sagittal},
        {"Sagittal", img::ViewDirection::Sagittal, QColor("#FF4D4F"),
         QColor::fromRgbF(0.45, 0.87, 0.53), MprPlane::Axial, MprPlane::Coronal},
    }};
    return properties[MprPlaneIndex(plane)];
}

}  // namespace velk
