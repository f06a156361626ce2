#pragma once

// The fixed values the workstation starts with, in one place.
namespace velk::startup {

inline constexpr char kApplicationName[] = "Velk Desktop Workstation";
inline constexpr char kApplicationVersion[] = "1.0.0";
inline constexpr char kOrganizationName[] = "Brelmont";
// What the log's first line and telemetry call this platform.
inline constexpr char kPlatformName[] = "linux";

inline constexpr char kCrashDumpFolder[] = "crashes";
inline constexpr char kCrashReportingName[] = "VELKWorkstation";
inline constexpr int kCrashDumpsKept = 3;

inline constexpr char kLogFolder[] = "logs";
inline constexpr char kLogFile[] = "logs/velk-desktop.log";
inline constexpr char kSessionLockFile[] = "session.lock";

inline constexpr char kWindowIconPath[] = "/resources/velk-icon.svg";
inline constexpr char kApplicationFont[] = "Poppins";

inline constexpr char kReleaseManifestPath[] = "/api/desktop/releases/latest";
inline constexpr int kUpdateCheckDelayMs = 1500;

inline constexpr char kApiBaseUrlVariable[] = "VELK_API_BASE_URL";

// Exit codes besides the event loop's own.
inline constexpr int kExitSignInCancelled = 0;
inline constexpr int kExitInvalidApiBase = 2;
inline constexpr int kExitWorkspaceFailed = 1;

}  // namespace velk::startup
