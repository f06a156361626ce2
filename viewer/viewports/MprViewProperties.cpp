#include "viewer/viewports/MprViewProperties.h"

#include <array>

namespace velk {

const MprViewProperties& MprViewPropertiesOf(MprPlane plane) {
    // The view directions go by name: the imaging layer numbers sagittal before coronal.
    static const std::array<MprViewProperties, 3> properties{{
        {"Axial", img::ViewDirection::Axial, QColor::fromRgbF(0.25, 0.84, 0.96)},
        {"Coronal", img::ViewDirection::Coronal, QColor::fromRgbF(0.98, 0.75, 0.19)},
        {"Sagittal", img::ViewDirection::Sagittal, QColor::fromRgbF(0.45, 0.87, 0.53)},
    }};
    return properties[MprPlaneIndex(plane)];
}

}  // namespace velk
