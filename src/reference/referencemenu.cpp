/*
 * Opens each reference window modally through RunModal, which builds the window on the stack with
 * the given arguments and runs its modal loop until it closes. The about text and the update
 * window take their settings from the program's loaded settings when there are any; otherwise they
 * read them again from the run directory on each call.
 */
#include "referencemenu.h"

#include "aboutbox.h"

#include "diseasecomparisonwindow.h"
#include "lunarcalendarwindow.h"
#include "materialswindow.h"
#include "programvalues.h"
#include "prompter.h"
#include "settings.h"
#include "textboxwindow.h"
#include "updateinfowindow.h"

namespace corvalen {

namespace {

// Every window is built anew for its opening and gone when it closes: nothing carries over.
template <typename Window, typename... Args>
void RunModal(Args &&...args)
{
    Window window(std::forward<Args>(args)...);
    window.exec();
}

Settings CurrentSettings(const ProgramValues &values)
{
    return values.settings ? *values.settings : Settings::load(values.runDirectory);
}

} // namespace

// Handlers whose window needs nothing from the program values ignore them.
void OnMenuSolarTerms(QWidget *parent, ProgramValues &) { RunModal<SolarTermsWindow>(parent); }
void OnMenuLunarCalendar(QWidget *parent, ProgramValues &) { RunModal<LunarCalendarWindow>(parent); }
void OnMenuMaterials(QWidget *parent, ProgramValues &values) { RunModal<MaterialsWindow>(parent, values); }
void OnMenuJoaScore(QWidget *parent, ProgramValues &) { RunModal<JoaScoreWindow>(parent); }
void OnMenuCervicalTypes(QWidget *parent, ProgramValues &) { RunModal<CervicalTypesWindow>(parent); }
void OnMenuHepatitisB(QWidget *parent, ProgramValues &) { RunModal<HepatitisBPanelWindow>(parent); }
void OnMenuDiseaseComparison(QWidget *parent, ProgramValues &) { RunModal<DiseaseComparisonWindow>(parent); }

void OnMenuAbout(QWidget *parent, ProgramValues &values)
{
    // Without a prompter, the about item shows nothing.
    if (values.prompter)
        values.prompter->message(parent, AboutText(CurrentSettings(values).aboutRightsLine), QString(),
                                 Prompter::Icon::Information);
}

void OnMenuUpdateInfo(QWidget *parent, ProgramValues &values)
{
    RunModal<UpdateInfoWindow>(parent, CurrentSettings(values));
}

} // namespace corvalen
