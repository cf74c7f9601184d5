// Choosing the firmware file, and the program's folder.

#include "TestSupport.h"
#include "app/SelectedFile.h"
#include "firmware/FileProcess.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the file `name` (bytes, relative to `dir`, folders made on the way)
// holding `content`.
bool makeFile(const BytesTemporaryDir &dir, const QByteArray &name, const QByteArray &content = "x")
{
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    const QList<QByteArray> parts = path.split('/');
    QByteArray folder;
    // Splitting on '/' leaves an empty first part for the leading slash, so the loop starts at 1,
    // and `i + 1 < size` skips the last part, which is the file name. For "/tmp/d/fw/a.bin" it
    // makes /tmp, /tmp/d and /tmp/d/fw in turn.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        // mkdir's result is not checked, so folders that already exist are passed over; only the
        // open below reports failure.
        folder += '/' + parts.at(i);
        ::mkdir(folder.constData(), 0700);
    }
    // O_TRUNC empties a file that already exists, so the file ends up holding exactly `content`.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    // A short write counts as failure, like a failed open.
    const bool written = ::write(fd, content.constData(), content.size()) == content.size();
    ::close(fd);
    return written;
}

}  // namespace

// A Qt Test class: each private slot runs as a test, and a slot ending in _data supplies the rows
// for the test of the same name.
class FileSelectionTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and data row. FileProcess::FilePath and the program-folder
    // source are static, so without this one test's pick or folder would carry into the next.
    void cleanup()
    {
        FileProcess::FilePath.clear();
        // An empty function replaces any lambda that a test installed.
        FileProcess::setProgramFolderSource({});
    }
    void selection_takesThePickOrKeepsThePrevious_data();
    void selection_takesThePickOrKeepsThePrevious();
    void selection_startsInTheProgramFolderEveryTime();
    void buttonMenuAndShortcut_behaveAlike_data();
    void buttonMenuAndShortcut_behaveAlike();
    void nonUtf8Name_isKeptFromTheDialogToTheSend();
    void dialogUrl_givesTheFilesOwnBytes_data();
    void dialogUrl_givesTheFilesOwnBytes();
    void appPath_endsInExactlyOneSeparator_data();
    void appPath_endsInExactlyOneSeparator();
};

// Steps run in order. `filePath` is the expected FileProcess::FilePath afterwards, and `field` is
// the expected text of the path box.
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
    // A cancel puts the last pick back in the box and drops whatever was typed since.
    QTest::newRow("typed text replaced on cancel")
        << QStringList{"/fw/a.bin", "typed:/other/x.bin", "<cancel>"} << "/fw/a.bin" << "/fw/a.bin";
    // Typing alone never changes FilePath, though the box keeps the typed text.
    QTest::newRow("typed text never taken as the path")
        << QStringList{"typed:/other/x.bin"} << "" << "/other/x.bin";
    // With nothing picked yet, a cancel empties the box even after typing.
    QTest::newRow("typed text then cancel, nothing picked")
        << QStringList{"typed:/other/x.bin", "<cancel>"} << "" << "";
    // The pick is taken without checking that the file exists.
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
            // mid(6) drops the "typed:" prefix, which is six characters long.
            w.txtFilePath->setText(step.mid(6));
            continue;
        }
        // Each step that is not typed queues one dialog answer, and an empty optional answers as a
        // cancel. Every click below uses up exactly one answer.
        t->dialog->answers.enqueue(step == QLatin1String("<cancel>") ? std::nullopt : std::optional<QString>(step));
        w.mnuOpenFile_Click();
    }
    QCOMPARE(FileProcess::FilePath.text(), filePath);
    QCOMPARE(w.txtFilePath->text(), field);
}

void FileSelectionTest::selection_startsInTheProgramFolderEveryTime()
{
    // Asked for the program's folder each time; the last pick is handed to
    // the dialog as its preset file name.
    FileProcess::setProgramFolderSource([] { return QStringLiteral("/opt/flash"); });
    auto t = makeWindow();
    t->dialog->answers.enqueue(QStringLiteral("/fw/a.bin"));
    t->dialog->answers.enqueue(std::nullopt);
    t->window->mnuOpenFile_Click();
    t->window->mnuOpenFile_Click();
    // A pick in /fw does not move the start folder: both openings start in the source's folder,
    // with one separator added.
    QCOMPARE(t->dialog->initDirsSeen, (QStringList{"/opt/flash/", "/opt/flash/"}));
    // The first opening has no preset. The second gets the pick made by the first.
    QCOMPARE(t->dialog->presetsSeen, (QStringList{"", "/fw/a.bin"}));
}

