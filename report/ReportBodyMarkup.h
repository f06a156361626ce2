#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/WordReportContent.h"

namespace velk {

// WordprocessingML appended to a report; every builder returns UTF-8 markup without whitespace
// between elements. The fragment uses the w, wp and r prefixes of the host document's root.

// The whole body fragment; empty when there are no findings, measurements or key images.
// The k-th picture gets the relationship "rId" + (firstRelationship + k) and the drawing id
// firstDrawingId + k, which the caller picks above every id the document already holds.
std::string BuildReportBodyXml(const WordReportContent& content, std::uint32_t firstRelationship,
                               std::uint32_t firstDrawingId = 1);

std::string BuildParagraphXml(const std::string& text, const std::string& styleId);
std::string TableStartXml();
std::string TableHeaderRowXml(const std::vector<std::string>& cells, bool bold);
std::string BuildFindingsTableXml(const std::vector<FindingRow>& rows);
std::string BuildMeasurementsTableXml(const std::vector<MeasurementRow>& rows);

// The picture paragraph and, for a caption, its caption paragraph; empty when the image has no
// positive extent or the relationship id is empty. drawingNumber names the picture
// ("Key image N"); drawingId is its document-wide unique id.
std::string BuildKeyImageDrawingXml(const KeyImage& image, const std::string& relationshipId,
                                    std::uint32_t drawingNumber, std::uint32_t drawingId);

// One image relationship per key image that gets a picture, numbered from firstRelationship.
std::string BuildImageRelationshipsXml(const std::vector<KeyImage>& images,
                                       std::uint32_t firstRelationship);

}  // namespace velk
