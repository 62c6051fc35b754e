// Input-method hints: numbers, dates, sizes and passwords are typed as plain Latin text, never
// composed. Hints alone do not stop a composing input method (Mozc under IBus or Fcitx keeps
// converting), so the fields also stop taking input-method events: the input method is then off
// while they have the focus and comes back in the next text field.
#pragma once

class QAbstractSpinBox;
class QLineEdit;

enum class LatinInput { Text, Digits, Password };

// Marks `edit` so that input methods stay out of it (and hides the text for passwords).
void SetLatinOnlyInput(QLineEdit* edit, LatinInput kind);
// The same for a spin box's number field.
void SetLatinOnlyInput(QAbstractSpinBox* box);
