#pragma once

#include "programvalues.h"

#include <QMainWindow>

namespace corvalen {

/** The program's working window; opened modally after a successful sign-in. */
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ProgramValues &values, QWidget *parent = nullptr);
    ~MainWindow() override;

private:
    ProgramValues &m_values;
};

} // namespace corvalen
