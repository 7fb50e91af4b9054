// The patient query on installed run directories: the five searches, exact matching with values
// bound as they are, the count text, and a database that cannot be opened.
#include "patientquerywindow.h"

#include "patientops_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// Seeds eight patients chosen to tell exact matches from partial ones, whole days from times of
// day, months across years, and quoted or SQL-like text from query syntax.
class PatientQueryTest : public PatientOpsTest {
protected:
    void SetUp() override
    {
        PatientOpsTest::SetUp();
        // Rows 1 and 2 share 2008-03-05, at the day's first and last second. 张三 is in hospital as
        // 1 and discharged as 22. Row 4 has an empty name. Row 12's diagnosis is SQL text.
        const struct {
            PatientState state;
            int number;
            const char16_t *name;
            const char16_t *diagnosis;
            QDateTime admitted;
        } rows[] = {
            {PatientState::InHospital, 1, u"张三", u"肺炎", {QDate(2008, 3, 5), QTime(0, 0)}},
            {PatientState::InHospital, 2, u"张三丰", u"肺炎", {QDate(2008, 3, 5), QTime(23, 59, 59)}},
            {PatientState::InHospital, 3, u"O'Brien", u"胃炎", {QDate(2010, 3, 20), QTime(9, 0)}},
            {PatientState::InHospital, 4, u"", u"胃炎", {QDate(2008, 4, 5), QTime(9, 0)}},
            {PatientState::InHospital, 12, u"李四", u"x' OR '1'='1", {QDate(2008, 3, 6), QTime(9, 0)}},
            {PatientState::Discharged, 20, u"王五", u"肺炎", {QDate(2007, 3, 5), QTime(9, 0)}},
            {PatientState::Discharged, 21, u"赵六", u"肺炎", {QDate(2007, 5, 5), QTime(9, 0)}},
            {PatientState::Discharged, 22, u"张三", u"胃炎", {QDate(2007, 5, 5), QTime(9, 0)}},
        };
        // Designated initializers must follow SeedPatient's declaration order, which number, name,
        // diagnosis and admitted do; the other fields take SeedPatient's defaults.
        for (const auto &r : rows)
            seed(r.state, {.number = r.number, .name = QString::fromUtf16(r.name),
                           .diagnosis = QString::fromUtf16(r.diagnosis), .admitted = r.admitted});
    }
    // Builds the window with hooks that report into this fixture instead of a main window. shown
    // picks the table to search, model receives the rows, and clears, countText and readOnlyViews
    // record what the window asked for.
    std::unique_ptr<PatientQueryWindow> open()
    {
        PatientQueryHooks hooks;
        // The lambda captures this, so a test can change shown before open and the window reads it
        // at search time.
        hooks.shownState = [this] { return shown; };
        hooks.clearPatientList = [this] { model.clear(); ++clears; };
        hooks.listModel = &model;
        hooks.view.showCount = [this](const QString &text) { countText = text; };
        hooks.view.enterReadOnlyView = [this] { ++readOnlyViews; };
        return std::make_unique<PatientQueryWindow>(values, std::move(hooks));
    }
    // Joins each row's text and number with a colon, so the row with an empty name lists as ":4".
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out << model.itemText(i) + QLatin1Char(':') + model.numberText(i);
        return out;
    }

    std::optional<PatientState> shown = PatientState::InHospital;
    PatientListModel model;
    QString countText;
    int readOnlyViews = 0;
    int clears = 0;
};

// The enum's order matches 按钮1 to 按钮5, because the parameterised test indexes the button names by
// the enum's value.
enum class Row { Name, Number, Date, Month, Diagnosis };

struct QueryCase {
    const char *what;
    PatientState shown;
    Row row;
    QString value; // a date as yyyy-MM-dd
    QStringList listed;
    QString countText;
};

class QuerySearch : public PatientQueryTest, public ::testing::WithParamInterface<QueryCase> {};

