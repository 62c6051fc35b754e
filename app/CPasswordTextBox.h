// The password edit: ten characters at most, hidden, typed without an input method. It tells the
// dialog after each typed character so that the prompt can close without Enter.
#pragma once

#include <QLineEdit>

class CPasswordTextBox : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 10;
    explicit CPasswordTextBox(QWidget* parent = nullptr);

Q_SIGNALS:
    void characterTyped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
