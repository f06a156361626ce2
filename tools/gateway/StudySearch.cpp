/*
 * Decides whether a study fits a search text by rebuilding the text its list row shows and looking
 * for the needle inside it. The date goes through a chain of parsers that return nullopt on text
 * they can't read, so an odd date falls back to its raw characters instead of failing. Nothing
 * here keeps state between calls.
 */
#include "tools/gateway/StudySearch.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>

#include "core/ModalityClassification.h"

namespace velk::gateway {

namespace {

std::string Lower(std::string text) {
    // tolower is undefined for negative values, so each byte goes in as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // In an all-blank text the two searches pass each other, first at the end and last at the
    // beginning, hence the comparison.
    return first < last ? std::string(first, last) : std::string();
}

std::optional<int> Digits(const std::string& text, std::size_t at, std::size_t count) {
    // Checked before indexing, so callers may ask for positions past the end of a short text.
    if (text.size() < at + count) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A calendar date from year, month and day positions in the text, if they name a real day.
std::optional<std::chrono::year_month_day> DateAt(const std::string& text, std::size_t year,
                                                  std::size_t month, std::size_t day) {
    const auto y = Digits(text, year, 4), m = Digits(text, month, 2), d = Digits(text, day, 2);
    if (!y || !m || !d) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*y),
                                           std::chrono::month(static_cast<unsigned>(*m)),
                                           std::chrono::day(static_cast<unsigned>(*d))};
    // Digits alone don't make a date: 20240230 parses as numbers but is refused here.
    return date.ok() ? std::optional(date) : std::nullopt;
}

// An ISO date, alone or starting a date-time.
std::optional<std::chrono::year_month_day> IsoDate(const std::string& text) {
    // The length test comes first because it guards the fixed positions read after it.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (text.size() > 10 && text[10] != 'T') return std::nullopt;
    return DateAt(text, 0, 5, 8);
}

}  // namespace

std::string ShownStudyDate(const std::string& studyDate) {
    if (Trimmed(studyDate).empty()) return "Date unavailable";
    auto date = IsoDate(studyDate);
    // Only the first eight characters count here, so 20240305 with a time behind it still gives 05
    // Mar 2024.
    if (!date) date = DateAt(studyDate, 0, 4, 6);
    // 2024-03-05 10:00 has no T and fails both forms, so it is shown as 2024-03-05.
    if (!date) return studyDate.substr(0, 10);
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char shown[16];
    std::snprintf(shown, sizeof shown, "%02u %s %04d", static_cast<unsigned>(date->day()),
                  kMonths[static_cast<unsigned>(date->month()) - 1],
                  static_cast<int>(date->year()));
    return shown;
}

bool StudyMatchesSearch(const StudySearchFields& study, const std::string& needle) {
    if (needle.empty()) return true;
    const std::string name = Trimmed(study.patientName);
    const std::string type = ModalityClassDisplayName(ClassifyModality(
        study.modality, study.studyDescription, study.bodyPart, study.modalitiesInStudy));
    // The list's item text and the fields after it, joined as the list joins them.
    const std::string shown = (name.empty() ? "Unnamed patient" : name) + "\n" + type + "  |  " +
                              ShownStudyDate(study.studyDate) + ' ' + study.studyInstanceUID + ' ' +
                              study.studyDescription + ' ' + study.bodyPart;
    // The patient id is searched apart from the joined text, so a match can't run from the body
    // part into the id.
    return Lower(shown).find(needle) != std::string::npos ||
           Lower(study.patientId).find(needle) != std::string::npos;
}

}  // namespace velk::gateway
