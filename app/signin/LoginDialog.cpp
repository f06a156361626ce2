/*
 * Builds the sign-in window and takes one attempt at a time from the fields to the client and
 * back. submit checks the input, locks the fields through setVerifying and starts signInTask on
 * the global thread pool. The watcher then brings the outcome back to the GUI thread in
 * onSignInFinished, which unlocks the fields and either accepts the dialog or shows the reason.
 * The last accepted e-mail is kept in the settings and fills the field next time, in which case
 * the focus starts in the password field.
 */
#include "app/signin/LoginDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "api/VelkApiClient.h"
#include "app/settings/SettingsKeys.h"
#include "app/signin/ReturnConsumingLineEdit.h"
#include "app/signin/SignInFailureText.h"

namespace velk {

namespace {

// Used by the constructor and by setVerifying, so the button returns to the same caption after an
// attempt.
const QString kSignInText = QStringLiteral("Sign in securely");
// The colour the application style sheet gives warnings and errors (velkStatusError).
const QString kWarningColour = QStringLiteral("#B42318");
const QString kCaptionStyle = QStringLiteral(
    "color:#334155;font-size:11px;font-weight:700;letter-spacing:1px;background:transparent;");

// The brand logo beside the executable; a missing or unreadable file leaves a blank space.
QPixmap LogoPixmap() {
    // A new pixmap has undefined content, so it is filled before painting. The 280 x 88 canvas is
    // scaled to a height of 48, which makes it about 153 wide.
    QPixmap canvas(280, 88);
    canvas.fill(Qt::transparent);
    QSvgRenderer renderer(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/resources/logo-velk-main.svg"));
    if (renderer.isValid()) {
        QPainter painter(&canvas);
        renderer.render(&painter);
    }
    return canvas.scaledToHeight(48, Qt::SmoothTransformation);
}

QLabel* StyledLabel(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// The parameter is moved into the member of the same name and is null from then on, so the body
// has to write this->client.
LoginDialog::LoginDialog(std::shared_ptr<VelkApiClient> client, QWidget* parent)
    : QDialog(parent), client(std::move(client)) {
    setWindowTitle(QStringLiteral("Sign in to Velk Diagnostic Viewer"));
    setModal(true);
    setFixedSize(520, 650);
    setObjectName(QStringLiteral("velkLoginDialog"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(56, 44, 56, 44);
    layout->setSpacing(0);

    auto* logo = new QLabel(this);
    logo->setPixmap(LogoPixmap());
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addSpacing(30);

    auto* title = StyledLabel(
        QStringLiteral("Diagnostic Viewer"),
        QStringLiteral("color:#002B5B;font-size:28px;font-weight:700;background:transparent;"),
        this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* subtitle = StyledLabel(
        QStringLiteral("Secure access to your organization's imaging studies"),
        QStringLiteral("color:#64748B;font-size:13px;background:transparent;margin-top:4px;"),
        this);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    layout->addSpacing(34);

    layout->addWidget(StyledLabel(QStringLiteral("WORK EMAIL"), kCaptionStyle, this));
    layout->addSpacing(7);
    // Return in the e-mail field only moves on: the default button must not also take the key
    // and refuse a sign-in whose password is still empty.
    emailField =
        new ReturnConsumingLineEdit(QSettings().value(settings::kLastEmail).toString(), this);
    emailField->setPlaceholderText(QStringLiteral("name@your-clinic.com"));
    emailField->setClearButtonEnabled(true);
    emailField->setMinimumHeight(48);
    layout->addWidget(emailField);
    layout->addSpacing(18);

    layout->addWidget(StyledLabel(QStringLiteral("PASSWORD"), kCaptionStyle, this));
    layout->addSpacing(7);
    passwordField = new QLineEdit(this);
    passwordField->setPlaceholderText(QStringLiteral("Enter your password"));
    passwordField->setEchoMode(QLineEdit::Password);
    passwordField->setMinimumHeight(48);
    layout->addWidget(passwordField);
    layout->addSpacing(14);

    errorLabel = StyledLabel(QString(),
                             QStringLiteral("color:%1;background:#FEF3F2;border:1px solid "
                                            "#FECDCA;border-radius:8px;padding:9px;")
                                 .arg(kWarningColour),
                             this);
    errorLabel->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the box appears only once submit or a failed
    // sign-in has a text for it.
    errorLabel->hide();
    layout->addWidget(errorLabel);
    layout->addSpacing(12);

    signInButton = new QPushButton(kSignInText, this);
    signInButton->setMinimumHeight(50);
    signInButton->setCursor(Qt::PointingHandCursor);
    signInButton->setDefault(true);
    layout->addWidget(signInButton);
    layout->addStretch(1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(6);
    footer->addStretch();
    // Plain http reaches only a loopback development server, but the reader must still see
    // that nothing on that connection is encrypted.
    const QString baseUrl = this->client->BaseUrl();
    // Anything other than https counts as unencrypted, so an address without a readable scheme
    // gets the warning colours too.
    const bool encrypted =
        QUrl(baseUrl).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const QString dotColour = encrypted ? QStringLiteral("#059669") : kWarningColour;
    const QString textColour = encrypted ? QStringLiteral("#64748B") : kWarningColour;
    footer->addWidget(StyledLabel(QStringLiteral("\u25CF"),
                                  QStringLiteral("color:%1;background:transparent;").arg(dotColour),
                                  this));
    footerLabel = StyledLabel(
        (encrypted ? QStringLiteral("Encrypted connection \u2022 %1")
                   : QStringLiteral("Unencrypted connection \u2022 %1"))
            .arg(baseUrl),
        QStringLiteral("color:%1;font-size:11px;background:transparent;").arg(textColour), this);
    footer->addWidget(footerLabel);
    footer->addStretch();
    layout->addLayout(footer);

    connect(signInButton, &QPushButton::clicked, this, &LoginDialog::submit);
    // Return in the password field calls submit and is then passed on to the dialog. By that time
    // setVerifying has disabled the default button, so one key press starts only one sign-in.
    connect(passwordField, &QLineEdit::returnPressed, this, &LoginDialog::submit);
    connect(emailField, &QLineEdit::returnPressed, this, &LoginDialog::focusPasswordField);

    (emailField->text().isEmpty() ? emailField : passwordField)->setFocus(Qt::OtherFocusReason);
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::submit() {
    // Blanks around the e-mail are dropped, but the password goes out exactly as typed, since a
    // blank can be part of it.
    const QString email = emailField->text().trimmed();
    const QString password = passwordField->text();
    if (email.isEmpty() || password.isEmpty()) {
        errorLabel->setText(QStringLiteral("Enter your work email and password."));
        errorLabel->show();
        return;
    }
    errorLabel->hide();
    // From here until onSignInFinished the fields and the button stay disabled, so no second
    // attempt can start and the e-mail field keeps the text that was sent.
    setVerifying(true);

    // The signal is connected before setFuture, so that even a very quick answer is not missed.
    // The dialog is the watcher's parent and deletes it if it goes first.
    auto* watcher = new QFutureWatcher<LoginOutcome>(this);
    connect(watcher, &QFutureWatcher<LoginOutcome>::finished, this,
            [this, watcher] { onSignInFinished(watcher); });
    // The task gets its own copies of the arguments. Its shared pointer keeps the client alive
    // even if the dialog is destroyed while the request runs.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &LoginDialog::signInTask,
                                         client, email, password));
}

// Static, so the worker thread has no dialog to touch; widgets may be used on the GUI thread only.
LoginOutcome LoginDialog::signInTask(std::shared_ptr<VelkApiClient> client, QString email,
                                     QString password) {
    return client->Login(email, password);
}

void LoginDialog::onSignInFinished(QFutureWatcher<LoginOutcome>* watcher) {
    // Unlocking comes first because a disabled password field could not take the focus further
    // down.
    setVerifying(false);
    const LoginOutcome outcome = watcher->future().result();
    // The watcher is still emitting finished at this point, so it must not be deleted directly.
    watcher->deleteLater();
    // Closed while the request ran: the user gave up on this sign-in, so its answer must not
    // remember the e-mail or accept a dialog nobody sees.
    if (!isVisible()) return;
    if (outcome.ok) {
        // Stored only after a successful sign-in, so a mistyped address that was refused does not
        // come back next time.
        QSettings().setValue(settings::kLastEmail, emailField->text().trimmed());
        passwordField->clear();
        accept();
        return;
    }
    // After a refusal the e-mail stays and only the password has to be typed again.
    passwordField->clear();
    passwordField->setFocus(Qt::OtherFocusReason);
    errorLabel->setText(SignInFailureText(outcome.error));
    errorLabel->show();
}

void LoginDialog::focusPasswordField() {
    passwordField->setFocus(Qt::OtherFocusReason);
}

void LoginDialog::setVerifying(bool verifying) {
    emailField->setEnabled(!verifying);
    passwordField->setEnabled(!verifying);
    signInButton->setEnabled(!verifying);
    signInButton->setText(verifying ? QStringLiteral("Verifying access\u2026") : kSignInText);
}

}  // namespace velk
