// The image's fingerprint and the checksum file published beside it.

#include "TestSupport.h"
#include "firmware/Fingerprint.h"
#include "firmware/ImageCheck.h"
#include "firmware/PublishedChecksum.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// QVERIFY and QCOMPARE return from this helper only; a failure is still recorded against the
// running test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The first test checks that sha256Hex("abc") gives exactly these 64 hex digits. Later tests use
// the value as a known, well-formed fingerprint.
const QString Abc = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

}  // namespace

class FingerprintTest : public QObject
{
    Q_OBJECT

private slots:
    void fingerprint_isTheSha256OfTheBytes();
    void normalized_takesOnlyAWholeFingerprint_data();
    void normalized_takesOnlyAWholeFingerprint();
    void fingerprinter_reportsOnlyTheLastFileAskedFor();
    void fingerprinter_saysWhyAFileCannotBeRead();
    void fingerprinter_ofAHeldImage_isOfTheBytesHeld();
    void checksumFile_isReadInItsCommonForms_data();
    void checksumFile_isReadInItsCommonForms();
    void checksumFile_besideTheImage_data();
    void checksumFile_besideTheImage();
    void checksumFile_namesTheImageAsTheSystemComparesNames_data();
    void checksumFile_namesTheImageAsTheSystemComparesNames();
};

void FingerprintTest::fingerprint_isTheSha256OfTheBytes()
{
    QCOMPARE(sha256Hex("abc"), Abc);
    QTemporaryDir dir;
    const QString image = makeImageFile(dir, 262404);
    // The expected digest comes from a separate helper rather than from the code under test, and
    // the next line checks its length: 64 hex digits for 256 bits.
    const QString expected = sha256sumOf(image);
    QCOMPARE(expected.size(), 64);
    QCOMPARE(sha256Hex(imageBytes(262404)), expected);
    QString error;
    FileIdentity identity;
    // The identity output is filled in as well, and its size must equal the file's 262404 bytes.
    QCOMPARE(sha256OfFile(image, &error, &identity), expected);
    QVERIFY(error.isEmpty());
    QCOMPARE(identity.size, 262404);
    // Larger than the block the file is read in.
    const QString large = makeImageFile(dir, 3 * 1024 * 1024 + 17, QStringLiteral("large.bin"));
    // Called with the path alone, with no error or identity output.
    QCOMPARE(sha256OfFile(large), sha256sumOf(large));
}

// A value is taken only if it is exactly 64 hex digits once blanks at the ends are removed. The
// result is in lower case, and anything else gives an empty string.
void FingerprintTest::normalized_takesOnlyAWholeFingerprint_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("taken");
    QTest::newRow("lower case") << Abc << Abc;
    // The two leading blanks and the trailing line break are trimmed, and the upper-case digits
    // are lowered.
    QTest::newRow("upper case, blanks around") << QStringLiteral("  ") + Abc.toUpper() + QStringLiteral("\n") << Abc;
    QTest::newRow("one digit short") << Abc.left(63) << QString();
    QTest::newRow("one digit more") << Abc + QStringLiteral("0") << QString();
    QTest::newRow("not hex") << QStringLiteral("g") + Abc.mid(1) << QString();
    // A blank inside is refused, since only the ends are trimmed.
    QTest::newRow("blank inside") << Abc.left(32) + QStringLiteral(" ") + Abc.mid(32) << QString();
    QTest::newRow("empty") << QString() << QString();
}

void FingerprintTest::normalized_takesOnlyAWholeFingerprint()
{
    QFETCH(QString, given);
    QFETCH(QString, taken);
    QCOMPARE(normalizedSha256(given), taken);
}

