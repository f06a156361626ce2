/*
 * Checks the text shown for a failed background task, from a direct exception, a wrapped one, a
 * wrapped non-exception value and an empty wrapper.
 */
#include <gtest/gtest.h>

#include <QUnhandledException>

#include <stdexcept>

#include "viewer/study/BackgroundFailureText.h"

namespace velk {
namespace {

TEST(DescribeBackgroundFailure, UnwrapsThePoolsWrapperToTheTasksOwnError) {
    EXPECT_EQ(DescribeBackgroundFailure(std::runtime_error("Velk request failed")),
              "Velk request failed");
    // The message is read as UTF-8, so the two bytes C3 A9 become one accented letter.
    EXPECT_EQ(DescribeBackgroundFailure(QUnhandledException(
                  std::make_exception_ptr(std::invalid_argument("caf\xC3\xA9 closed")))),
              QString::fromUtf8("caf\xC3\xA9 closed"));
    EXPECT_EQ(DescribeBackgroundFailure(QUnhandledException(std::make_exception_ptr(42))),
              "the background task threw a value that is not an exception");
    EXPECT_EQ(DescribeBackgroundFailure(QUnhandledException()),
              "the background task failed without a reason attached");
}

}  // namespace
}  // namespace velk
