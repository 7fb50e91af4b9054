#pragma once

namespace corvalen {

class MainWindow;
struct ProgramValues;

/**
 * Connects the record-creation commands to a main window: the 21 "添加" items, "病历" › "登记",
 * "维护" › "疾病名称" and "维护" › "常用模版". Call once, after the window is created. The state the
 * commands keep between runs (the registration's admission-format flag) lives with the window.
 */
void InstallRecordCreation(MainWindow &window, ProgramValues &values);

} // namespace corvalen
