#pragma once

#include <QList>
#include <QListWidget>
#include <QString>

class QLabel;

namespace velk {

// A study list that, while it has no rows, says at its top why it is empty.
class StudyListView : public QListWidget {
public:
    explicit StudyListView(QWidget* parent = nullptr);
    ~StudyListView() override;

    // Blank says nothing, e.g. while no answer is in yet.
    void setEmptyText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateEmptyState();

    QLabel* emptyLabel = nullptr;
    QList<QMetaObject::Connection> rowWatches;
};

}  // namespace velk
