/*
 * Wraps DCMTK's status-and-output lookups so that a value that cannot be read comes back as an
 * empty optional, empty string or null pointer.
 */
#include "imaging/dicom/DicomAttributes.h"

#include <dcmtk/dcmdata/dcitem.h>

#include <cmath>

namespace velk::img {

std::optional<long> IntegerOf(DcmItem& item, const DcmTagKey& tag) {
    Sint32 value = 0;
    // Tried as signed first, then as unsigned 16-bit; both ranges fit in long.
    if (item.findAndGetSint32(tag, value).good()) return value;
    Uint16 unsignedValue = 0;
    if (item.findAndGetUint16(tag, unsignedValue).good()) return unsignedValue;
    return std::nullopt;
}

std::optional<double> DecimalOf(DcmItem& item, const DcmTagKey& tag, unsigned long pos) {
    Float64 value = 0;
    // NaN and infinity count as missing, so callers get finite numbers only.
    if (item.findAndGetFloat64(tag, value, pos).good() && std::isfinite(value)) return value;
    return std::nullopt;
}

std::string TextOf(DcmItem& item, const DcmTagKey& tag) {
    OFString value;
    if (item.findAndGetOFString(tag, value).good()) return value.c_str();
    return {};
}

// All or nothing: one bad component discards the triple. With first = 3 it reads values 3, 4 and
// 5.
std::optional<Vec3> TripleOf(DcmItem& item, const DcmTagKey& tag, unsigned long first) {
    Vec3 v;
    for (int axis = 0; axis < 3; ++axis) {
        const auto value = DecimalOf(item, tag, first + static_cast<unsigned long>(axis));
        if (!value) return std::nullopt;
        v[axis] = *value;
    }
    return v;
}

// The item stays owned by the dataset, so the pointer must not be deleted or outlive it.
DcmItem* FirstItemOf(DcmItem& item, const DcmTagKey& sequence) {
    DcmItem* first = nullptr;
    if (item.findAndGetSequenceItem(sequence, first, 0).good()) return first;
    return nullptr;
}

}  // namespace velk::img
