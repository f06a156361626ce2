/*
 * Ties termination to the dialog only while exec runs; the disconnect keeps a later signal from
 * closing a dialog already answered.
 */
#include "workstation/startup/StartupSignIn.h"

#include <QDialog>

#include "workstation/startup/TerminationSignals.h"

namespace velk {

bool RunSignIn(QDialog& signIn, TerminationSignals& termination) {
    const QMetaObject::Connection closing = CloseOnTermination(termination, signIn);
    const bool accepted = signIn.exec() == QDialog::Accepted;
    QObject::disconnect(closing);
    return accepted;
}

}  // namespace velk
