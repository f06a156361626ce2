#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "api/OrthancSeriesSummary.h"

class QTableWidget;

namespace velk {

// "Select diagnostic series": one read-only row per loadable series, the suggested row
// selected, Open and Cancel.
class SeriesChoiceDialog : public QDialog {
    Q_OBJECT

public:
    SeriesChoiceDialog(const std::vector<OrthancSeriesSummary>& rows, int suggestedRow,
                       QWidget* parent);

    QTableWidget* table() const { return table_; }

private:
    QTableWidget* table_;
};

// The series the user opens: without a dialog when only one is loadable, nothing when none
// is, otherwise the confirmed row of the modal dialog; Cancel or no current row give nothing.
std::optional<OrthancSeriesSummary> ChooseDiagnosticSeries(
    const std::vector<OrthancSeriesSummary>& series, QWidget* parent);

}  // namespace velk
