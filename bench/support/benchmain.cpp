// The one main of every bench program: Qt's widgets offscreen unless a display is chosen (so that a
// run can be made on a virtual X display, e.g. with the accessibility bridge), the font faces the
// documents name mapped as at program start, then Google Benchmark.
#include "fonts.h"

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    corvalen::doc::InstallFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