void FileSelectionTest::buttonMenuAndShortcut_behaveAlike_data()
{
    // 0 is the button, 1 the menu action and 2 the Ctrl+O shortcut.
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
    // The shortcut reaches the window only once it is shown and active, so every row waits for
    // that, whichever way it uses.
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The typed text is there so the test can show that the pick replaces it.
    w.txtFilePath->setText(QStringLiteral("typed"));
    t->dialog->answers.enqueue(QStringLiteral("/fw/picked.bin"));
    if (way == 0)
        QTest::mouseClick(w.cmdSelectFile, Qt::LeftButton);
    else if (way == 1)
        w.mnuOpenFile->trigger();
    else
        QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    // Exactly one opening of the dialog, so no way of asking opens it twice.
    QCOMPARE(t->dialog->initDirsSeen.size(), 1);
    QCOMPARE(FileProcess::FilePath.text(), QStringLiteral("/fw/picked.bin"));
    QCOMPARE(w.txtFilePath->text(), QStringLiteral("/fw/picked.bin"));
}

void FileSelectionTest::nonUtf8Name_isKeptFromTheDialogToTheSend()
{
    BytesTemporaryDir files;
    const QByteArray image = imageBytes(262404);
    // The box shows this name with replacement characters (see below), so the test covers the
    // whole journey of a name that is not text.
    QVERIFY(makeFile(files, "\xff\xfe.bin", image));
    const QByteArray path = QFile::encodeName(files.path()) + "/\xff\xfe.bin";
    QTemporaryDir machine;
    const QString received = machine.filePath(QStringLiteral("received.bin"));
    // The simulated USB library is told where to write the bytes it receives and its call log. The
    // variables are unset after the transfer so that other tests do not inherit them.
    qputenv("FTSIM_RECEIVED", QFile::encodeName(received));
    qputenv("FTSIM_LOG", QFile::encodeName(machine.filePath(QStringLiteral("calls.log"))));

    WindowOptions options;
    options.usbLibrary = QStringLiteral(FTSIM_DIR "/libftd2xx.so");
    auto t = makeWindow(options);
    frmMicroPrj &w = *t->window;
    // The scan must finish before Send is used.
    QVERIFY(finishScan(w));
    // Send with the path field empty opens the dialog first.
    t->dialog->answers.enqueue(NativePath::fromBytes(path));
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    qunsetenv("FTSIM_RECEIVED");
    qunsetenv("FTSIM_LOG");

    // FilePath keeps the name's own bytes. The box shows the folder followed by one U+FFFD for
    // each byte that is not valid UTF-8.
    QCOMPARE(FileProcess::FilePath.bytes(), path);
    QCOMPARE(w.txtFilePath->text(), files.path() + QStringLiteral("/\uFFFD\uFFFD.bin"));
    // No prompt may appear. On failure, the texts of any critical prompts are printed.
    QVERIFY2(t->prompts->shown.isEmpty(), qPrintable(t->prompts->criticalTexts().join(QLatin1Char('\n'))));
    QVERIFY2(QRegularExpression(QStringLiteral("^Finished in ")).match(w.Label2->text()).hasMatch(),
             qPrintable(w.Label2->text()));
    QFile arrived(received);
    QVERIFY(arrived.open(QIODevice::ReadOnly));
    // The bytes that arrived match the image, so the file that was sent was found by its original
    // bytes.
    QVERIFY(arrived.readAll() == image);
}

