#pragma once

// The About box: program icon, version text and an OK button. Its texts are
// the same in both interface languages.

#include <QDialog>

class CAboutDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent);
};
