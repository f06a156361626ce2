/*
 * Turns a loaded image and its series details into display settings and the texts that go with
 * them. Whether the image is volumetric decides the mode and the wording; the modality is
 * classified only for images that are not, to pick out panoramics. The status text is built later
 * from the finished plan.
 */
#include "viewer/study/DicomFallbackDisplay.h"

#include "core/ModalityClassification.h"
#include "viewer/study/DicomSeriesLoad.h"

namespace velk {

DicomFallbackDisplay PlanDicomFallbackDisplay(const img::ImagePtr& image, std::size_t seriesImages,
                                              const QString& modality,
                                              const QString& seriesInstanceUID,
                                              const QString& seriesText) {
    DicomFallbackDisplay display;
    display.volumetric = IsVolumetricImage(image);
    display.seriesImages = seriesImages;
    display.mode = display.volumetric ? ViewMode::Mpr : ViewMode::TwoD;
    if (!display.volumetric) {
        const bool panoramic = ClassifyModality(modality.toStdString(), seriesText.toStdString(),
                                                {}, {}) == ModalityClass::Panoramic;
        display.flip = panoramic;
        display.panoramaUpright = panoramic;
    }

    // A blank description leaves the UID alone. The two-argument arg() fills both places in one
    // pass, so a "%2" inside the UID is not taken for a placeholder.
    const QString label = seriesText.trimmed().isEmpty()
                              ? seriesInstanceUID
                              : QStringLiteral("%1  |  %2").arg(seriesInstanceUID, seriesText);
    const QString suffix =
        label.trimmed().isEmpty() ? QString() : QStringLiteral("  |  Series: %1").arg(label);
    // With modality CT and no label the suffix is empty and the note ends in "(CT)."; otherwise "
    // |  Series: " and the label follow the full stop.
    display.note =
        (display.volumetric ? QStringLiteral("Volumetric DICOM fallback loaded in MPR mode (%1).%2")
                            : QStringLiteral("Non-volumetric study loaded in 2D mode (%1).%2"))
            .arg(modality, suffix);
    return display;
}

QString DicomFallbackStatusText(const DicomFallbackDisplay& display, const QString& sourceLabel,
                                const QString& studyInstanceUID) {
    const QString loaded = (display.volumetric ? QStringLiteral("Loaded volume from %1: %2")
                                               : QStringLiteral("Loaded in 2D mode from %1: %2"))
                               .arg(sourceLabel, studyInstanceUID);
    // The others are not missing slices, yet the reader should know they are not on screen.
    if (display.seriesImages <= 1) return loaded;
    // arg() binds before the plus, so the count goes only into this sentence and a "%1" within the
    // source label or UID stays as it is. A count of 3 gives "The series holds 3 images".
    return loaded + QStringLiteral(" The series holds %1 images; the first is shown.")
                        .arg(display.seriesImages);
}

}  // namespace velk
