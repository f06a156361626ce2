#include "app/studylist/StudyListView.h"

#include <QLabel>

namespace velk {

StudyListView::StudyListView(QWidget* parent) : QListWidget(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::SingleSelection);

    emptyLabel = new QLabel(viewport());
    emptyLabel->setStyleSheet(QStringLiteral("color:#64748B;background:transparent;"));
    emptyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    emptyLabel->setWordWrap(true);
    emptyLabel->hide();
    // Rows come and go through the model, whoever fills the list.
    rowWatches = {
        connect(model(), &QAbstractItemModel::rowsInserted, this, &StudyListView::updateEmptyState),
        connect(model(), &QAbstractItemModel::rowsRemoved, this, &StudyListView::updateEmptyState),
        connect(model(), &QAbstractItemModel::modelReset, this, &StudyListView::updateEmptyState)};
}

// The base class empties the model as it goes; this part of the list is gone by then.
StudyListView::~StudyListView() {
    for (const QMetaObject::Connection& watch : rowWatches) disconnect(watch);
}

void StudyListView::setEmptyText(const QString& text) {
    emptyLabel->setText(text);
    updateEmptyState();
}

void StudyListView::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    updateEmptyState();
}

void StudyListView::updateEmptyState() {
    const int width = viewport()->width() - 24;
    emptyLabel->setGeometry(12, 24, width, emptyLabel->heightForWidth(width));
    emptyLabel->setVisible(count() == 0 && !emptyLabel->text().isEmpty());
}

}  // namespace velk
