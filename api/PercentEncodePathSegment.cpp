/*
 * Percent-encodes an id's bytes; the result is ASCII, so Latin-1 decoding is lossless.
 */
#include "api/PercentEncodePathSegment.h"

#include <QByteArray>
#include <QUrl>

namespace velk {

QString PercentEncodePathSegment(const std::string& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QByteArray::fromStdString(id)));
}

}  // namespace velk
