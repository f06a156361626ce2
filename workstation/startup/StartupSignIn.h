#pragma once

class QDialog;

namespace velk {

class TerminationSignals;

// Runs the sign-in dialog modally; a termination signal meanwhile rejects it, as closing it
// does. True when the user signed in.
bool RunSignIn(QDialog& signIn, TerminationSignals& termination);

}  // namespace velk
