// Opening .txt and .doc files, and choosing the reader by extension.
#include "ewddocument.h"
#include "ewdformat.h"
#include "testrundir.h"
#include "textimport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace corvalen::doc;

namespace {

const QString sample = QStringLiteral("主诉：咳嗽三天。\n现病史：患者于3天前受凉后出现咳嗽，咳白色黏痰。");

QByteArray encoded(const char *encoding, const QString &text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct TextCase {
    const char *name;
    QByteArray bytes;
    QString text;
};

} // namespace

TEST(TextImport, EncodingsAreDetected)
{
    const QByteArray utf16le = QByteArray("\xff\xfe", 2) + encoded("UTF-16LE", sample);
    const QByteArray utf16be = QByteArray("\xfe\xff", 2) + encoded("UTF-16BE", sample);
    const TextCase cases[] = {
        {"utf8", sample.toUtf8(), sample},
        {"utf8 with bom", QByteArray("\xef\xbb\xbf") + sample.toUtf8(), sample},
        {"utf16 le", utf16le, sample},
        {"utf16 be", utf16be, sample},
        {"gb18030", encoded("GB18030", sample), sample},
        {"gb18030 rare character", encoded("GB18030", QStringLiteral("䶮㐀")), QStringLiteral("䶮㐀")},
        {"ascii", QByteArray("plain text"), QStringLiteral("plain text")},
        {"empty", QByteArray(), QString()},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeText(c.bytes), c.text);
    }
    // GB18030 text must not pass for UTF-8: the first check rejects it.
    EXPECT_NE(QString::fromUtf8(encoded("GB18030", sample)), sample);
}

TEST(TextImport, TextFileBecomesParagraphs)
{
    corvalen::test::TestRunDir run;
    const QString path = run.file(QStringLiteral("病历.txt"));
    writeFile(path, encoded("GB18030", QStringLiteral("第一行\r\n第二行\r\n\r\n第四行")));
    EwdDocument doc;
    doc.setWatermarkText(QStringLiteral("旧水印"));
    const LoadResult result = loadAnyFile(path, doc);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(doc.body()->blockCount(), 4);
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("第一行\n第二行\n\n第四行"));
    EXPECT_TRUE(doc.watermark().text.isEmpty());
    EXPECT_FALSE(doc.isModified());
    EXPECT_FALSE(doc.body()->isUndoAvailable());
}

TEST(TextImport, ChoosesByExtensionAndRefusesTheRest)
{
    corvalen::test::TestRunDir run;
    EwdDocument source;
    source.body()->setPlainText(QStringLiteral("病历正文"));
    const QString ewd = run.file(QStringLiteral("A.EWD"));
    ASSERT_TRUE(saveEwdFile(ewd, source).ok);
    const QString other = run.file(QStringLiteral("图.png"));
    writeFile(other, "png?");

    EwdDocument doc;
    EXPECT_TRUE(loadAnyFile(ewd, doc).ok);
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("病历正文"));

    const LoadResult foreign = loadAnyFile(other, doc);
    EXPECT_FALSE(foreign.ok);
    EXPECT_EQ(foreign.error, unknownTypeText);
    EXPECT_TRUE(doc.body()->isEmpty());

    for (const char *missing : {"无.ewd", "无.txt", "无.doc", "无.xyz"}) {
        SCOPED_TRACE(missing);
        const LoadResult result = loadAnyFile(run.file(QString::fromUtf8(missing)), doc);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, ewdtext::missing);
    }
}

TEST(DocImport, WithoutConverterTheMessageSaysSo)
{
    corvalen::test::TestRunDir run;
    const QString path = run.file(QStringLiteral("旧病历.doc"));
    writeFile(path, "not really a doc");
    EwdDocument doc;
    doc.body()->setPlainText(QStringLiteral("之前的内容"));
    DocImportOptions options;
    options.converter = run.file(QStringLiteral("没有这个程序"));
    const LoadResult result = loadDocFile(path, doc, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("无法打开 .doc 文件：本机没有安装转换程序。"));
    EXPECT_TRUE(doc.body()->isEmpty());
}

