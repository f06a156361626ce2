#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace velk {

// One entry of a zip package, with its data when it is a regular file.
struct ZipEntry {
    QString name;
    bool isFile = false;
    QByteArray data;
};

enum class ZipReadStatus { Ok, DeviceError, Unreadable, Empty };

struct ZipPackage {
    ZipReadStatus status = ZipReadStatus::Unreadable;
    std::vector<ZipEntry> entries;  // in the package's order; empty unless Ok
};

// Reads every entry of a zip held in memory and accepts the package only when the reader saw
// exactly the entries its end record announces, no name twice, and every file's data has its
// recorded size and CRC-32. Qt's reader reports success on garbage, truncation and zip64 and
// hands back short data for methods it cannot inflate; all of those come out Unreadable. So do
// declared sizes the file cannot hold or that together pass what a report may inflate to, which
// are refused before anything is allocated, and data that inflates past its declared size, which
// is refused as soon as it does.
ZipPackage ReadVerifiedZip(const QByteArray& bytes);

}  // namespace velk
