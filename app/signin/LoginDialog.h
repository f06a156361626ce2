#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QString>

#include <memory>

#include "api/LoginOutcome.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace velk {

class VelkApiClient;

// The modal sign-in window shown before anything else. Accepted means the shared client now
// holds a session. The sign-in itself runs on the global thread pool so the dialog stays live.
class LoginDialog : public QDialog {
    Q_OBJECT

public:
    explicit LoginDialog(std::shared_ptr<VelkApiClient> client, QWidget* parent = nullptr);
    ~LoginDialog() override;

private slots:
    void submit();

private:
    static LoginOutcome signInTask(std::shared_ptr<VelkApiClient> client, QString email,
                                   QString password);
    void onSignInFinished(QFutureWatcher<LoginOutcome>* watcher);
    void focusPasswordField();
    void setVerifying(bool verifying);

    std::shared_ptr<VelkApiClient> client;
    QLineEdit* emailField = nullptr;
    QLineEdit* passwordField = nullptr;
    QPushButton* signInButton = nullptr;
    QLabel* errorLabel = nullptr;
    QLabel* footerLabel = nullptr;
};

}  // namespace velk