TEST(DocImport, ConverterThatHangsIsStopped)
{
    corvalen::test::TestRunDir run;
    const QString script = run.file(QStringLiteral("hang.sh"));
    writeFile(script, "#!/bin/sh\nexec sleep 30\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = run.file(QStringLiteral("a.doc"));
    writeFile(path, "x");
    EwdDocument doc;
    DocImportOptions options;
    options.converter = script;
    options.timeoutMs = 300;
    const LoadResult result = loadDocFile(path, doc, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, docTimeoutText);
}

TEST(DocImport, ConverterThatFailsIsReported)
{
    corvalen::test::TestRunDir run;
    const QString path = run.file(QStringLiteral("a.doc"));
    writeFile(path, "x");
    EwdDocument doc;
    DocImportOptions options;
    options.converter = QStandardPaths::findExecutable(QStringLiteral("false"));
    ASSERT_FALSE(options.converter.isEmpty());
    const LoadResult result = loadDocFile(path, doc, options);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, docConvertFailedText);
}

// The page-number fields of the imported header, footer or body, in their order.
static int pageNumberFields(QTextDocument *text)
{
    int fields = 0;
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().objectType() == PageNumberObjectType)
                fields += it.fragment().length();
    return fields;
}

static bool showsFace(QTextDocument *text, const QString &face)
{
    for (QTextBlock b = text->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontFamilies().toStringList().join(QLatin1Char(',')).contains(face))
                return true;
    return false;
}

// The converter, however long it takes on a loaded machine: the test's own time limit bounds it.
static DocImportOptions patientConverter()
{
    DocImportOptions options;
    options.timeoutMs = -1;
    return options;
}

TEST(DocImport, RealDocumentKeepsItsTextFacesHeaderAndFooter)
{
    const QString soffice = findDocConverter();
    if (soffice.isEmpty())
        GTEST_SKIP() << "no office converter installed";
    corvalen::test::TestRunDir run;
    // The fixture is made by the converter itself from HTML (its own header and footer divisions),
    // so no binary file is kept in the tree.
    const QString html = run.file(QStringLiteral("source.html"));
    writeFile(html, QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                   "<div title=\"header\"><p align=\"center\"><span style=\"font-family:'仿宋_GB2312'\">某某医院病程记录</span></p></div>"
                                   "<p><span style=\"font-family:'仿宋_GB2312'\">入院记录</span></p>"
                                   "<table border=\"1\"><tr><td>姓名</td><td>张三</td></tr></table>"
                                   "<p>H<sub>2</sub>O</p>"
                                   "<div title=\"footer\"><p align=\"center\">第 <sdfield type=PAGE subtype=RANDOM format=PAGE>1</sdfield> 页</p></div>"
                                   "</body></html>")
                        .toUtf8());
    QProcess make;
    make.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(run.file(QStringLiteral("profile"))).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("doc:MS Word 97"),
                         QStringLiteral("--outdir"), run.path(), html});
    ASSERT_TRUE(make.waitForFinished(-1));
    const QString doc = run.file(QStringLiteral("source.doc"));
    if (!QFileInfo::exists(doc))
        GTEST_SKIP() << "the converter could not make the fixture";

    EwdDocument target;
    DocImportOptions options = patientConverter();
    options.profileFolder = run.file(QStringLiteral("缓存/转换程序"));
    const LoadResult result = loadAnyFile(doc, target, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QString text = target.body()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("入院记录")));
    EXPECT_TRUE(text.contains(QStringLiteral("张三")));
    EXPECT_FALSE(text.contains(QStringLiteral("某某医院"))) << "the header stays out of the body";
    EXPECT_FALSE(text.contains(QStringLiteral("页"))) << "the footer stays out of the body";
    EXPECT_FALSE(target.tables().isEmpty());
    EXPECT_TRUE(showsFace(target.body(), QStringLiteral("仿宋_GB2312")));
    EXPECT_EQ(target.header()->toPlainText().trimmed(), QStringLiteral("某某医院病程记录"));
    EXPECT_TRUE(showsFace(target.header(), QStringLiteral("仿宋_GB2312")));
    EXPECT_EQ(target.footer()->toPlainText().remove(QChar::ObjectReplacementCharacter).simplified(), QStringLiteral("第 页"));
    EXPECT_EQ(pageNumberFields(target.footer()), 1);
    EXPECT_FALSE(target.isModified());
    // The profile stays in the folder it was given, for the next import.
    EXPECT_TRUE(QFileInfo(run.file(QStringLiteral("缓存/转换程序/user"))).isDir());
}

