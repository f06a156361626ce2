#pragma once

// The vendor's service domain is a value of the build: pass -DVELK_SERVICE_DOMAIN="..." to
// override the development default.
#ifndef VELK_SERVICE_DOMAIN
#define VELK_SERVICE_DOMAIN "velk-viewer.example"
#endif

namespace velk {

inline constexpr char kServiceDomain[] = VELK_SERVICE_DOMAIN;

}  // namespace velk
