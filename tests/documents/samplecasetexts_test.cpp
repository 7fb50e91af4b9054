// The shipped sample cases are teaching records: a doctor reads their scores and dates as facts. The
// figures a sheet states must follow from the items it lists, and every document of a case must state
// the same figures.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>

namespace {

// The CORVALEN_SOURCE_DIR environment variable wins when set and non-empty; otherwise the path
// compiled into the test is used, so the same binary can check a source tree elsewhere.
QDir SampleCaseSources()
{
    const QString fromEnvironment = qEnvironmentVariable("CORVALEN_SOURCE_DIR");
    const QString source = fromEnvironment.isEmpty() ? QString::fromUtf8(CORVALEN_SOURCE_DIR) : fromEnvironment;
    return QDir(QDir(source).filePath(QStringLiteral("templates/模板库")));
}

/** The text a reader sees: tags dropped, entities and runs of white space folded. */
QString PlainText(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // A file that cannot be opened yields empty text, so the pattern matches that follow fail on
    // it instead of passing with nothing to check.
    QString text = QString::fromUtf8(in.readAll());
    // A tag ends at its first '>', and tags are removed without leaving a space, so words on
    // either side of a tag run together unless the source has white space there.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // simplified() also turns line breaks into single spaces, which is why the patterns below can
    // span what were separate paragraphs with one \s* or a space.
    return text.simplified();
}

QStringList SourcesMatching(const QString &pattern)
{
    // Gives bare file names sorted by name, files only; callers join each name to the folder with
    // filePath before reading it.
    return SampleCaseSources().entryList({pattern}, QDir::Files, QDir::Name);
}

QDate ChineseDate(const QString &text)
{
    // Only the first date in the text is read; no match, or a month or day out of range, gives an
    // invalid QDate.
    static const QRegularExpression form(QStringLiteral("(\\d{4})年(\\d{1,2})月(\\d{1,2})日"));
    const auto m = form.match(text);
    return m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
}

} // namespace

TEST(SampleCaseTexts, ScoreSheetTotalsAreTheSumsOfTheirItems)
{
    const QStringList sheets = SourcesMatching(QStringLiteral("*评分表.html"));
    ASSERT_FALSE(sheets.isEmpty());
    // Scores may carry either a full-width or an ASCII minus, so both are accepted before the
    // digits.
    static const QRegularExpression item(QStringLiteral("([－-]?\\d+)分→([－-]?\\d+)分"));
    static const QRegularExpression totals(QStringLiteral("入院(\\d+)分，出院前(\\d+)分"));
    static const QRegularExpression rate(QStringLiteral("改善率＝（(\\d+)－(\\d+)）/（(\\d+)－(\\d+)）×100%＝([\\d.]+)%"));
    // toInt() does not parse the full-width minus, so it becomes '-' first: "－2分→0分" adds -2 to
    // the before sum and 0 to the after sum.
    const auto number = [](QString text) { return text.replace(QStringLiteral("－"), QStringLiteral("-")).toInt(); };

    for (const QString &sheet : sheets) {
        SCOPED_TRACE(sheet.toStdString());
        const QString text = PlainText(SampleCaseSources().filePath(sheet));
        int before = 0, after = 0, items = 0;
        for (auto it = item.globalMatch(text); it.hasNext(); ++items) {
            const auto m = it.next();
            before += number(m.captured(1));
            after += number(m.captured(2));
        }
        // Without this, a sheet whose items all fail to match would pass with totals of zero.
        ASSERT_GT(items, 0);
        const auto stated = totals.match(text);
        ASSERT_TRUE(stated.hasMatch());
        EXPECT_EQ(before, stated.captured(1).toInt());
        EXPECT_EQ(after, stated.captured(2).toInt());

        // The rate line is optional; when present, its operands must be the two sums and its
        // result must match (after − before)/(max − before). Before 10, after 24, max 29 gives
        // 14/19 × 100 = 73.68, so a stated 73.7 passes within 0.05.
        if (const auto r = rate.match(text); r.hasMatch()) {
            EXPECT_EQ(r.captured(1).toInt(), after);
            EXPECT_EQ(r.captured(2).toInt(), before);
            EXPECT_EQ(r.captured(4).toInt(), before);
            const double percent = 100.0 * (after - before) / (r.captured(3).toInt() - before);
            EXPECT_NEAR(r.captured(5).toDouble(), percent, 0.05);
        }

        // The case's other documents quote the sheet: only its two totals may appear there.
        const QString caseStem = sheet.left(sheet.indexOf(QRegularExpression(QStringLiteral("\\d"))) + 6);
        static const QRegularExpression quoted(QStringLiteral("JOA评分(\\d+)分"));
        // When the two totals are equal the set holds one value, and every quoted JOA score must
        // equal it.
        const std::set<int> allowed{before, after};
        // The stem is the sheet name up to its first digit plus six characters; the glob also
        // matches the sheet itself, so its own JOA mentions are checked too.
        for (const QString &other : SourcesMatching(caseStem + QStringLiteral("*.html"))) {
            const QString otherText = PlainText(SampleCaseSources().filePath(other));
            for (auto it = quoted.globalMatch(otherText); it.hasNext();) {
                const int value = it.next().captured(1).toInt();
                EXPECT_TRUE(allowed.count(value)) << other.toStdString() << " states JOA " << value;
            }
        }
    }
}