void FileSelectionTest::dialogUrl_givesTheFilesOwnBytes_data()
{
    // Paths relative to a temporary folder. The URL is made from `chosen`
    // either percent-escaped byte for byte, as the desktop portal hands it
    // over, or read as UTF-8 text, as Qt's GTK dialog hands it over.
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<bool>("escaped");
    QTest::addColumn<QByteArray>("expected");

    // Each row's `files` are made on disk first. `expected` is the name part that
    // pathFromDialogUrl must return after the folder and '/'.
    QTest::newRow("bytes percent-escaped") << QList<QByteArray>{"\xff\xfe.bin"} << QByteArray("\xff\xfe.bin") << true
                                           << QByteArray("\xff\xfe.bin");
    QTest::newRow("bytes read as text") << QList<QByteArray>{"\xff\xfe.bin"} << QByteArray("\xff\xfe.bin") << false
                                        << QByteArray("\xff\xfe.bin");
    QTest::newRow("folder name read as text") << QList<QByteArray>{"fw\xe9/a.bin"} << QByteArray("fw\xe9/a.bin")
                                              << false << QByteArray("fw\xe9/a.bin");
    QTest::newRow("UTF-8 name, spaces, percent sign") << QList<QByteArray>{"a b%20\xc3\xa9.bin"}
                                                      << QByteArray("a b%20\xc3\xa9.bin") << false
                                                      << QByteArray("a b%20\xc3\xa9.bin");
    // The file does not exist, so the URL's text is returned unchanged.
    QTest::newRow("a file that does not exist yet") << QList<QByteArray>() << QByteArray("new.bin") << false
                                                    << QByteArray("new.bin");
    // U+FFFD is a letter a name may hold; the file so named is taken.
    QTest::newRow("a name that holds U+FFFD itself") << QList<QByteArray>{"\xef\xbf\xbd.bin", "\xff.bin"}
                                                     << QByteArray("\xef\xbf\xbd.bin") << false
                                                     << QByteArray("\xef\xbf\xbd.bin");
    // Two names read alike: which one was meant is not known.
    QTest::newRow("two names read alike") << QList<QByteArray>{"\xff.bin", "\xfe.bin"} << QByteArray("\xff.bin")
                                          << false << QByteArray("\xef\xbf\xbd.bin");
}

void FileSelectionTest::dialogUrl_givesTheFilesOwnBytes()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(QByteArray, chosen);
    QFETCH(bool, escaped);
    QFETCH(QByteArray, expected);
    BytesTemporaryDir dir;
    // The folder's entries are made first, because the rows with the same `chosen` name expect
    // different results depending on which names exist beside it.
    for (const QByteArray &file : files)
        QVERIFY(makeFile(dir, file));
    const QByteArray folder = QFile::encodeName(dir.path());
    // toPercentEncoding("/") escapes every byte except '/', so the URL carries the raw bytes.
    // fromUtf8 instead turns each invalid byte into U+FFFD, so several names on disk can read
    // alike.
    const QUrl url = escaped ? QUrl::fromEncoded("file://" + (folder + '/' + chosen).toPercentEncoding("/"))
                             : QUrl::fromLocalFile(dir.path() + QLatin1Char('/') + QString::fromUtf8(chosen));
    // The result is compared as bytes, so a name that only looks right as text fails.
    QCOMPARE(pathFromDialogUrl(url).bytes(), folder + '/' + expected);
}

void FileSelectionTest::appPath_endsInExactlyOneSeparator_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("linux folder") << "/opt/tools" << "/" << "/opt/tools/";
    // A root already ends in the separator, so a second one is not added, here or on a drive root.
    QTest::newRow("linux root") << "/" << "/" << "/";
    QTest::newRow("windows folder") << "C:\\Tools" << "\\" << "C:\\Tools\\";
    QTest::newRow("windows drive root") << "C:\\" << "\\" << "C:\\";
}

void FileSelectionTest::appPath_endsInExactlyOneSeparator()
{
    QFETCH(QString, folder);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    // The separator column is always one character, so at(0) is the whole of it.
    QCOMPARE(FileProcess::withTrailingSeparator(folder, separator.at(0)), expected);
    // GetAppPath is also checked on the '/' rows, with the folder source returning the row's
    // folder, and must add the separator the same way.
    if (separator == QLatin1String("/")) {
        FileProcess::setProgramFolderSource([folder] { return folder; });
        QCOMPARE(FileProcess::GetAppPath(), expected);
    }
}

// QTEST_MAIN gives the widget tests the application object they need.
QTEST_MAIN(FileSelectionTest)
#include "tst_fileselection.moc"
