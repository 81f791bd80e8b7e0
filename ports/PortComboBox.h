#pragma once

// The port list's combo box: tells when it is about to drop down, so that the
// list can be built again first and show the adapters plugged in meanwhile.

#include <QComboBox>

class CPortComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        emit PopupAboutToShow();
        QComboBox::showPopup();
    }

signals:
    void PopupAboutToShow();
};
