#pragma once

#include <QString>

namespace velk {

// The header's workspace label: "<organization>  •  <user>", with "Clinical workspace" for a
// blank organization name and the e-mail for a blank user name (blank after trimming; a
// name that is not blank is shown as stored).
QString WorkspaceLabelText(const QString& organizationName, const QString& userName,
                           const QString& email);

}  // namespace velk
