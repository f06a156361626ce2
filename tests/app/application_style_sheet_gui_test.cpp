/*
 * Checks the application style sheet by its effect on real widgets. The fixture installs it on the
 * whole application, and each test builds a widget, polishes it and reads back the resulting font
 * and palette. A QApplication must already exist.
 */
#include "app/ApplicationStyleSheet.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velk {
namespace {

// Widgets under the style sheet, polished as they are when first shown.
class StyledWidgets : public testing::Test {
protected:
    void SetUp() override { qApp->setStyleSheet(ApplicationStyleSheet()); }
    // The sheet is application-wide state, so it is removed again for later tests in the same
    // process.
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // Resolves the style rules without showing a window. Call it after setObjectName, since
    // selectors by object name are matched at this point.
    static void polish(QWidget& widget) { widget.ensurePolished(); }
};

TEST_F(StyledWidgets, EveryWidgetGetsTheThemeFontAndColours) {
    QLabel label("text");
    polish(label);
    EXPECT_EQ(label.font().families(), (QStringList{"Poppins", "Segoe UI", "sans-serif"}));
    EXPECT_EQ(label.font().pixelSize(), 13);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor("#0F172A"));
}

TEST_F(StyledWidgets, BrandAndErrorLabelsOptInByObjectName) {
    QLabel title("Velk");
    title.setObjectName("velkBrandTitle");
    polish(title);
    EXPECT_EQ(title.font().pixelSize(), 18);
    EXPECT_EQ(title.font().weight(), QFont::Bold);
    EXPECT_EQ(title.palette().color(QPalette::WindowText), QColor("#002B5B"));

    QLabel subtitle("Sign in");
    subtitle.setObjectName("velkBrandSubtitle");
    polish(subtitle);
    EXPECT_EQ(subtitle.font().pixelSize(), 12);
    EXPECT_EQ(subtitle.palette().color(QPalette::WindowText), QColor("#475569"));

    QLabel error("Wrong password");
    error.setObjectName("velkStatusError");
    polish(error);
    EXPECT_EQ(error.palette().color(QPalette::WindowText), QColor("#B42318"));
}

TEST_F(StyledWidgets, PushButtonsAreNavyWithWhiteText) {
    QPushButton button("Sign in");
    polish(button);
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor("#FFFFFF"));
    EXPECT_EQ(button.font().weight(), QFont::DemiBold);
}

}  // namespace
}  // namespace velk
