/*
 * Installs the document, record-creation and patient command groups on a main window, one after
 * another, each given the same window and values.
 */
#include "mainwindowcommands.h"

#include "documentcommandwiring.h"
#include "patientopswiring.h"
#include "recordcreationwiring.h"

namespace corvalen {

void InstallMainWindowCommands(MainWindow &window, ProgramValues &values)
{
    InstallDocumentCommands(window, values);
    InstallRecordCreation(window, values);
    InstallPatientCommands(window, values);
}

} // namespace corvalen
