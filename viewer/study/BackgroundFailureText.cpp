/*
 * Turns an exception into user text, looking through QUnhandledException at the error it carries.
 */
#include "viewer/study/BackgroundFailureText.h"

#include <QUnhandledException>

namespace velk {

QString DescribeBackgroundFailure(const std::exception& error) {
    const auto* wrapped = dynamic_cast<const QUnhandledException*>(&error);
    if (!wrapped) return QString::fromUtf8(error.what());
    const std::exception_ptr inner = wrapped->exception();
    if (!inner) return QStringLiteral("the background task failed without a reason attached");
    // An exception_ptr gives no direct access to its object, so the inner error is rethrown here
    // to be caught by type.
    try {
        std::rethrow_exception(inner);
    } catch (const std::exception& taskError) {
        return QString::fromUtf8(taskError.what());
    } catch (...) {
        return QStringLiteral("the background task threw a value that is not an exception");
    }
}

}  // namespace velk
