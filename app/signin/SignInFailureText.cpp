/*
 * Chooses by isEmpty alone, so a reason made only of blanks is shown unchanged.
 */
#include "app/signin/SignInFailureText.h"

namespace velk {

QString SignInFailureText(const QString& error) {
    return error.isEmpty() ? QStringLiteral("Sign-in failed. Check your credentials and try again.")
                           : error;
}

}  // namespace velk
