/*
 * Plain record describing one Local Node, with text fields only.
 */
#pragma once

#include <QString>

namespace velk {

struct LocalNode {
    QString clinicId;
    QString name;
    QString baseUrl;
    QString status;
    QString appVersion;
};

}  // namespace velk