void FingerprintTest::fingerprinter_reportsOnlyTheLastFileAskedFor()
{
    QTemporaryDir dir;
    // The first file is large so that its hashing is still running when the second request
    // arrives.
    const QString first = makeImageFile(dir, 8 * 1024 * 1024, QStringLiteral("first.bin"));
    const QString second = makeImageFile(dir, 1000, QStringLiteral("second.bin"));
    FileFingerprinter fingerprinter;
    QSignalSpy ready(&fingerprinter, &FileFingerprinter::ready);
    fingerprinter.request(first);
    // pending() is true as soon as a request is made, before any result.
    QVERIFY(fingerprinter.pending());
    fingerprinter.request(second);
    QVERIFY(ready.wait(20000));
    // Whatever the first thread still did, only the second file is reported.
    QTest::qWait(100);
    QCOMPARE(ready.size(), 1);
    // The ready signal carries the path as a NativePath and the hex digest.
    QCOMPARE(ready.at(0).at(0).value<NativePath>().text(), second);
    QCOMPARE(ready.at(0).at(1).toString(), sha256sumOf(second));
    QVERIFY(!fingerprinter.pending());
    QCOMPARE(fingerprinter.fingerprint(), sha256sumOf(second));
    QCOMPARE(fingerprinter.identity().size, 1000);
}

void FingerprintTest::fingerprinter_saysWhyAFileCannotBeRead()
{
    QTemporaryDir dir;
    FileFingerprinter fingerprinter;
    QSignalSpy ready(&fingerprinter, &FileFingerprinter::ready);
    // A folder is requested, so no digest comes back, and the error text names the cause.
    fingerprinter.request(dir.path());  // a folder
    QVERIFY(ready.wait(20000));
    QVERIFY(fingerprinter.fingerprint().isEmpty());
    QVERIFY2(fingerprinter.error().contains(QStringLiteral("a folder")), qPrintable(fingerprinter.error()));
}

void FingerprintTest::fingerprinter_ofAHeldImage_isOfTheBytesHeld()
{
    // What the check read is what is sent, whatever the file holds by now.
    QTemporaryDir dir;
    const QString path = makeImageFile(dir, 262404);
    // checkImage reads the file once and keeps the bytes and the identity it saw in `check`.
    const ImageCheckResult check = checkImage(path);
    QVERIFY(check.sizeOk());
    // The file is overwritten with the same size but other bytes after the check.
    writeFile(path, QByteArray(262404, 'x'));
    FileFingerprinter fingerprinter;
    QSignalSpy ready(&fingerprinter, &FileFingerprinter::ready);
    // With the held bytes and identity passed in, the digest is of those bytes. The next lines
    // show it differs from the file's current digest.
    fingerprinter.request(path, check.image, check.identity);
    QVERIFY(ready.wait(20000));
    QCOMPARE(fingerprinter.fingerprint(), sha256Hex(imageBytes(262404)));
    QVERIFY(fingerprinter.fingerprint() != sha256sumOf(path));
    QVERIFY(fingerprinter.identity() == check.identity);
}