// In WholeName, 张三丰 is not a match because matching is exact, and discharged 22 is not listed
// because only the shown state's table is searched. In MonthOfAnyYear, March covers rows 1, 2 and
// 12 of 2008 and row 3 of 2010, while row 4 is April, so four patients are listed. In
// NumberWithLeadingZeros, "012" finds 12.
INSTANTIATE_TEST_SUITE_P(
    Searches, QuerySearch,
    ::testing::Values(
        QueryCase{"WholeName", PatientState::InHospital, Row::Name, QStringLiteral("张三"),
                  {QStringLiteral("张三:1")}, QStringLiteral("在院符合1人")},
        QueryCase{"PartOfANameFindsNothing", PatientState::InHospital, Row::Name, QStringLiteral("张"), {},
                  QStringLiteral("在院符合0人")},
        QueryCase{"NameWithAQuote", PatientState::InHospital, Row::Name, QStringLiteral("O'Brien"),
                  {QStringLiteral("O'Brien:3")}, QStringLiteral("在院符合1人")},
        QueryCase{"EmptyNameFindsEmptyNames", PatientState::InHospital, Row::Name, QString(),
                  {QStringLiteral(":4")}, QStringLiteral("在院符合1人")},
        QueryCase{"NumberWithLeadingZeros", PatientState::InHospital, Row::Number, QStringLiteral("012"),
                  {QStringLiteral("李四:12")}, QStringLiteral("在院符合1人")},
        QueryCase{"DateAtAnyTimeOfDay", PatientState::InHospital, Row::Date, QStringLiteral("2008-03-05"),
                  {QStringLiteral("张三:1"), QStringLiteral("张三丰:2")}, QStringLiteral("在院符合2人")},
        QueryCase{"MonthOfAnyYear", PatientState::InHospital, Row::Month, QStringLiteral("3月"),
                  {QStringLiteral("张三:1"), QStringLiteral("张三丰:2"), QStringLiteral("O'Brien:3"),
                   QStringLiteral("李四:12")},
                  QStringLiteral("在院符合4人")},
        QueryCase{"SqlTextIsSearchedLiterally", PatientState::InHospital, Row::Diagnosis,
                  QStringLiteral("x' OR '1'='1"), {QStringLiteral("李四:12")}, QStringLiteral("在院符合1人")},
        QueryCase{"SqlTextInANameMatchesNothing", PatientState::InHospital, Row::Name,
                  QStringLiteral("' OR '1'='1"), {}, QStringLiteral("在院符合0人")},
        QueryCase{"DischargedDiagnosisTwoRows", PatientState::Discharged, Row::Diagnosis, QStringLiteral("肺炎"),
                  {QStringLiteral("王五:20"), QStringLiteral("赵六:21")}, QStringLiteral("出院符合2人")},
        QueryCase{"PendingListIsEmpty", PatientState::PendingSettlement, Row::Name, QStringLiteral("张三"), {},
                  QStringLiteral("待结符合0人")}),
    [](const auto &info) { return std::string(info.param.what); });

