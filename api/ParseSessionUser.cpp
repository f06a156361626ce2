/*
 * Maps a JSON user object onto the session's user record without ever failing: a missing or
 * non-string field becomes an empty string.
 */
#include "api/ParseSessionUser.h"

#include <QJsonValue>

namespace velk {

SessionUser ParseSessionUser(const QJsonObject& userObject) {
    SessionUser user;
    user.id = userObject.value(QLatin1String("id")).toString();
    user.email = userObject.value(QLatin1String("email")).toString();
    user.name = userObject.value(QLatin1String("name")).toString();
    user.role = userObject.value(QLatin1String("role")).toString();
    const QString effective = userObject.value(QLatin1String("effectiveOrganizationId")).toString();
    // An empty effective id counts as not named: "" with an organizationId of "b" gives "b".
    user.organizationId = effective.isEmpty()
                              ? userObject.value(QLatin1String("organizationId")).toString()
                              : effective;
    user.organizationName = userObject.value(QLatin1String("organizationName")).toString();
    return user;
}

}  // namespace velk
