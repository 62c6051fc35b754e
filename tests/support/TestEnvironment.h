// Keeps every test away from the user's real folders: home, data, config and temp all point into a
// private temporary directory for the whole test run.
#pragma once

#include <QString>

namespace testenv
{
// The private root directory of this test process (created on first use).
QString Root();
// A fresh, empty directory below Root().
QString NewDir(const QString& hint = QString());
// Path of a read-only fixture under the project's fixture folder (tests/data), e.g. "olddb/Marlune.mdb".
QString Fixture(const QString& relative);
} // namespace testenv
