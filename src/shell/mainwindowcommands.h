#pragma once

namespace corvalen {

class MainWindow;
struct ProgramValues;

/**
 * Connects the commands that live outside the frame — document editing and the toolbar, record
 * creation and registration, patient edit, moves, deletion and query — to a main window. Called once
 * per window, right after it is created.
 */
void InstallMainWindowCommands(MainWindow &window, ProgramValues &values);

} // namespace corvalen
