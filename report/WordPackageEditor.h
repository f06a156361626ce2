#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "report/WordReportContent.h"

namespace velk {

// Hands back the PNG bytes of a key image by its file name; empty when it cannot be read.
using KeyImageReader = std::function<QByteArray(const std::string& fileName)>;

struct WordPackageEditResult {
    QByteArray package;  // the new .docx bytes; empty on failure
    QString error;       // empty on success
    bool ok = false;
    std::int32_t keyImagesEmbedded = 0;

    static WordPackageEditResult Failure(const QString& text) { return {{}, text, false, 0}; }
};

// Appends the content to the end of a .docx package's body, with one image part and one
// relationship per readable key image, and returns the new package. Never throws; every entry
// the edit does not change is carried over with the same data.
WordPackageEditResult AppendContentToWordPackage(const QByteArray& package,
                                                 const WordReportContent& content,
                                                 const KeyImageReader& readKeyImage);

}  // namespace velk