// Fills only the input of the case's row and clicks that row's button. It then expects the listed
// rows, the count text, exactly one read-only view, an accepted dialog and no prompt.
TEST_P(QuerySearch, ListsTheExactMatchesOfTheShownStateAndSummarises)
{
    const QueryCase &c = GetParam();
    shown = c.shown;
    auto w = open();
    switch (c.row) {
    case Row::Name:
        w->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(c.value);
        break;
    case Row::Number:
        w->findChild<QLineEdit *>(QStringLiteral("编辑框2"))->setText(c.value);
        break;
    case Row::Date:
        w->findChild<QDateEdit *>(QStringLiteral("日期框1"))->setDate(QDate::fromString(c.value, Qt::ISODate));
        break;
    case Row::Month:
        w->findChild<QComboBox *>(QStringLiteral("组合框2"))->setCurrentText(c.value);
        break;
    case Row::Diagnosis:
        w->findChild<QComboBox *>(QStringLiteral("组合框1"))->setEditText(c.value);
        break;
    }
    const char16_t *buttons[] = {u"按钮1", u"按钮2", u"按钮3", u"按钮4", u"按钮5"};
    // The Row value indexes buttons, so Row::Diagnosis clicks 按钮5.
    w->findChild<QPushButton *>(QString::fromUtf16(buttons[static_cast<int>(c.row)]))->click();

    EXPECT_EQ(listed(), c.listed);
    EXPECT_EQ(countText, c.countText);
    EXPECT_EQ(readOnlyViews, 1);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// Pressing Return in an input runs that row's search without a button click. The search accepts
// the dialog and closes the window.
TEST_F(PatientQueryTest, EnterInATypedBoxRunsItsRowsSearch)
{
    struct Case {
        const char16_t *input;
        const char16_t *value;
        QStringList listed;
    };
    const Case cases[] = {
        {u"编辑框1", u"张三", {QStringLiteral("张三:1")}},
        {u"编辑框2", u"12", {QStringLiteral("李四:12")}},
        {u"组合框1", u"胃炎", {QStringLiteral("O'Brien:3"), QStringLiteral(":4")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.input).toStdString());
        auto w = open();
        // The window is shown so that focus and the key press reach the box, and so that isVisible
        // can show that accepting closed it.
        w->show();
        QLineEdit *box = w->findChild<QLineEdit *>(QString::fromUtf16(c.input));
        // For a combo box, the key press goes to its line edit.
        if (auto *combo = w->findChild<QComboBox *>(QString::fromUtf16(c.input)))
            box = combo->lineEdit();
        ASSERT_NE(box, nullptr);
        box->setFocus();
        box->setText(QString::fromUtf16(c.value));
        // The event carries the text "\r" as well as Key_Return, and is sent straight to the box.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(box, &enter);
        EXPECT_EQ(listed(), c.listed);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_FALSE(w->isVisible());
    }
}

TEST_F(PatientQueryTest, WindowHasItsRowsWithEmptyInputs)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("查询窗口"));
    EXPECT_EQ(w->size(), QSize(262, 169));
    EXPECT_TRUE(w->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->text().isEmpty());
    EXPECT_TRUE(w->findChild<QLineEdit *>(QStringLiteral("编辑框2"))->text().isEmpty());
    const QComboBox *months = w->findChild<QComboBox *>(QStringLiteral("组合框2"));
    // The twelve month texts run from 1月 to 12月, in the form the Month case uses ("3月"), and none
    // is selected.
    ASSERT_EQ(months->count(), 12);
    EXPECT_EQ(months->itemText(0), QStringLiteral("1月"));
    EXPECT_EQ(months->itemText(11), QStringLiteral("12月"));
    EXPECT_TRUE(months->currentText().isEmpty());
    EXPECT_EQ(w->findChild<QComboBox *>(QStringLiteral("组合框1"))->count(), 0);
    for (const char16_t *name : {u"按钮1", u"按钮2", u"按钮3", u"按钮4", u"按钮5"})
        EXPECT_EQ(w->findChild<QPushButton *>(QString::fromUtf16(name))->text(), QStringLiteral("确定"));
}

// A connection that fails still clears the list shown before, exactly once. No count text or
// read-only view follows, the dialog is not accepted, and no prompt is shown.
TEST_F(PatientQueryTest, UnreachableDatabaseLeavesTheListEmptyAndTheWindowOpen)
{
    PatientListRow listedBefore;
    listedBefore.inpatientNumber = 1;
    listedBefore.name = QStringLiteral("张三");
    model.setRows({listedBefore}, ListText::Name);
    // Only the password differs from the installed setup, so the failure comes from connecting,
    // not from the query.
    settings.databasePassword = QStringLiteral("不对的密码");
    auto w = open();
    w->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("张三"));
    // Calls the name search's slot directly instead of clicking 按钮1.
    w->OnQueryByName();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(countText.isEmpty());
    EXPECT_EQ(readOnlyViews, 0);
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// The count text is the state's word followed by 符合, the count and 人. The date criterion compares
// 日期部分 with the date in 年月日 form. A criterion's SQL text doubles a single quote, so O'Brien
// becomes 'O''Brien'.
TEST(PatientQueryTexts, CountTextAndCriteria)
{
    EXPECT_EQ(QueryCountText(PatientState::Discharged, 2), QStringLiteral("出院符合2人"));
    EXPECT_EQ(QueryCountText(PatientState::PendingSettlement, 0), QStringLiteral("待结符合0人"));
    const Criterion date = QueryDateCriterion(QDate(2008, 3, 5));
    EXPECT_EQ(date.field, QStringLiteral("日期部分"));
    EXPECT_EQ(date.value, QStringLiteral("2008年3月5日"));
    EXPECT_EQ(QueryCriterion(PatientQueryField::Name, QStringLiteral("O'Brien")).text(),
              QStringLiteral("姓名='O''Brien'"));
}

} // namespace
