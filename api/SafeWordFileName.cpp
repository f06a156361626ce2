/*
 * Reduces a server-supplied name to its last path component and checks it, giving a fixed name
 * when a check fails.
 */
#include "api/SafeWordFileName.h"

#include <algorithm>

namespace velk {
namespace {

constexpr qsizetype kMaxFileNameLength = 128;

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.category() == QChar::Other_Control;
}

}  // namespace

QString SafeWordFileName(const QString& serverFileName) {
    const QString fallback = QStringLiteral("VELK-Report.docx");
    // A missing separator gives -1, so a plain name is kept whole from index 0.
    const qsizetype separator = std::max(serverFileName.lastIndexOf(QLatin1Char('/')),
                                         serverFileName.lastIndexOf(QLatin1Char('\\')));
    const QString base = serverFileName.mid(separator + 1);
    const QString extension = QStringLiteral(".docx");
    // "Report.DOCX" passes; a bare ".docx" and "a..docx" do not.
    if (!base.endsWith(extension, Qt::CaseInsensitive) || base.size() == extension.size() ||
        base.size() > kMaxFileNameLength || base.contains(QStringLiteral("..")) ||
        std::any_of(base.begin(), base.end(), IsControl)) {
        return fallback;
    }
    return base;
}

}  // namespace velk
