#pragma once

namespace corvalen {

class MainWindow;
struct ProgramValues;

/**
 * Connects the patient commands of the "病历" menu to a main window: "修改" (the edit window),
 * "待结", "出科" and "返院" (the state moves), "删除" and "查询". Call once, after the window is
 * created. The commands act on the patient whose record is shown (the current patient), in the
 * table of the state radio that is on, and refresh the list through the window's state commands.
 */
void InstallPatientCommands(MainWindow &window, ProgramValues &values);

} // namespace corvalen
