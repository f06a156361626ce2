/*
 * Turns a study's series list into one choice, asking the user only when several can be opened.
 * ChooseDiagnosticSeries() copies the loadable series into rows, shows them in the dialog and maps
 * the table's current row back to a copied series. That mapping relies on table rows and the
 * copied list sharing one order.
 */
#include "viewer/study/SeriesChoiceDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "viewer/study/SeriesChoice.h"

namespace velk {
namespace {

// The order must match both CellsOf() and the header labels; kColumns comes last so that it equals
// the number of columns.
enum Column { kSeries, kModality, kDescription, kProtocol, kInstances, kSeriesUid, kColumns };

QString TextOr(const std::string& text, const QString& fallback) {
    return text.empty() ? fallback : QString::fromStdString(text);
}

// Returns exactly one cell per column in enum order, because the constructor indexes the list up
// to kColumns. Only description and protocol get a placeholder when empty.
QStringList CellsOf(const OrthancSeriesSummary& s) {
    return {QString::fromStdString(s.seriesNumber),
            QString::fromStdString(s.modality),
            TextOr(s.seriesDescription, QStringLiteral("Description unavailable")),
            TextOr(s.protocolName, QStringLiteral("\u2014")),
            QString::number(s.instanceCount),
            QString::fromStdString(s.seriesInstanceUID)};
}

}  // namespace

SeriesChoiceDialog::SeriesChoiceDialog(const std::vector<OrthancSeriesSummary>& rows,
                                       int suggestedRow, QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(static_cast<int>(rows.size()), kColumns, this)) {
    setWindowTitle(QStringLiteral("Select diagnostic series"));
    resize(920, 420);
    auto* layout = new QVBoxLayout(this);

    auto* intro = new QLabel(
        QStringLiteral("This study contains multiple image series. Confirm the diagnostic series "
                       "to open.\nThe suggested row is a convenience only; verify the description "
                       "and Series Instance UID."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    table_->setHorizontalHeaderLabels(
        {"Series", "Modality", "Description", "Protocol", "Instances", "Series Instance UID"});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    QHeaderView* header = table_->horizontalHeader();
    // Sets the mode for all columns, so it must precede the two calls that let description and UID
    // share the remaining width.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kDescription, QHeaderView::Stretch);
    header->setSectionResizeMode(kSeriesUid, QHeaderView::Stretch);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const QStringList cells = CellsOf(rows[static_cast<std::size_t>(row)]);
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // The table takes ownership of the item.
            table_->setItem(row, column, item);
        }
    }
    layout->addWidget(table_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Needs the filled table. It also makes the row current, which is what
    // ChooseDiagnosticSeries() reads, so Open works without a click.
    table_->selectRow(suggestedRow);
}

std::optional<OrthancSeriesSummary> ChooseDiagnosticSeries(
    const std::vector<OrthancSeriesSummary>& series, QWidget* parent) {
    const SeriesCandidates candidates = FindLoadableSeries(series);
    if (candidates.loadable.empty()) return std::nullopt;
    if (candidates.loadable.size() == 1) return series[candidates.loadable.front()];

    std::vector<OrthancSeriesSummary> rows;
    int suggestedRow = 0;
    for (const std::size_t index : candidates.loadable) {
        // Translates an index in the full list into a table row before the row is added. With CT
        // series of 5, 0 and 90 instances, indices 0 and 2 are loadable and 2 is suggested; one
        // row exists by then, so suggestedRow becomes 1.
        if (candidates.suggested == index) suggestedRow = static_cast<int>(rows.size());
        rows.push_back(series[index]);
    }
    SeriesChoiceDialog dialog(rows, suggestedRow, parent);
    // exec() blocks in a nested event loop, so the caller's state may have changed by the time it
    // returns.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const int row = dialog.table()->currentRow();
    // currentRow() is -1 when there is no current cell, which must not become an index.
    if (row < 0) return std::nullopt;
    return rows[static_cast<std::size_t>(row)];
}

}  // namespace velk
