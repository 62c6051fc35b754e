// The floor of a QtCore program's start: QtCore and its libraries loaded and an application made,
// nothing else. bench_cli runs it beside `marlune-cli --help` to show what of the CLI's start is its
// own and what every QtCore program pays.
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return QCoreApplication::arguments().isEmpty() ? 1 : 0;
}
