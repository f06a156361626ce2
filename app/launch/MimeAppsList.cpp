#include "app/launch/MimeAppsList.h"

#include <QList>

namespace velk {

namespace {

const QByteArray kDefaultApplicationsHeader = QByteArrayLiteral("[Default Applications]");

bool IsSectionHeader(const QByteArray& trimmedLine) {
    return trimmedLine.startsWith('[');
}

bool IsEntryFor(const QByteArray& line, const QByteArray& mimeType) {
    const qsizetype equals = line.indexOf('=');
    return equals > 0 && line.left(equals).trimmed() == mimeType;
}

}  // namespace

QByteArray SetDefaultApplication(const QByteArray& mimeAppsList, const QByteArray& mimeType,
                                 const QByteArray& desktopId) {
    QList<QByteArray> lines = mimeAppsList.split('\n');
    if (mimeAppsList.isEmpty() || mimeAppsList.endsWith('\n')) lines.removeLast();
    const QByteArray entry = mimeType + '=' + desktopId;

    QList<QByteArray> result;
    result.reserve(lines.size() + 3);
    bool inDefaults = false;
    bool inFirstDefaults = false;
    bool seenDefaults = false;
    bool placed = false;
    qsizetype insertAt = -1;  // after the last non-blank line of the first defaults section
    for (const QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (IsSectionHeader(trimmed)) {
            inDefaults = trimmed == kDefaultApplicationsHeader;
            inFirstDefaults = inDefaults && !seenDefaults;
            seenDefaults = seenDefaults || inDefaults;
        } else if (inDefaults && IsEntryFor(line, mimeType)) {
            if (!placed) result.append(entry);
            placed = true;
            continue;
        }
        result.append(line);
        if (inFirstDefaults && !trimmed.isEmpty()) insertAt = result.size();
    }

    if (!placed) {
        if (insertAt >= 0) {
            result.insert(insertAt, entry);
        } else {
            if (!result.isEmpty() && !result.last().trimmed().isEmpty())
                result.append(QByteArray());
            result.append(kDefaultApplicationsHeader);
            result.append(entry);
        }
    }
    return result.join('\n') + '\n';
}

}  // namespace velk
