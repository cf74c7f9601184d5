// A library bound at run time: required functions make it usable or name
// what it lacks, offered ones are taken where present.

#include "common/RuntimeLibrary.h"

#include <QTest>

#include <cstddef>

class RuntimeLibraryTest : public QObject
{
    Q_OBJECT

private slots:
    void binding_tellsWhatTheLibraryLacks();
    void missingLibrary_saysWhyItCannotBeLoaded();
};

void RuntimeLibraryTest::binding_tellsWhatTheLibraryLacks()
{
    using Length = std::size_t (*)(const char *);
    RuntimeLibrary libc(QStringLiteral("libc.so.6"));
    QVERIFY(libc.loaded());
    Length length = nullptr;
    QVERIFY(libc.require(length, "strlen"));
    QCOMPARE(length("four"), std::size_t(4));

    // An offered function that is not there leaves the library usable.
    Length extra = length;
    QVERIFY(!libc.offer(extra, "flash_firmware_no_such_function"));
    QVERIFY(extra == nullptr);
    QVERIFY(libc.usable());
    QVERIFY(libc.error().isEmpty());

    // Required ones that are not there are named, all of them.
    Length missing = nullptr;
    QVERIFY(!libc.require(missing, "flash_firmware_first_missing"));
    QVERIFY(!libc.require(missing, "flash_firmware_second_missing"));
    QVERIFY(!libc.usable());
    QCOMPARE(libc.error(),
             QStringLiteral("libc.so.6 lacks flash_firmware_first_missing, flash_firmware_second_missing"));
}

void RuntimeLibraryTest::missingLibrary_saysWhyItCannotBeLoaded()
{
    RuntimeLibrary none(QStringLiteral("libflash-firmware-none.so.9"));
    QVERIFY(!none.loaded());
    void (*function)() = nullptr;
    QVERIFY(!none.require(function, "anything"));
    QVERIFY(!none.usable());
    // With the system's own reason after the name.
    const QString said = QStringLiteral("libflash-firmware-none.so.9 cannot be loaded: ");
    QVERIFY2(none.error().startsWith(said) && none.error().size() > said.size(), qPrintable(none.error()));
}

QTEST_GUILESS_MAIN(RuntimeLibraryTest)
#include "tst_runtimelibrary.moc"
