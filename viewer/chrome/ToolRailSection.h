#pragma once

#include <QString>

class QToolButton;
class QVBoxLayout;
class QWidget;

namespace velk {

// Adds a titled section to the tool rail's content: a widget with property "toolGroup" and a
// centred title in upper case (property "sectionTitle"), stored in section. Returns the
// section's layout, which takes its buttons.
QVBoxLayout* AddToolRailSection(QWidget* content, QVBoxLayout* contentLayout, const QString& title,
                                QWidget*& section);

// A 64 x 48 tool button with a 20 x 20 icon above its text, centred in the section. Its
// tooltip and accessible name are the text; callers override them where they differ.
QToolButton* MakeToolButton(QVBoxLayout* sectionLayout, QWidget* section, const QString& text,
                            const QString& iconName, bool checkable);

}  // namespace velk
