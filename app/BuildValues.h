#pragma once

#include <QByteArray>
#include <QString>

#include "app/update/UpdateServiceConfig.h"

namespace velk {

// The vendor values fixed by the build (CMake cache entries).
QString VendorServiceDomain();
QString VendorServiceRoot();
QString PinnedRootThumbprint();
QByteArray VendorRootCertificatePem();

// The service configuration the program runs with.
UpdateServiceConfig UpdateServiceConfigFromBuild();

}  // namespace velk
