/*
 * Drives the real sign-in dialog with key presses and clicks against a test gateway, then checks
 * what the user sees, what the client holds and what the settings store. A parts struct builds the
 * dialog and finds its widgets, and the fixture supplies clients, the stored address and a count
 * of login requests from the gateway's log. The tests follow a sign-in from typing through the
 * running request to success, failure or cancellation. Because the request runs off the GUI
 * thread, results are awaited with an event loop that keeps turning.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "ShellWorldTest.h"
#include "app/settings/SettingsKeys.h"
#include "app/signin/LoginDialog.h"
#include "harness/Loopback.h"

namespace velk::test {
namespace {

using nlohmann::json;

// The dialog with its parts found as a user finds them: by their captions and order.
struct LoginDialogParts {
    // The widget pointers belong to the dialog and are valid only as long as it lives. Lookup
    // relies on the e-mail field being created before the password field, since findChildren lists
    // children in that order.
    explicit LoginDialogParts(std::shared_ptr<VelkApiClient> client)
        : dialog(std::make_unique<LoginDialog>(std::move(client))) {
        const auto fields = dialog->findChildren<QLineEdit*>();
        email = fields.at(0);
        password = fields.at(1);
        button = dialog->findChild<QPushButton*>();
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            // The error label has no text yet, so it is recognised by the background colour in its
            // style sheet.
            if (label->styleSheet().contains("#FEF3F2")) error = label;
            if (label->text().contains(" connection \u2022 ")) footer = label;
        }
        dialog->show();
        // QApplication::focusWidget() is null while no window is active, so the focus checks in
        // the tests need this wait. EXPECT is used because an ASSERT cannot return from a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    // Waits until no sign-in is running any more.
    bool WaitUntilIdle() const {
        // The button is disabled while a sign-in runs. If none was started this returns true at
        // once, which is what a locally refused attempt relies on.
        return QTest::qWaitFor([&] { return button->isEnabled(); }, 20000);
    }

    std::unique_ptr<LoginDialog> dialog;
    QLineEdit* email = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* button = nullptr;
    QLabel* error = nullptr;
    QLabel* footer = nullptr;
};

class LoginDialogTest : public ShellWorldTest {
protected:
    std::shared_ptr<VelkApiClient> FreshClient() const {
        return std::make_shared<VelkApiClient>(Config());
    }
    static QString StoredEmail() { return QSettings().value(settings::kLastEmail).toString(); }
    static std::size_t LoginRequests() {
        // The closing quote is part of the search text, so longer paths that merely begin like
        // this one are not counted.
        return CountOccurrences(RequestLog(), R"("path":"/api/auth/login")");
    }
};

TEST_F(LoginDialogTest, SigningInStoresTheTrimmedEmailAndAccepts) {
    auto client = FreshClient();
    LoginDialogParts ui(client);
    EXPECT_EQ(ui.dialog->windowTitle(), "Sign in to Velk Diagnostic Viewer");
    EXPECT_EQ(ui.dialog->size(), QSize(520, 650));
    EXPECT_EQ(ui.footer->text(), "Unencrypted connection \u2022 " + Q(World().CloudUrl()));
    EXPECT_TRUE(ui.email->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), ui.email);
    EXPECT_FALSE(ui.error->isVisible());
    SaveScreenshot(*ui.dialog, "login-empty");

    // Blanks are typed around the address on purpose: the client's user and the stored setting
    // must both come out without them.
    QTest::keyClicks(ui.email, Q("  " + World().Radiologist().email + " "));
    // With the password still empty, Return moves on to the password field instead of submitting,
    // so no error may appear.
    QTest::keyClick(ui.email, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), ui.password);
    EXPECT_FALSE(ui.error->isVisible()) << ui.error->text().toStdString();
    QTest::keyClicks(ui.password, Q(World().Radiologist().password));
    SaveScreenshot(*ui.dialog, "login-filled");
    QTest::keyClick(ui.password, Qt::Key_Return);

    // The request runs on the pool: the dialog shows it is verifying and takes no input.
    EXPECT_EQ(ui.button->text(), "Verifying access\u2026");
    // The answer reaches the dialog through the event loop, which does not turn between the key
    // press and these checks, so the busy state can be seen even if the gateway is quick.
    EXPECT_FALSE(ui.button->isEnabled());
    EXPECT_FALSE(ui.email->isEnabled());
    EXPECT_FALSE(ui.password->isEnabled());
    SaveScreenshot(*ui.dialog, "login-verifying");

    // Success hides the dialog, so visibility is awaited here rather than the button.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.dialog->isVisible(); }, 20000));
    EXPECT_EQ(ui.dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(client->IsAuthenticated());
    EXPECT_EQ(client->CurrentUser().email.toStdString(), World().Radiologist().email);
    EXPECT_EQ(StoredEmail().toStdString(), World().Radiologist().email);
    // The dialog object outlives its acceptance, so the password must not linger in the field.
    EXPECT_TRUE(ui.password->text().isEmpty());
    EXPECT_EQ(ui.button->text(), "Sign in securely");
}

// Warning-red text pixels, as a reader would spot them in the footer.
int WarningPixels(QLabel& label) {
    const QImage image = label.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The footer's warning colour #B42318 is 180, 35, 24 and passes; the ordinary #64748B
            // is 100, 116, 139 and fails on red alone. Blended edge pixels of the letters may fall
            // outside the limits, which is why callers ask for more than 20 pixels and not for an
            // exact number.
            if (c.red() > 140 && c.green() < 90 && c.blue() < 90) ++count;
        }
    return count;
}

// Only an https base URL is called encrypted; plain http says so in the warning colour.
TEST_F(LoginDialogTest, TheFooterSaysWhetherTheConnectionIsEncrypted) {
    struct Case {
        std::string url;
        QString text;
        bool warning;
        const char* screenshot;
    };
    // No sign-in is started here, so the https host need not exist. The last case shows that the
    // scheme is recognised in capitals, while the text keeps the capitals and loses the trailing
    // slash.
    const std::vector<Case> cases = {
        {World().CloudUrl(), "Unencrypted connection \u2022 " + Q(World().CloudUrl()), true,
         "login-unencrypted"},
        {"https://cloud.velk.test", "Encrypted connection \u2022 https://cloud.velk.test", false,
         "login-encrypted"},
        {"HTTPS://cloud.velk.test/", "Encrypted connection \u2022 HTTPS://cloud.velk.test", false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ApiClientConfig config = Config();
        config.baseUrl = Q(c.url);
        LoginDialogParts ui(std::make_shared<VelkApiClient>(config));
        ASSERT_NE(ui.footer, nullptr);
        EXPECT_EQ(ui.footer->text(), c.text);
        // The palette tells which colour was set, and the pixel count below tells whether it is
        // really drawn, since a style sheet can override a palette.
        EXPECT_EQ(ui.footer->palette().color(QPalette::WindowText),
                  QColor(c.warning ? "#B42318" : "#64748B"));
        if (c.warning)
            EXPECT_GT(WarningPixels(*ui.footer), 20);
        else
            EXPECT_EQ(WarningPixels(*ui.footer), 0);
        if (c.screenshot) SaveScreenshot(*ui.dialog, c.screenshot);
    }
}

TEST_F(LoginDialogTest, TheLastEmailIsOfferedAndTheCursorStartsInThePasswordField) {
    // Stored before the dialog is built, so that it is there to be offered on opening.
    QSettings().setValue(settings::kLastEmail, "admin@clinic-a.test");
    LoginDialogParts ui(FreshClient());
    EXPECT_EQ(ui.email->text(), "admin@clinic-a.test");
    EXPECT_EQ(QApplication::focusWidget(), ui.password);
}

TEST_F(LoginDialogTest, EachFailureIsShownAndTheDialogStaysOpenForAnotherTry) {
    // The expected wording is fetched from the gateway itself, so the test checks that the dialog
    // passes it on rather than a fixed sentence.
    const std::string wrongPasswordText =
        HttpSend("POST", World().CloudUrl(), "/api/auth/login",
                 R"({"email":"radiologist@clinic-a.test","password":"wrong"})", "application/json")
            .Json()
            .value("error", "");
    // An empty text would leave the two cases that use it with nothing to compare.
    ASSERT_FALSE(wrongPasswordText.empty());
    ApiClientConfig unreachable = Config();
    // A loopback port with no listener: the connection fails without any HTTP reply, which the
    // dialog reports as HTTP 0.
    unreachable.baseUrl = Q("http://127.0.0.1:" + std::to_string(FreeLoopbackPort()));

    struct Case {
        const char* name;
        std::string email;
        std::string password;
        json faults;
        ApiClientConfig config;
        std::string error;    // exact, or the start of it when it ends in "..."
        bool refusedLocally;  // the dialog refused by itself, without asking the client
    };
    const std::string radiologist = World().Radiologist().email;
    const std::string password = World().Radiologist().password;
    // Cases without a fault still set this empty list, so they do not inherit the fault of the
    // case before.
    const json none = json::array();
    const std::vector<Case> cases = {
        {"blank email", "   ", password, none, Config(), "Enter your work email and password.",
         true},
        {"empty password", radiologist, "", none, Config(), "Enter your work email and password.",
         true},
        {"wrong password", radiologist, "wrong", none, Config(), wrongPasswordText, false},
        // A password of blanks is a password: it is sent as typed, and refused.
        {"blank password", radiologist, "   ", none, Config(), wrongPasswordText, false},
        {"no organization", World().UserWithoutOrganization().email, password, none, Config(),
         "A clinical organization is required to use Velk Viewer", false},
        {"gateway fails", radiologist, password, R"([{"route":"login","status":503}])"_json,
         Config(), "Injected fault", false},
        {"reply cut", radiologist, password, R"([{"route":"login","malformedJson":true}])"_json,
         Config(), "Invalid JSON returned by Velk login: ...", false},
        {"no gateway", radiologist, password, none, unreachable, "Velk API returned HTTP 0", false},
    };
    // A marker that differs from the addresses typed below: finding it unchanged after each case
    // proves that a failed sign-in stores nothing.
    QSettings().setValue(settings::kLastEmail, "earlier@clinic-a.test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().SetCloudFaults(c.faults);
        auto client = std::make_shared<VelkApiClient>(c.config);
        LoginDialogParts ui(client);
        // The marker address has been filled in on opening and would otherwise precede the typed
        // one.
        ui.email->clear();
        QTest::keyClicks(ui.email, Q(c.email));
        QTest::keyClicks(ui.password, Q(c.password));
        // Counted anew for each case, because the direct request above and the earlier cases are
        // already in the log.
        const std::size_t loginsBefore = LoginRequests();
        QTest::mouseClick(ui.button, Qt::LeftButton);
        ASSERT_TRUE(ui.WaitUntilIdle());

        ASSERT_TRUE(ui.error->isVisible());
        const std::string shown = ui.error->text().toStdString();
        if (c.error.size() > 3 && c.error.substr(c.error.size() - 3) == "...") {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test with the three dots cut off.
            EXPECT_EQ(shown.rfind(c.error.substr(0, c.error.size() - 3), 0), 0u) << shown;
        } else {
            EXPECT_EQ(shown, c.error);
        }
        // The unreachable gateway logs nothing either, so that case is counted with the local
        // refusals. Where a request was sent, its log entry may appear after the reply, hence the
        // wait.
        if (!c.refusedLocally && c.config.baseUrl == Config().baseUrl) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return LoginRequests() > loginsBefore; }, 5000));
        } else {
            EXPECT_EQ(LoginRequests(), loginsBefore);
        }
        EXPECT_TRUE(ui.dialog->isVisible());
        // The address stays as typed, blanks included, so the user can correct it.
        EXPECT_EQ(ui.email->text().toStdString(), c.email);
        if (c.refusedLocally) {
            EXPECT_EQ(ui.password->text().toStdString(), c.password);
        } else {
            // Refused by the server or the client: the password goes, the cursor waits there.
            EXPECT_TRUE(ui.password->text().isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), ui.password);
        }
        EXPECT_FALSE(client->IsAuthenticated());
        EXPECT_EQ(StoredEmail(), "earlier@clinic-a.test");
        if (std::string(c.name) == "wrong password") SaveScreenshot(*ui.dialog, "login-failed");
    }
}

TEST_F(LoginDialogTest, ASignInLeftByClosingTheDialogChangesNothingWhenItSucceedsLater) {
    // The delay of 1.5 seconds leaves time to close the dialog while the request is still running.
    World().SetCloudFaults(R"([{"route":"login","delayMs":1500}])"_json);
    auto client = FreshClient();
    LoginDialogParts ui(client);
    QTest::keyClicks(ui.email, Q(World().Radiologist().email));
    QTest::keyClicks(ui.password, Q(World().Radiologist().password));
    QTest::keyClick(ui.password, Qt::Key_Return);
    // The QPointer turns null when the watcher is destroyed, which is how the test learns that the
    // late answer has been dealt with. It must be taken while the sign-in runs.
    QPointer watcher = ui.dialog->findChild<QFutureWatcher<LoginOutcome>*>();
    ASSERT_TRUE(watcher);
    QTest::keyClick(ui.dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(ui.dialog->isVisible());
    EXPECT_EQ(ui.dialog->result(), QDialog::Rejected);

    // The answer arrives and its watcher goes away; the cancelled dialog stays cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.isNull(); }, 20000));
    // A late success that still accepted the dialog would turn this result into Accepted.
    EXPECT_EQ(ui.dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(ui.dialog->isVisible());
    EXPECT_FALSE(QSettings().contains(settings::kLastEmail));
}

}  // namespace
}  // namespace velk::test
