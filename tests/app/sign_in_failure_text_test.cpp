/*
 * Checks that a given reason is shown unchanged and that an empty one becomes a general hint.
 */
#include <gtest/gtest.h>

#include "app/signin/SignInFailureText.h"

namespace velk {
namespace {

TEST(SignInFailureText, TheClientsReasonOrAGeneralHint) {
    EXPECT_EQ(SignInFailureText("Invalid e-mail or password"), "Invalid e-mail or password");
    EXPECT_EQ(SignInFailureText(""), "Sign-in failed. Check your credentials and try again.");
}

}  // namespace
}  // namespace velk
