#include "mainwindow.h"

namespace corvalen {

MainWindow::MainWindow(ProgramValues &values, QWidget *parent) : QMainWindow(parent), m_values(values)
{
    setWindowTitle(m_values.hospitalName + QStringLiteral("Corvalen"));
    resize(1035, 758);
}

MainWindow::~MainWindow() = default;

} // namespace corvalen