void FingerprintTest::checksumFile_isReadInItsCommonForms_data()
{
    // `h` is Abc as bytes. `other` is 64 'e' digits, well-formed but different, so a row shows
    // which line was chosen.
    const QByteArray h = Abc.toLatin1();
    const QByteArray other = QByteArray(64, 'e');
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("sha256");
    const int found = int(PublishedChecksum::State::Found);
    const int unparsable = int(PublishedChecksum::State::Unparsable);
    QTest::newRow("text mode") << h + "  fw.bin\n" << found << Abc;
    QTest::newRow("binary mode, upper case") << h.toUpper() + " *fw.bin\n" << found << Abc;
    QTest::newRow("no line end, CR LF") << h + "  fw.bin" << found << Abc;
    QTest::newRow("CR LF") << h + "  fw.bin\r\n" << found << Abc;
    QTest::newRow("BSD tag form") << "SHA256 (fw.bin) = " + h + "\n" << found << Abc;
    QTest::newRow("openssl dgst 1.1 form") << "SHA256(fw.bin)= " + h + "\n" << found << Abc;
    // A path inside the parentheses does not stop the match, since only the name is compared under
    // the default rule.
    QTest::newRow("openssl dgst 3 form, with a path") << "SHA2-256(/tmp/dl/fw.bin)= " + h + "\n" << found << Abc;
    QTest::newRow("one blank between hash and name") << h + " fw.bin\n" << found << Abc;
    // A bare hash is taken only when it is the file's only content.
    QTest::newRow("the hash alone") << h + "\n" << found << Abc;
    QTest::newRow("the hash alone, blanks after it, no line end") << h + "  " << found << Abc;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + h + "  fw.bin\r\n" << found << Abc;
    QTest::newRow("byte-order mark, the hash alone") << "\xEF\xBB\xBF" + h << found << Abc;
    // Of several lines, the one that names fw.bin is chosen; "dist/" before the name does not
    // count.
    QTest::newRow("several lines, the image's by name")
        << other + "  other.bin\n" + h + "  dist/fw.bin\n" << found << Abc;
    QTest::newRow("several forms, the image's by name")
        << "SHA2-256(other.bin)= " + other + "\n" + h + " fw.bin\n" << found << Abc;
    // The leading backslash marks an escaped name, whose "\n" stands for a line break. The image
    // name for this row holds a real line break (see below).
    QTest::newRow("escaped name") << other + "  fw.bin\n\\" + h + "  line\\nbreak.bin\n" << found << Abc;
    // When no line names the image, the file is Unparsable rather than None.
    QTest::newRow("several lines, none for the image")
        << other + "  a.bin\n" + h + "  b.bin\n" << unparsable << QString();
    QTest::newRow("one line naming another file") << h + "  build/fw-1.01.bin\n" << unparsable << QString();
    QTest::newRow("one blank, naming another file") << h + " fw.bin.old\n" << unparsable << QString();
    QTest::newRow("openssl form naming another file") << "SHA2-256(fw2.bin)= " + h + "\n" << unparsable << QString();
    // A bare hash among other lines is not taken.
    QTest::newRow("a hash alone among several lines") << h + "\n" + other + "  a.bin\n" << unparsable << QString();
    // One line that is no checksum makes the whole file Unparsable, even though another line names
    // the image.
    QTest::newRow("a line that is no checksum") << h + "  fw.bin\nhello\n" << unparsable << QString();
    // A SHA512 tag is refused even though its hash has 64 digits.
    QTest::newRow("another digest") << "SHA512(fw.bin)= " + h + "\n" << unparsable << QString();
    QTest::newRow("a hash with a digit too many") << h + "0  fw.bin\n" << unparsable << QString();
    QTest::newRow("a hash too short") << h.left(60) + "  fw.bin\n" << unparsable << QString();
    QTest::newRow("empty") << QByteArray() << unparsable << QString();
    QTest::newRow("comments only") << QByteArray("# made by the build\n\n") << unparsable << QString();
}

void FingerprintTest::checksumFile_isReadInItsCommonForms()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, state);
    QFETCH(QString, sha256);
    // The image is named with a line break in the escaped case.
    const QByteArray name = QTest::currentDataTag() == QByteArray("escaped name") ? QByteArrayLiteral("line\nbreak.bin")
                                                                                   : QByteArrayLiteral("fw.bin");
    const PublishedChecksum published = parseChecksumFile(contents, name);
    QCOMPARE(int(published.state), state);
    QCOMPARE(published.sha256, sha256);
    // The problem text is empty exactly when the state is Found.
    QCOMPARE(published.problem.isEmpty(), state == int(PublishedChecksum::State::Found));
}

