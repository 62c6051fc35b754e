// "天気の設定": the twenty weather choices, numbered 1 to 20 in two columns.
#pragma once

#include <QDialog>
#include <QStringList>
#include <array>

class QLineEdit;

class CWeatherDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kChoices = 20;
    static constexpr int kMaxLength = 10;

    explicit CWeatherDlg(const QStringList& choices, QWidget* parent = nullptr);
    // The twenty texts as they stand (empty ones included).
    QStringList Choices() const;

private:
    std::array<QLineEdit*, kChoices> m_edits{};
};
