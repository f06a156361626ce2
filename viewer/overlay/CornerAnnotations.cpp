/*
 * Builds the texts of the four corner blocks from plain values, without measuring or painting
 * anything. Each corner has its own function, and the three that can have several lines pass them
 * through Lines, which closes the gaps left by missing values.
 */
#include "viewer/overlay/CornerAnnotations.h"

#include <QStringList>

#include <algorithm>

namespace velk {
namespace {

QString Fixed(double value, int decimals) {
    // QString::number ignores the user's locale, so the decimal sign is always a point.
    return QString::number(value, 'f', decimals);
}

QString Lines(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            kept << line;
        }
    }
    return kept.join(QLatin1Char('\n'));
}

QString TopLeft(const CornerAnnotationSources& s) {
    QStringList modalityAndDate;
    // The two share one line, and the separating spaces appear only when both are present.
    for (const QString& part : {s.modality, s.studyDate}) {
        if (!part.isEmpty()) {
            modalityAndDate << part;
        }
    }
    return Lines({s.patientName, s.studyInstanceUid, modalityAndDate.join(QStringLiteral("  "))});
}

QString TopRight(const CornerAnnotationSources& s) {
    QString image;
    if (s.slice) {
        // The 0-based position is shown from 1 and kept between 1 and the total: 9 of 10 steps
        // gives 10/10, and so does 12, while no steps at all gives 1/1. Adding the 1 as unsigned
        // avoids a signed overflow at the largest int.
        const unsigned total = static_cast<unsigned>(std::max(1, s.slice->steps));
        const unsigned position =
            std::min(static_cast<unsigned>(std::max(0, s.slice->position)) + 1u, total);
        image = QStringLiteral("Im: %1/%2").arg(position).arg(total);
    }
    const QString location =
        s.locationMm ? QStringLiteral("Loc: %1 mm").arg(Fixed(*s.locationMm, 1)) : QString();
    return Lines({s.seriesDescription, image, location});
}

QString BottomLeft(const CornerAnnotationSources& s) {
    QStringList lines{QStringLiteral("W: %1  L: %2").arg(Fixed(s.window, 0), Fixed(s.level, 0))};
    if (s.slabOn) {
        const int n = s.halfSlices;
        // The thickness covers 2n + 1 slices: n = 2 at 1.5 mm gives 7.5 mm (5). With n = 0 it
        // reads 0.0 mm (1), as a single slice has no slab width.
        const double thickness =
            n > 0 && s.sliceSpacingMm > 0.0 ? 2.0 * (n + 0.5) * s.sliceSpacingMm : 0.0;
        lines << QStringLiteral("Thk: %1 mm (%2)").arg(Fixed(thickness, 1)).arg(2 * n + 1);
        lines << s.slabMethod;
    }
    return Lines(lines);
}

QString BottomRight(const CornerAnnotationSources& s) {
    if (!s.crosshair) {
        return {};
    }
    return QStringLiteral("(%1, %2, %3) mm")
        .arg(Fixed(s.crosshair->x, 1), Fixed(s.crosshair->y, 1), Fixed(s.crosshair->z, 1));
}

}  // namespace

std::array<QString, 4> CornerAnnotationTexts(const CornerAnnotationSources& sources) {
    return {TopLeft(sources), TopRight(sources), BottomLeft(sources), BottomRight(sources)};
}

}  // namespace velk