void FingerprintTest::checksumFile_besideTheImage_data()
{
    QTest::addColumn<QString>("beside");  // "none", "folder", "file", "unreadable", "link", "dangling link"
    QTest::addColumn<int>("state");
    QTest::newRow("none") << "none" << int(PublishedChecksum::State::None);
    QTest::newRow("a checksum file") << "file" << int(PublishedChecksum::State::Found);
    QTest::newRow("a link to a checksum file") << "link" << int(PublishedChecksum::State::Found);
    // A name that exists beside the image but cannot be read is Unreadable, not None; the same
    // holds for a folder.
    QTest::newRow("a link leading nowhere") << "dangling link" << int(PublishedChecksum::State::Unreadable);
    QTest::newRow("a folder of that name") << "folder" << int(PublishedChecksum::State::Unreadable);
    QTest::newRow("a file that may not be read") << "unreadable" << int(PublishedChecksum::State::Unreadable);
}

void FingerprintTest::checksumFile_besideTheImage()
{
    QFETCH(QString, beside);
    QFETCH(int, state);
    QTemporaryDir dir;
    const QString image = makeImageFile(dir, 1000, QStringLiteral("fw.bin"));
    // The checksum file sits beside the image, named after it with ".sha256" added.
    const QString sums = image + QStringLiteral(".sha256");
    if (beside == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(sums));
    if (beside == QLatin1String("file") || beside == QLatin1String("unreadable"))
        writeFile(sums, Abc.toLatin1() + "  fw.bin\n");
    if (beside == QLatin1String("link")) {
        writeFile(dir.filePath(QStringLiteral("SHA256SUMS")), Abc.toLatin1() + "  fw.bin\n");
        // The link's target is relative, so it points to SHA256SUMS in the same folder.
        QVERIFY(QFile::link(QStringLiteral("SHA256SUMS"), sums));
    }
    if (beside == QLatin1String("dangling link"))
        QVERIFY(QFile::link(QStringLiteral("gone.sha256"), sums));
    if (beside == QLatin1String("unreadable")) {
        // The file is made write-only for its owner, and the folder stays open to others, so
        // another user can reach the file but not read it.
        QVERIFY(QFile::setPermissions(sums, QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
        // Root reads it all the same; the user nobody may not.
        const std::optional<QByteArray> seen = reportAsNobody([&] {
            return QByteArray::number(int(publishedChecksumFor(image).state));
        });
        if (!seen)
            QSKIP("no user to read the file as");
        QCOMPARE(seen->toInt(), state);
        // Returns early: the checks below apply only to the rows run as the current user.
        return;
    }
    const PublishedChecksum published = publishedChecksumFor(image);
    QCOMPARE(int(published.state), state);
    // `file` names the .sha256 path itself, even when it is a link or a folder.
    QCOMPARE(published.file.text(), sums);
    if (published.state == PublishedChecksum::State::Found)
        QCOMPARE(published.sha256, Abc);
    else
        QCOMPARE(published.problem.isEmpty(), published.state == PublishedChecksum::State::None);
    if (beside == QLatin1String("dangling link"))
        QVERIFY2(published.problem.contains(QStringLiteral("link to gone.sha256")), qPrintable(published.problem));
}

void FingerprintTest::checksumFile_namesTheImageAsTheSystemComparesNames_data()
{
    QTest::addColumn<bool>("windows");     // Windows' rule, else Linux's
    QTest::addColumn<QByteArray>("image");  // the image's whole path, as NativePath::absolute() gives it
    QTest::addColumn<QByteArray>("named");  // the name in the checksum file
    QTest::addColumn<QString>("problem");   // empty: the line is the image's
    // Both image paths use '/', the form NativePath::absolute() gives per the column's comment.
    const QByteArray win = "C:/users/tech/Downloads/QVX-1.08.bin";
    const QByteArray lin = "/home/tech/Downloads/QVX-1.08.bin";
    const QString fine;
    QTest::newRow("Windows: the bare name") << true << win << QByteArray("QVX-1.08.bin") << fine;
    // Under Windows' rule, names are compared without regard to case.
    QTest::newRow("Windows: the bare name in other letters") << true << win << QByteArray("qvx-1.08.BIN") << fine;
    QTest::newRow("Windows: a folder before the name, with a backslash")
        << true << win << QByteArray("build\\out\\QVX-1.08.bin") << fine;
    QTest::newRow("Windows: the whole path, with backslashes and a drive")
        << true << win << QByteArray("C:\\users\\tech\\Downloads\\QVX-1.08.bin") << fine;
    QTest::newRow("Windows: the whole path in other letters, both separators")
        << true << win << QByteArray("c:\\Users/TECH\\downloads/qvx-1.08.bin") << fine;
    // Under Windows' rule, "." and ".." are resolved before the paths are compared.
    QTest::newRow("Windows: the whole path through . and ..")
        << true << win << QByteArray("C:\\users\\tech\\Desktop\\..\\Downloads\\.\\QVX-1.08.bin") << fine;
    // A whole path to another place is refused, with a problem text that names both paths.
    QTest::newRow("Windows: a whole path to another folder")
        << true << win << QByteArray("D:\\build\\QVX-1.08.bin")
        << "it is for D:\\build\\QVX-1.08.bin, not for C:\\users\\tech\\Downloads\\QVX-1.08.bin";
    QTest::newRow("Windows: a share's path to another folder")
        << true << win << QByteArray("\\\\server\\fw\\QVX-1.08.bin")
        << "it is for \\\\server\\fw\\QVX-1.08.bin, not for C:\\users\\tech\\Downloads\\QVX-1.08.bin";
    // A share's path matches even though the server name differs in case.
    QTest::newRow("Windows: the share's path of an image on a share")
        << true << QByteArray("//server/fw/QVX-1.08.bin") << QByteArray("\\\\SERVER\\fw\\qvx-1.08.bin") << fine;
    QTest::newRow("Windows: another name") << true << win << QByteArray("QVX-1.07.bin")
                                           << "it is for QVX-1.07.bin, not for QVX-1.08.bin";
    QTest::newRow("Windows: non-ASCII letters in other case")
        << true << QByteArray("C:/fw/\xc3\x84nderung.bin") << QByteArray("\xc3\xa4nderung.BIN") << fine;
    QTest::newRow("Linux: the bare name") << false << lin << QByteArray("QVX-1.08.bin") << fine;
    // Under Linux's rule, only the last part of the name is compared, so any folder before it is
    // ignored.
    QTest::newRow("Linux: a path before the name does not count")
        << false << lin << QByteArray("/srv/build/QVX-1.08.bin") << fine;
    // Linux compares case exactly.
    QTest::newRow("Linux: letters in other case are another name")
        << false << lin << QByteArray("qvx-1.08.bin") << "it is for qvx-1.08.bin, not for QVX-1.08.bin";
    // Under Linux's rule, a backslash is an ordinary character of the name.
    QTest::newRow("Linux: a backslash belongs to the name")
        << false << lin << QByteArray("dl\\QVX-1.08.bin") << "it is for dl\\QVX-1.08.bin, not for QVX-1.08.bin";
}

void FingerprintTest::checksumFile_namesTheImageAsTheSystemComparesNames()
{
    QFETCH(bool, windows);
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, named);
    QFETCH(QString, problem);
    const FileNameRule rule = windows ? FileNameRule::windows() : FileNameRule::posix();
    // Each row is a single line in binary-mode form, " *" before the name, parsed with the row's
    // rule.
    const PublishedChecksum published = parseChecksumFile(Abc.toLatin1() + " *" + named + "\n", image, rule);
    QCOMPARE(published.problem, problem);
    // The state is Found exactly when there is no problem; otherwise it is Unparsable and the
    // digest is empty.
    QCOMPARE(int(published.state), int(problem.isEmpty() ? PublishedChecksum::State::Found
                                                         : PublishedChecksum::State::Unparsable));
    QCOMPARE(published.sha256, problem.isEmpty() ? Abc : QString());
}

// These tests use no widgets, but QSignalSpy::wait still needs the event loop that this macro's
// application provides.
QTEST_GUILESS_MAIN(FingerprintTest)
#include "tst_fingerprint.moc"
