// Where the program takes its serial devices from: --device-dir, the
// FLASH_FIRMWARE_DEVICE_DIR environment variable, or /dev.

#include "ports/DeviceFolderOption.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The table's path names replaced by the real paths.
QString place(const QString &text, const QMap<QString, QString> &paths)
{
    // Applies every key of the map to the text in the map's key order. Only the bracketed keys are
    // replaced, so a bare "other" in the option column passes through as a relative path.
    QString result = text;
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        result.replace(it.key(), it.value());
    return result;
}
}  // namespace

class DeviceFolderOptionTest : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
};

// Paths in the table: <folder> and <other> are folders, <file> a plain
// file, <missing> nothing at all, "other" is <other> relative to the
// current folder; "-" is no option or no variable.
void DeviceFolderOptionTest::choose_data()
{
    // An "error" of "" means success is expected, and a "folder" of "" means no folder is
    // expected.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");

    QTest::newRow("neither") << "-" << "-" << "/dev" << "";
    // A variable set to the empty string gives /dev just like an unset one. An empty --device-dir,
    // by contrast, is an error.
    QTest::newRow("variable empty") << "-" << "" << "/dev" << "";
    QTest::newRow("variable") << "-" << "<folder>" << "<folder>" << "";
    QTest::newRow("option") << "<folder>" << "-" << "<folder>" << "";
    QTest::newRow("option wins") << "<folder>" << "<other>" << "<folder>" << "";
    // When the option is given, the variable is not looked at at all: its nonexistent folder
    // produces no error.
    QTest::newRow("option wins over a bad variable") << "<folder>" << "<missing>" << "<folder>" << "";
    // "other" resolves against the current folder, which choose() switches to the temporary
    // folder. The result is the absolute <other> path.
    QTest::newRow("relative option made absolute") << "other" << "-" << "<other>" << "";
    QTest::newRow("option missing")
        << "<missing>" << "<other>" << ""
        << "The device folder \"<missing>\" given by --device-dir does not exist.";
    QTest::newRow("option empty") << "" << "<other>" << ""
                                  << "The device folder \"\" given by --device-dir names no folder.";
    QTest::newRow("variable is a file")
        << "-" << "<file>" << ""
        << "The device folder \"<file>\" given by FLASH_FIRMWARE_DEVICE_DIR is not a folder.";
}

void DeviceFolderOptionTest::choose()
{
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, folder);
    QFETCH(QString, error);

    // The temporary folder itself is <folder>. It gets a subfolder "other" and an empty file
    // "file", while "missing" is never created.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
    QFile file(dir.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QMap<QString, QString> paths{{QStringLiteral("<folder>"), dir.path()},
                                       {QStringLiteral("<other>"), dir.filePath(QStringLiteral("other"))},
                                       {QStringLiteral("<file>"), file.fileName()},
                                       {QStringLiteral("<missing>"), dir.filePath(QStringLiteral("missing"))}};

    QStringList args{QStringLiteral("flash-firmware")};
    if (option != QLatin1String("-"))
        args << QStringLiteral("--device-dir") << place(option, paths);
    // The variable is unset explicitly, so a value from the environment the test runs in cannot
    // leak into the "-" rows.
    if (environment == QLatin1String("-"))
        qunsetenv(DeviceFolderOption::EnvironmentVariable);
    else
        qputenv(DeviceFolderOption::EnvironmentVariable, place(environment, paths).toLocal8Bit());

    const QString cwd = QDir::currentPath();
    // The current folder is switched before choose() so that a relative option resolves inside the
    // temporary folder.
    QVERIFY(QDir::setCurrent(dir.path()));
    QCommandLineParser parser;
    parser.addOption(DeviceFolderOption::option());
    QVERIFY2(parser.parse(args), qPrintable(parser.errorText()));
    const DeviceFolderOption::Choice choice = DeviceFolderOption::choose(parser);
    // Environment and current folder are restored before the comparisons, because a failing
    // QCOMPARE returns from the function and would skip the restore.
    qunsetenv(DeviceFolderOption::EnvironmentVariable);
    QDir::setCurrent(cwd);

    QCOMPARE(choice.folder, place(folder, paths));
    // Expected errors carry placeholders too, so the same substitution turns them into the real
    // paths.
    QCOMPARE(choice.error, place(error, paths));
}

QTEST_GUILESS_MAIN(DeviceFolderOptionTest)
#include "tst_devicefolderoption.moc"
