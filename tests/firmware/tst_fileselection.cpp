// Choosing the firmware file, and the program's folder.

#include "TestSupport.h"
#include "firmware/FileProcess.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class FileSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        FileProcess::FilePath.clear();
        FileProcess::setProgramFolderSource({});
    }
    void selection_takesThePickOrKeepsThePrevious_data();
    void selection_takesThePickOrKeepsThePrevious();
    void selection_startsInTheProgramFolderWithTheLastPick();
    void buttonMenuAndShortcut_behaveAlike_data();
    void buttonMenuAndShortcut_behaveAlike();
    void appPath_endsInExactlyOneSeparator_data();
    void appPath_endsInExactlyOneSeparator();
};

void FileSelectionTest::selection_takesThePickOrKeepsThePrevious_data()
{
    // Each step: a path to pick, "<cancel>", or "typed:<text>" typed into the field.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("field");
    QTest::newRow("pick") << QStringList{"/fw/a.bin"} << "/fw/a.bin" << "/fw/a.bin";
    QTest::newRow("cancel first time") << QStringList{"<cancel>"} << "" << "";
    QTest::newRow("pick then cancel") << QStringList{"/fw/a.bin", "<cancel>"} << "/fw/a.bin" << "/fw/a.bin";
    QTest::newRow("pick twice") << QStringList{"/fw/a.bin", "/fw/b c ü.bin"} << "/fw/b c ü.bin" << "/fw/b c ü.bin";
    QTest::newRow("typed text replaced on cancel")
        << QStringList{"/fw/a.bin", "typed:/other/x.bin", "<cancel>"} << "/fw/a.bin" << "/fw/a.bin";
    QTest::newRow("typed text never taken as the path")
        << QStringList{"typed:/other/x.bin"} << "" << "/other/x.bin";
    QTest::newRow("typed text then cancel, nothing picked")
        << QStringList{"typed:/other/x.bin", "<cancel>"} << "" << "";
    QTest::newRow("a file that does not exist is taken") << QStringList{"/nowhere/new.bin"} << "/nowhere/new.bin"
                                                         << "/nowhere/new.bin";
}

void FileSelectionTest::selection_takesThePickOrKeepsThePrevious()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, filePath);
    QFETCH(QString, field);
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("typed:"))) {
            w.txtFilePath->setText(step.mid(6));
            continue;
        }
        t->dialog->answers.enqueue(step == QLatin1String("<cancel>") ? std::nullopt : std::optional<QString>(step));
        w.mnuOpenFile_Click();
    }
    QCOMPARE(FileProcess::FilePath, filePath);
    QCOMPARE(w.txtFilePath->text(), field);
}

void FileSelectionTest::selection_startsInTheProgramFolderWithTheLastPick()
{
    FileProcess::setProgramFolderSource([] { return QStringLiteral("/opt/flash"); });
    auto t = makeWindow();
    t->dialog->answers.enqueue(QStringLiteral("/fw/a.bin"));
    t->dialog->answers.enqueue(std::nullopt);
    t->window->mnuOpenFile_Click();
    t->window->mnuOpenFile_Click();
    QCOMPARE(t->dialog->initDirsSeen, (QStringList{"/opt/flash/", "/opt/flash/"}));
    QCOMPARE(t->dialog->presetsSeen, (QStringList{"", "/fw/a.bin"}));
}

void FileSelectionTest::buttonMenuAndShortcut_behaveAlike_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("button") << 0;
    QTest::newRow("menu item") << 1;
    QTest::newRow("Ctrl+O") << 2;
}

void FileSelectionTest::buttonMenuAndShortcut_behaveAlike()
{
    QFETCH(int, way);
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.txtFilePath->setText(QStringLiteral("typed"));
    t->dialog->answers.enqueue(QStringLiteral("/fw/picked.bin"));
    if (way == 0)
        QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
    else if (way == 1)
        w.mnuOpenFile->trigger();
    else
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(t->dialog->initDirsSeen.size(), 1);
    QCOMPARE(FileProcess::FilePath, QStringLiteral("/fw/picked.bin"));
    QCOMPARE(w.txtFilePath->text(), QStringLiteral("/fw/picked.bin"));
}

void FileSelectionTest::appPath_endsInExactlyOneSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("linux folder") << "/opt/tools" << "/" << "/opt/tools/";
    QTest::newRow("linux root") << "/" << "/" << "/";
    QTest::newRow("windows folder") << "C:\\Tools" << "\\" << "C:\\Tools\\";
    QTest::newRow("windows drive root") << "C:\\" << "\\" << "C:\\";
}

void FileSelectionTest::appPath_endsInExactlyOneSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(FileProcess::withTrailingSeparator(folder, separator.at(0)), expected);
    if (separator == QLatin1String("/")) {
        FileProcess::setProgramFolderSource([folder] { return folder; });
        QCOMPARE(FileProcess::GetAppPath(), expected);
    }
}

QTEST_MAIN(FileSelectionTest)
#include "tst_fileselection.moc"
