/*
 * Chooses how an image's grey values first appear and how they are inverted. The display functions
 * act on the image or its node, and the two text functions put the same invert flag into words.
 */
#include "viewer/display/ImageTones.h"

#include "imaging/core/LookupTable.h"

namespace velk {

img::LevelWindow DefaultLevelWindow(const img::Image& image, ModalityClass modality) {
    img::LevelWindow levelWindow = img::LevelWindow::forImage(image);
    if (modality == ModalityClass::CT || modality == ModalityClass::CBCT) {
        // These bounds amount to a level of 40 and a width of 400, replacing the window taken from
        // the image.
        levelWindow.setWindowBounds(-160.0, 240.0, true);
    }
    return levelWindow;
}

void ApplyImageLookupTable(img::DataNode* imageNode, bool invertTones) {
    if (imageNode == nullptr) {
        return;
    }
    imageNode->setProperty("LookupTable",
                           img::LookupTable(invertTones ? img::LookupTableType::InverseGrayscale
                                                        : img::LookupTableType::Grayscale));
    imageNode->setProperty("Image Rendering.Mode", 1);
}

QString TonesLabelText(bool invertTones) {
    return invertTones ? QStringLiteral("Inverted tones") : QStringLiteral("Normal tones");
}

QString InvertTonesStatusText(bool invertTones) {
    return invertTones ? QStringLiteral("2D view: inverted grayscale")
                       : QStringLiteral("2D view: normal grayscale");
}

}  // namespace velk
