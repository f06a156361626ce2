#pragma once

#include <QString>

namespace velk {

// Where one Orthanc or DICOMweb read goes, and with which bearer.
struct ProxyEndpoint {
    QString baseUrl;
    QString pathPrefix;
    QString token;
    bool localNode = false;
};

}  // namespace velk
