// Opening .txt and .doc files, and choosing the reader by extension.
#include "ewddocument.h"
#include "ewdformat.h"
#include "testrundir.h"
#include "textimport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>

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

TEST(DocImport, RealDocumentKeepsItsTextAndFaces)
{
    const QString soffice = findDocConverter();
    if (soffice.isEmpty())
        GTEST_SKIP() << "no office converter installed";
    corvalen::test::TestRunDir run;
    // The fixture is made by the converter itself from HTML, so no binary file is kept in the tree.
    const QString html = run.file(QStringLiteral("source.html"));
    writeFile(html, QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>"
                                   "<p><span style=\"font-family:'仿宋_GB2312'\">入院记录</span></p>"
                                   "<table border=\"1\"><tr><td>姓名</td><td>张三</td></tr></table>"
                                   "<p>H<sub>2</sub>O</p></body></html>")
                        .toUtf8());
    QProcess make;
    make.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(run.file(QStringLiteral("profile"))).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("doc:MS Word 97"),
                         QStringLiteral("--outdir"), run.path(), html});
    ASSERT_TRUE(make.waitForFinished(120000));
    const QString doc = run.file(QStringLiteral("source.doc"));
    if (!QFileInfo::exists(doc))
        GTEST_SKIP() << "the converter could not make the fixture";

    EwdDocument target;
    const LoadResult result = loadAnyFile(doc, target);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QString text = target.body()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("入院记录")));
    EXPECT_TRUE(text.contains(QStringLiteral("张三")));
    EXPECT_FALSE(target.tables().isEmpty());
    bool fangsong = false;
    for (QTextBlock b = target.body()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().fontFamilies().toStringList().join(QLatin1Char(',')).contains(QStringLiteral("仿宋_GB2312")))
                fangsong = true;
        }
    }
    EXPECT_TRUE(fangsong);
    EXPECT_FALSE(target.isModified());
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
