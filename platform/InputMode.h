// Input-method hints: numbers and passwords are typed as plain Latin text, never composed.
#pragma once

class QLineEdit;

enum class LatinInput { Text, Digits, Password };

// Marks `edit` so that input methods stay out of it (and hides the text for passwords).
void SetLatinOnlyInput(QLineEdit* edit, LatinInput kind);
