/*
 * Composes a single label from account data, with a fallback for each half.
 */
#include "viewer/chrome/WorkspaceLabelText.h"

namespace velk {

QString WorkspaceLabelText(const QString& organizationName, const QString& userName,
                           const QString& email) {
    const QString organization = organizationName.trimmed().isEmpty()
                                     ? QStringLiteral("Clinical workspace")
                                     : organizationName;
    const QString user = userName.trimmed().isEmpty() ? email : userName;
    // One arg call fills both markers in a single pass, so a "%2" inside an organization name
    // stays text.
    return QStringLiteral("%1  •  %2").arg(organization, user);
}

}  // namespace velk
