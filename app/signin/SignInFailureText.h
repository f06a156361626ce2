#pragma once

#include <QString>

namespace velk {

// What the sign-in dialog shows for a failed sign-in: the client's reason, or a general hint
// when the client gave none.
QString SignInFailureText(const QString& error);

}  // namespace velk