TEST(SampleCaseTexts, StatedDaysInHospitalMatchTheirDates)
{
    // The captured dates are the longest runs of non-space characters ending in 日, and \s* absorbs
    // the spaces left where tags were removed.
    static const QRegularExpression stay(
        QStringLiteral("入院日期：\\s*(\\S+日)\\s*出院日期：\\s*(\\S+日)\\s*住院天数：\\s*(\\d+)天"));
    int checked = 0;
    for (const QString &record : SourcesMatching(QStringLiteral("*出院记录.html"))) {
        const auto m = stay.match(PlainText(SampleCaseSources().filePath(record)));
        ASSERT_TRUE(m.hasMatch()) << record.toStdString();
        const QDate admitted = ChineseDate(m.captured(1));
        const QDate discharged = ChineseDate(m.captured(2));
        // An invalid date here would make daysTo() meaningless, so the record stops being checked
        // at that point.
        ASSERT_TRUE(admitted.isValid() && discharged.isValid()) << record.toStdString();
        // daysTo() counts the admission day and not the discharge day: admitted on the 1st and
        // discharged on the 11th of the same month gives 10.
        EXPECT_EQ(admitted.daysTo(discharged), m.captured(3).toInt()) << record.toStdString();
        ++checked;
    }
    // Guards against an empty folder or a changed file name pattern passing with no record
    // checked.
    EXPECT_GT(checked, 0);
}

TEST(SampleCaseTexts, TheIntraoperativeLabelHoldsNoPostoperativeText)
{
    // What the record states under "术中情况：" is read as seen during the operation.
    static const QRegularExpression label(QStringLiteral("术中情况：\\s*(\\S{0,2})"));
    // Counts label occurrences, not files, so a record with no label adds nothing.
    int checked = 0;
    for (const QString &record : SourcesMatching(QStringLiteral("*手术记录*.html"))) {
        const QString text = PlainText(SampleCaseSources().filePath(record));
        // At most two non-space characters after the label are taken, and the check fails only
        // when they are exactly 术后.
        for (auto it = label.globalMatch(text); it.hasNext(); ++checked)
            EXPECT_FALSE(it.next().captured(1) == QStringLiteral("术后")) << record.toStdString();
    }
    EXPECT_GT(checked, 0);
}

TEST(SampleCaseTexts, TheAdmissionRecordStatesThePreoperativeDiagnosis)
{
    // The operation is done for the diagnosis the admission made; a record must not claim more at
    // admission (a finding of the pathologist, say) than the surgeon states before the operation.
    static const QRegularExpression preoperative(QStringLiteral("术前诊断：\\s*(\\S+)"));
    // Greedy up to the last 诊疗计划; the dot can cover the whole record because simplified text has
    // no line breaks left.
    static const QRegularExpression preliminary(QStringLiteral("初步诊断：(.*)诊疗计划"));
    // The stem is a run of non-digits followed by six digits at the start of the file name; a name
    // of another form yields an empty stem.
    static const QRegularExpression caseStem(QStringLiteral("^(\\D+\\d{6})"));
    int checked = 0;
    // Unlike the previous test, only names ending exactly in 手术记录.html are taken here.
    for (const QString &record : SourcesMatching(QStringLiteral("*手术记录.html"))) {
        SCOPED_TRACE(record.toStdString());
        // Only the first non-space run after the label is taken as the diagnosis, so text after a
        // space is not compared.
        const auto pre = preoperative.match(PlainText(SampleCaseSources().filePath(record)));
        ASSERT_TRUE(pre.hasMatch());
        const QString stem = caseStem.match(record).captured(1);
        const QString admission = SampleCaseSources().filePath(stem + QStringLiteral("住院病历.html"));
        // A case without an admission record is skipped and not counted in checked.
        if (!QFile::exists(admission))
            continue;
        const auto stated = preliminary.match(PlainText(admission));
        ASSERT_TRUE(stated.hasMatch());
        // A plain substring test: the preoperative diagnosis may appear anywhere inside the
        // preliminary diagnosis text.
        EXPECT_TRUE(stated.captured(1).contains(pre.captured(1)))
            << stated.captured(1).toStdString() << " / " << pre.captured(1).toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}
