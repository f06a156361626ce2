/*
 * Builds a tool rail from plain Qt widgets. The first function appends a titled section to the
 * rail's layout and hands back both the section widget and its inner layout; the second needs that
 * matching pair to add a button below the title.
 */
#include "viewer/chrome/ToolRailSection.h"

#include "viewer/chrome/ToolIcons.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velk {

QVBoxLayout* AddToolRailSection(QWidget* content, QVBoxLayout* contentLayout, const QString& title,
                                QWidget*& section) {
    // The content widget owns the section through Qt's parent link, so the pointer handed back is
    // valid only as long as content lives.
    section = new QWidget(content);
    section->setProperty("toolGroup", true);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* titleLabel = new QLabel(title.toUpper(), section);
    titleLabel->setProperty("sectionTitle", true);
    titleLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(titleLabel);
    contentLayout->addWidget(section);
    return layout;
}

QToolButton* MakeToolButton(QVBoxLayout* sectionLayout, QWidget* section, const QString& text,
                            const QString& iconName, bool checkable) {
    auto* button = new QToolButton(section);
    button->setCheckable(checkable);
    button->setText(text);
    button->setIcon(LoadToolIcon(iconName));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setFixedSize(64, 48);
    button->setCursor(Qt::PointingHandCursor);
    // The layout only places the button; the section passed as its parent owns it.
    sectionLayout->addWidget(button, 0, Qt::AlignHCenter);
    return button;
}

}  // namespace velk
