/*
 * Checks that each reference-menu handler opens a window of the expected type, modally and with
 * the expected title, and returns only once that window closes. While the handler blocks, a timer
 * polls for the active modal widget, records what it finds and closes it. The run directory, a
 * scripted prompter and loaded settings reach the handlers through the program values, and no
 * handler may prompt.
 */
#include "qstringprint.h"
#include "diseasecomparisonwindow.h"
#include "lunarcalendarwindow.h"
#include "materialswindow.h"
#include "programvalues.h"
#include "referencemenu.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "testrundir.h"
#include "textboxwindow.h"
#include "updateinfowindow.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

using namespace corvalen;

namespace {

// One menu entry: a trace name, the handler under test, a check on the modal widget's type, and
// the expected title.
struct MenuCase {
    const char *name;
    void (*handler)(QWidget *, ProgramValues &);
    std::function<bool(QWidget *)> isExpectedWindow;
    const char *title;
};

template <typename Window>
std::function<bool(QWidget *)> Is()
{
    // dynamic_cast gives nullptr when the widget is not a Window, so the predicate is a pure type
    // test.
    return [](QWidget *w) { return dynamic_cast<Window *>(w) != nullptr; };
}

TEST(ReferenceMenu, EachHandlerRunsItsWindowModallyUntilItCloses)
{
    test::TestRunDir run;
    test::ScriptedPrompter prompter;
    const Settings settings = Settings::load(run.path());
    ProgramValues values;
    values.runDirectory = run.path();
    values.prompter = &prompter;
    values.settings = &settings;

    const MenuCase cases[] = {
        {"节气", OnMenuSolarTerms, Is<SolarTermsWindow>(), "农历24节气表"},
        {"农历", OnMenuLunarCalendar, Is<LunarCalendarWindow>(), ""},
        {"操作规范", OnMenuMaterials, Is<MaterialsWindow>(), ""},
        {"JOA评分", OnMenuJoaScore, Is<JoaScoreWindow>(), "JOA评分表"},
        {"颈椎病分型", OnMenuCervicalTypes, Is<CervicalTypesWindow>(), "颈椎病分型"},
        {"乙肝两对半", OnMenuHepatitisB, Is<HepatitisBPanelWindow>(), "乙肝两对半结果分析表"},
        {"中西医疾病对照", OnMenuDiseaseComparison, Is<DiseaseComparisonWindow>(), ""},
        {"更新", OnMenuUpdateInfo, Is<UpdateInfoWindow>(), "软件更新"},
    };
    for (const MenuCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        bool expectedKind = false;
        QString title;
        // Polls until the modal window is up, then closes it as its close box would.
        QTimer poll;
        int tries = 0;
        // The handler blocks in a modal loop, so the check has to run from this timer inside that
        // loop.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                seen = true;
                expectedKind = c.isExpectedWindow(modal);
                title = modal->windowTitle();
                modal->close();
                poll.stop();
            } else if (++tries > 200) {
                poll.stop();
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                        dialog->reject();
                }
            }
        });
        poll.start(10);
        c.handler(nullptr, values);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(expectedKind);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        // Once the handler returns, no modal widget may remain.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // No handler asked the prompter anything.
    EXPECT_TRUE(prompter.calls.isEmpty());
}

} // namespace