// A stand-in converter: records the profile it was given, writes into it as the real one does, and
// leaves the HTML given (or fails when told) in --outdir.
static QString standInConverter(const corvalen::test::TestRunDir &run, const QByteArray &html)
{
    const QString script = run.file(QStringLiteral("convert.sh"));
    writeFile(script, "#!/bin/bash\nurl=${1#-env:UserInstallation=file://}\nprofile=$(printf '%b' \"${url//%/\\\\x}\")\n"
                          "echo \"$profile\" >> '" + run.file(QStringLiteral("profiles.txt")).toUtf8() + "'\n"
                          "[ -f '" + run.file(QStringLiteral("fail")).toUtf8() + "' ] && { mkdir -p \"$profile/user\"; exit 1; }\n"
                          "mkdir -p \"$profile/user\"\n"
                          "while [ \"$1\" != --outdir ]; do shift; done\nout=$2\n"
                          "head -c -1 > \"$out/document.html\" <<'END'\n" + html + "\nEND\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

static QStringList profilesUsed(const corvalen::test::TestRunDir &run)
{
    QFile file(run.file(QStringLiteral("profiles.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

// Header and footer come as the converter's divisions, a page number as its field tag: each goes to
// its own part of the record, the number becomes a field that counts pages, a division inside the
// header stays the header's.
TEST(DocImport, HeaderFooterAndPageNumberGoWhereTheyBelong)
{
    corvalen::test::TestRunDir run;
    const QByteArray html = "<html><body>"
                            "<div title=\"header\"><p>某某医院</p><div><p>病程记录</p></div></div>"
                            "<p>正文</p>"
                            "<div title=\"footer\"><p>第 <sdfield type=PAGE subtype=RANDOM format=PAGE><font face=\"x\">7</font></sdfield> 页，"
                            "共 <sdfield type=DOCSTAT subtype=PAGE format=PAGE>9</sdfield> 页</p></div>"
                            "</body></html>";
    DocImportOptions options;
    options.converter = standInConverter(run, html);
    const QString path = run.file(QStringLiteral("旧病历.doc"));
    writeFile(path, "x");
    EwdDocument doc;
    const LoadResult result = loadDocFile(path, doc, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("正文"));
    EXPECT_EQ(doc.header()->toPlainText(), QStringLiteral("某某医院\n病程记录"));
    // The page count is no page number: it stays the text the converter wrote.
    EXPECT_EQ(doc.footer()->toPlainText(), QStringLiteral("第 ") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral(" 页，共 9 页"));
    EXPECT_EQ(pageNumberFields(doc.footer()), 1);
    EXPECT_EQ(pageNumberFields(doc.body()), 0);

    // Without a header or footer in the file both stay empty.
    writeFile(run.file(QStringLiteral("convert.sh")), "");
    options.converter = standInConverter(run, "<p>只有正文</p>");
    ASSERT_TRUE(loadDocFile(path, doc, options).ok);
    EXPECT_EQ(doc.body()->toPlainText(), QStringLiteral("只有正文"));
    EXPECT_TRUE(doc.header()->isEmpty());
    EXPECT_TRUE(doc.footer()->isEmpty());
}

// Every import uses the one kept profile, so that only the first sets it up; a conversion that fails
// leaves no half-made profile behind, and while another converter holds the kept one (a second copy
// of the program converting at that moment) the import runs on a profile of its own.
TEST(DocImport, ConverterKeepsOneProfile)
{
    corvalen::test::TestRunDir run;
    DocImportOptions options;
    options.converter = standInConverter(run, "<p>正文</p>");
    options.profileFolder = run.file(QStringLiteral("缓存/转换程序"));
    const QString path = run.file(QStringLiteral("a.doc"));
    writeFile(path, "x");
    EwdDocument doc;
    ASSERT_TRUE(loadDocFile(path, doc, options).ok);
    ASSERT_TRUE(loadDocFile(path, doc, options).ok);
    EXPECT_EQ(profilesUsed(run), QStringList(2, options.profileFolder));
    EXPECT_TRUE(QFileInfo(options.profileFolder + QStringLiteral("/user")).isDir());

    writeFile(run.file(QStringLiteral("fail")), "");
    EXPECT_EQ(loadDocFile(path, doc, options).error, docConvertFailedText);
    EXPECT_FALSE(QFileInfo::exists(options.profileFolder)) << "a failed conversion's profile is not kept";
    QFile::remove(run.file(QStringLiteral("fail")));

    {
        QLockFile other(options.profileFolder + QStringLiteral(".lock"));
        ASSERT_TRUE(other.tryLock(0));
        ASSERT_TRUE(loadDocFile(path, doc, options).ok);
    }
    const QStringList used = profilesUsed(run);
    ASSERT_EQ(used.size(), 4);
    EXPECT_NE(used.last(), options.profileFolder);
    EXPECT_FALSE(QFileInfo::exists(used.last())) << "the profile of its own goes with the import";

    // Without a folder given, the imports of one session share one profile too.
    options.profileFolder.clear();
    ASSERT_TRUE(loadDocFile(path, doc, options).ok);
    ASSERT_TRUE(loadDocFile(path, doc, options).ok);
    const QStringList session = profilesUsed(run).mid(4);
    ASSERT_EQ(session.size(), 2);
    EXPECT_EQ(session.first(), session.last());
    EXPECT_TRUE(QFileInfo(session.first()).isDir());
}

// A text file becomes a record's body and keeps to a record's limits: beyond them it is refused
// before the page view lays it out (a 60 MB one-line file once took minutes and gigabytes).
TEST(TextImport, TextBeyondARecordsLimitsIsRefused)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool opens;
    };
    const Case cases[] = {
        {"one line of 400 000 letters", QByteArray(400000, 'a'), false},
        {"700 000 empty lines", QByteArray(700000, '\n'), false},
        {"larger than a text file may be", QByteArray(17 * 1024 * 1024, 'a'), false},
        {"a long record of short lines", QStringLiteral("患者咳嗽三天，咳白色黏痰。\r\n").repeated(20000).toUtf8(), true},
    };
    corvalen::test::TestRunDir run;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = run.file(QStringLiteral("病历.txt"));
        writeFile(path, c.bytes);
        EwdDocument doc;
        doc.body()->setPlainText(QStringLiteral("之前的内容"));
        const LoadResult result = loadTextFile(path, doc);
        EXPECT_EQ(result.ok, c.opens);
        if (c.opens) {
            EXPECT_EQ(doc.body()->blockCount(), 20001);
        } else {
            EXPECT_EQ(result.error, ewdtext::tooLarge);
            EXPECT_TRUE(doc.body()->isEmpty());
        }
    }
}

// The converter's HTML names its pictures; only a file of its own output folder becomes a picture of
// the record. A name that is absolute, a URL, or climbs out of the folder is dropped, unread.
TEST(DocImport, PicturesOnlyFromTheConvertersOwnFolder)
{
    corvalen::test::TestRunDir run;
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString outside = run.file(QStringLiteral("外面.png"));
    ASSERT_TRUE(red.save(outside));
    // A stand-in converter: writes the HTML and one picture of its own into --outdir.
    const QString script = run.file(QStringLiteral("convert.sh"));
    const QByteArray html = "<p>文字<img src=\"own.png\">"
                            "<img src=\"" + outside.toUtf8() + "\">"
                            "<img src=\"file://" + outside.toUtf8() + "\">"
                            "<img src=\"../../外面.png\">"
                            "<img src='own.png'></p>";
    writeFile(script, "#!/bin/sh\nwhile [ \"$1\" != --outdir ]; do shift; done\nout=$2\n"
                      "cp '" + outside.toUtf8() + "' \"$out/own.png\"\n"
                      "cat > \"$out/document.html\" <<'END'\n" + html + "\nEND\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = run.file(QStringLiteral("旧病历.doc"));
    writeFile(path, "x");
    DocImportOptions options;
    options.converter = script;
    EwdDocument doc;
    const LoadResult result = loadDocFile(path, doc, options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(doc.pictureNames(), QStringList{QStringLiteral("pictures/doc1.png")});
    QStringList shown;
    for (QTextBlock b = doc.body()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                shown.append(it.fragment().charFormat().toImageFormat().name());
    EXPECT_EQ(shown, QStringList{QStringLiteral("pictures/doc1.png")});
    EXPECT_EQ(doc.body()->toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed(), QStringLiteral("文字"));
}
