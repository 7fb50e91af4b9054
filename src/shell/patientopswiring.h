#pragma once

namespace corvalen {

class MainWindow;
struct ProgramValues;

/**
 * Connects the patient commands of the "病历" menu to a main window: "修改" (the edit window),
 * "待结", "出科" and "返院" (the state moves), "删除" and "查询". Call once, after the window is
 * created. The commands read the selected patient and the state radios from the window's controls
 * and refresh its list through its state commands.
 */
void InstallPatientCommands(MainWindow &window, ProgramValues &values);

} // namespace corvalen
