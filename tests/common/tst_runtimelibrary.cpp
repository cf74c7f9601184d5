// A library bound at run time: required functions make it usable or name
// what it lacks, offered ones are taken where present. The library is the
// platform's own (SystemLibrary.h).

#include "SystemLibrary.h"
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
    const SystemLibrary system = systemLibrary();
    RuntimeLibrary library(system.name);
    QVERIFY(library.loaded());
    AnyFunction length = nullptr;
    QVERIFY(library.require(length, system.lengthFunction));
    QCOMPARE(lengthBy(length, "four"), std::size_t(4));

    // An offered function that is not there leaves the library usable.
    AnyFunction extra = length;
    QVERIFY(!library.offer(extra, "flash_firmware_no_such_function"));
    QVERIFY(extra == nullptr);
    QVERIFY(library.usable());
    QVERIFY(library.error().isEmpty());

    // Required ones that are not there are named, all of them.
    AnyFunction missing = nullptr;
    QVERIFY(!library.require(missing, "flash_firmware_first_missing"));
    QVERIFY(!library.require(missing, "flash_firmware_second_missing"));
    QVERIFY(!library.usable());
    QCOMPARE(library.error(),
             system.name + QStringLiteral(" lacks flash_firmware_first_missing, flash_firmware_second_missing"));
    QVERIFY(!library.fileMissing());
}

void RuntimeLibraryTest::missingLibrary_saysWhyItCannotBeLoaded()
{
    const SystemLibrary system = systemLibrary();
    RuntimeLibrary none(system.nowhere);
    QVERIFY(!none.loaded());
    void (*function)() = nullptr;
    QVERIFY(!none.require(function, "anything"));
    QVERIFY(!none.usable());
    QCOMPARE(none.fileMissing(), system.tellsMissingFileApart);
    // With the system's own reason after the name.
    const QString said = system.nowhere + QStringLiteral(" cannot be loaded: ");
    QVERIFY2(none.error().startsWith(said) && none.error().size() > said.size(), qPrintable(none.error()));
}

QTEST_GUILESS_MAIN(RuntimeLibraryTest)
#include "tst_runtimelibrary.moc"
