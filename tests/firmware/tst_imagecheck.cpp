// The image check and the chunk reader.

#include "TestSupport.h"
#include "common/Texts.h"
#include "widgets/WindowTexts.h"
#include "firmware/ChunkReader.h"
#include "app/SelectedFile.h"
#include "firmware/Fingerprint.h"
#include "firmware/ImageCheck.h"
#include "firmware/ImageVerdict.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A file that is not a regular file, made for one case and removed with it.
class SpecialFile
{
public:
    // kind: "fifo", "zero" (/dev/zero), "socket", "folder", "link to fifo"
    explicit SpecialFile(const QString &kind)
    {
        // Only the fifo, link and socket kinds create anything in m_dir. "zero" and "folder" reuse
        // an existing path: /dev/zero, or the temporary folder itself.
        if (kind == QLatin1String("zero")) {
            m_path = QStringLiteral("/dev/zero");
            return;
        }
        if (kind == QLatin1String("folder")) {
            m_path = m_dir.path();
            return;
        }
        if (kind == QLatin1String("fifo") || kind == QLatin1String("link to fifo")) {
            const QString fifo = m_dir.filePath(QStringLiteral("image.bin"));
            // If mkfifo fails, m_path stays empty, and the case reports that the special file
            // could not be made.
            if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
                return;
            m_path = fifo;
            if (kind == QLatin1String("link to fifo")) {
                m_path = m_dir.filePath(QStringLiteral("link.bin"));
                // The fifo keeps the path image.bin and the symlink points at it, so a check that
                // follows links meets the pipe.
                QFile::link(fifo, m_path);
            }
            return;
        }
        // A listening UNIX socket.
        const QByteArray name = QFile::encodeName(m_dir.filePath(QStringLiteral("s.bin")));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path needs room for the terminating zero, so a name that fills it is given up on
        // rather than truncated, and the path stays empty.
        if (name.size() >= int(sizeof address.sun_path))
            return;
        qstrcpy(address.sun_path, name.constData());
        // The socket must be bound and listening for the path to count as made. Otherwise nothing
        // is at the path, or only an unused socket file.
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::listen(m_socket, 1) == 0)
            m_path = QString::fromLocal8Bit(name);
    }
    // The socket is closed here, and m_dir, a member, then removes the folder and everything made
    // in it.
    ~SpecialFile()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    // Empty when it could not be made.
    QString path() const { return m_path; }

private:
    // Made for every kind, including the ones whose path lies outside it, so that each case cleans
    // up the same way.
    QTemporaryDir m_dir;
    QString m_path;
    // Stays -1 for every kind except the socket, so the destructor closes only a descriptor that
    // was opened.
    int m_socket = -1;
};

// Shared by the check and the reader tests, so both must give the same reason for the same kind.
// The link row expects the pipe's reason, because the target is judged, not the link.
void addSpecialFileRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe without a writer") << "fifo" << "it is a named pipe (FIFO), not a regular file";
    QTest::newRow("link to a named pipe") << "link to fifo" << "it is a named pipe (FIFO), not a regular file";
    QTest::newRow("/dev/zero") << "zero" << "it is a character device, not a regular file";
    QTest::newRow("socket") << "socket" << "it is a socket, not a regular file";
    QTest::newRow("folder") << "folder" << "it is a folder, not a regular file";
}

// Bytes that this process has asked the kernel to read so far, or -1 when
// the system does not count them.
qint64 bytesReadByThisProcess()
{
    // rchar counts the bytes handed over by read calls, whether they came from the disk or the
    // page cache, so it also catches reads that are served from memory.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // The value follows the six characters of "rchar:". A missing line or an unreadable file
        // gives -1, which the caller treats as "not counted".
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

}  // namespace

// Qt Test runs each private slot in declaration order. A slot ending in _data fills the rows that
// the slot of the same name then runs once each.
class ImageCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void check_learnsTheLength_data();
    void check_learnsTheLength();
    void check_namesTheFileAndReasonWhenItCannotRead_data();
    void check_namesTheFileAndReasonWhenItCannotRead();
    void check_refusesWhatIsNotARegularFile_data() { addSpecialFileRows(); }
    void check_refusesWhatIsNotARegularFile();
    void reader_refusesWhatIsNotARegularFile_data() { addSpecialFileRows(); }
    void reader_refusesWhatIsNotARegularFile();
    void send_refusesANamedPipeAndTheWindowStaysUsable();
    void check_learnsTheLengthOfAHugeFileWithoutReadingIt();
    void nonUtf8Name_isCheckedAndReadByItsBytes();
    void question_isWordedExactly_data();
    void question_isWordedExactly();
    void reader_givesTheFileIn200ByteChunks();
    void verdict_asksInOneOrderAndSaysWhy_data();
    void verdict_asksInOneOrderAndSaysWhy();
};

void ImageCheckTest::check_learnsTheLength_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sizeOk");
    // Only 262404 bytes is the right size. The off-by-one rows on both sides show that the
    // comparison is exact, not a lower or upper bound.
    QTest::newRow("exact") << qint64(262404) << true;
    QTest::newRow("one short") << qint64(262403) << false;
    QTest::newRow("one over") << qint64(262405) << false;
    QTest::newRow("one byte") << qint64(1) << false;
}

void ImageCheckTest::check_learnsTheLength()
{
    QFETCH(qint64, size);
    QFETCH(bool, sizeOk);
    QTemporaryDir dir;
    const ImageCheckResult r = checkImage(makeImageFile(dir, size));
    // A wrong size still counts as readable, with the length learned. Only sizeOk tells it apart.
    QVERIFY(r.readable);
    QCOMPARE(r.length, size);
    QCOMPARE(r.sizeOk(), sizeOk);
}

void ImageCheckTest::check_namesTheFileAndReasonWhenItCannotRead_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "No such file";
    QTest::newRow("empty") << "empty" << "the file is empty";
    // For "none" the path stays empty, standing for no file selected at all.
    QTest::newRow("no name") << "none" << "No firmware file is selected";
}

void ImageCheckTest::check_namesTheFileAndReasonWhenItCannotRead()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path;
    if (what == QLatin1String("missing"))
        path = dir.filePath(QStringLiteral("gone.bin"));
    else if (what == QLatin1String("empty"))
        path = makeImageFile(dir, 0);
    const ImageCheckResult r = checkImage(path);
    QVERIFY(!r.readable);
    QVERIFY(!r.sizeOk());
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    // With no path there is nothing to name, so the message is checked for the reason alone.
    if (!path.isEmpty())
        QVERIFY2(r.error.contains(path), qPrintable(r.error));
}

void ImageCheckTest::check_refusesWhatIsNotARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    SpecialFile special(kind);
    QVERIFY2(!special.path().isEmpty(), "the special file could not be made");
    // Returns at once, without waiting for a writer or reading without end.
    const ImageCheckResult r = checkImage(special.path());
    QVERIFY(!r.readable);
    // The whole message is compared. The kind's reason is joined to the refusal by "; " and
    // wrapped in the shared cannot-be-read text.
    QCOMPARE(r.error, Texts::fileCannotBeRead(special.path(), reason + QStringLiteral("; only a regular file can be sent")));
}

// The reader checks the file type again on open, instead of relying on the earlier checkImage
// result.
void ImageCheckTest::reader_refusesWhatIsNotARegularFile()
{
    // The file may have been replaced since the check.
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    SpecialFile special(kind);
    QVERIFY2(!special.path().isEmpty(), "the special file could not be made");
    ChunkReader reader;
    QVERIFY(!reader.open(special.path()));
    // The reason must lead the reader's error, and a failed open must leave the reader at its end
    // so that a read loop does not start.
    QVERIFY2(reader.error().startsWith(reason), qPrintable(reader.error()));
    QVERIFY(reader.atEnd());
}

void ImageCheckTest::send_refusesANamedPipeAndTheWindowStaysUsable()
{
    SpecialFile fifo(QStringLiteral("fifo"));
    QVERIFY(!fifo.path().isEmpty());
    auto t = makeWindow();
    frmMicroPrj &w = *t->window;
    QVERIFY(finishScan(w));
    // The path is set both in the shared FileProcess state and in the window's field before the
    // send. The shared value is cleared afterwards so that later cases start without it.
    FileProcess::FilePath = fifo.path();
    w.txtFilePath->setText(fifo.path());
    w.cmdSend_Click();
    QVERIFY(finishTransfer(w));
    FileProcess::FilePath.clear();

    // Exactly one critical prompt is shown, and it names both the path and the pipe.
    QCOMPARE(t->prompts->criticalTexts().size(), 1);
    const QString text = t->prompts->criticalTexts().constFirst();
    QVERIFY2(text.contains(fifo.path()) && text.contains(QStringLiteral("named pipe")), qPrintable(text));
    // The window is back in its idle state: the button reads Send again, the hint asks for a
    // firmware file, and no bytes were counted as sent.
    QCOMPARE(w.cmdSend->text(), WindowTexts::Send);
    QCOMPARE(w.Label2->text(), WindowTexts::SelectFirmwareHint);
    QCOMPARE(w.SentBytes, 0);
    // Exit still works after the refusal and ends the program once.
    w.cmdExit_Click();
    QCOMPARE(t->endProgramCalls, 1);
}

void ImageCheckTest::check_learnsTheLengthOfAHugeFileWithoutReadingIt()
{
    // A sparse file of 5 GiB and one byte, of which nothing is stored on disk.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 5 << 30 is 5368709120, so size is 5368709121. That is past 32 bits, so a length held in an
    // int would come out wrong.
    const qint64 size = (qint64(5) << 30) + 1;
    if (!file.resize(size))
        QSKIP("this file system cannot hold a sparse file of that size");
    file.close();

    const qint64 readBefore = bytesReadByThisProcess();
    const ImageCheckResult r = checkImage(path);
    const qint64 readAfter = bytesReadByThisProcess();
    QVERIFY(r.readable);
    QCOMPARE(r.length, size);
    // The length appears as plain digits, without grouping, in the wrong-size question.
    QVERIFY(wrongSizeQuestion(path, r.length).contains(QStringLiteral("( 5368709121 bytes,")));
    // The length has already been checked by now, so only the no-reading claim is skipped.
    if (readBefore < 0)
        QSKIP("this system does not count the bytes a process reads; the length was right");
    // Reading the file would cost over five gigabytes of rchar, so a difference under 64 KiB shows
    // that the length came from the file's metadata.
    QVERIFY2(readAfter - readBefore < 64 * 1024, qPrintable(QString::number(readAfter - readBefore)));
}

void ImageCheckTest::nonUtf8Name_isCheckedAndReadByItsBytes()
{
    BytesTemporaryDir dir;
    // The path is built and written as raw bytes through POSIX calls, so no QString conversion can
    // alter the name before checkImage sees it.
    const QByteArray path = QFile::encodeName(dir.path()) + "/\xff\xfe.bin";
    const QByteArray image = imageBytes(262404);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, image.constData(), image.size()), ssize_t(image.size()));
    ::close(fd);
    // Both checkImage and ChunkReader get the name by its bytes. Passing a QString decoded from it
    // would name a different file.
    const NativePath name = NativePath::fromBytes(path);

    const ImageCheckResult r = checkImage(name);
    QVERIFY2(r.readable, qPrintable(r.error));
    QVERIFY(r.sizeOk());

    ChunkReader reader;
    QVERIFY2(reader.open(name), qPrintable(reader.error()));
    QByteArray all;
    QByteArray chunk;
    // A failed read also ends the loop, and the final comparison then catches the missing bytes.
    while (!reader.atEnd() && reader.read(chunk))
        all += chunk;
    reader.close();
    QVERIFY(all == image);

    // Shown with U+FFFD for each byte that is not text.
    QVERIFY(wrongSizeQuestion(name, 1).contains(dir.path() + QStringLiteral("/\uFFFD\uFFFD.bin)")));
}

void ImageCheckTest::question_isWordedExactly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("length");
    QTest::newRow("plain") << "fw/a.bin" << qint64(1024);
    // Spaces and non-ASCII letters must pass into the text unchanged, without quoting or escaping.
    QTest::newRow("spaces and non-ASCII letters") << "/home/Jörg/Firmware Ördner/fw é.bin" << qint64(262403);
}

void ImageCheckTest::question_isWordedExactly()
{
    QFETCH(QString, path);
    QFETCH(qint64, length);
    // The text is compared character for character, including its spelling, the space after "( ",
    // and the carriage return before the second sentence.
    const QString expected = QStringLiteral("QVX firmware file (") + path
        + QStringLiteral(") has diffirent size than it should ( ") + QString::number(length)
        + QStringLiteral(" bytes, when it should be 262404 bytes).\rPlease make sure that location you've "
                         "specified is correct. Continue?");
    QCOMPARE(wrongSizeQuestion(path, length), expected);
}

void ImageCheckTest::reader_givesTheFileIn200ByteChunks()
{
    QTemporaryDir dir;
    const QString path = makeImageFile(dir, 262404);
    ChunkReader reader;
    QVERIFY(reader.open(path));
    QByteArray all;
    QList<int> sizes;
    QByteArray chunk;
    while (!reader.atEnd()) {
        QVERIFY(reader.read(chunk));
        sizes << chunk.size();
        all += chunk;
    }
    reader.close();
    // 262404 bytes make 1312 chunks of 200 (262400 bytes) plus a last chunk of 4, so 1313 reads.
    QCOMPARE(sizes.size(), 1313);
    QCOMPARE(sizes.count(200), 1312);
    QCOMPARE(sizes.last(), 4);
    QCOMPARE(all, imageBytes(262404));

    // The same reader is reused after close. Opening a missing file must fail and set an error.
    QVERIFY(!reader.open(dir.filePath(QStringLiteral("missing.bin"))));
    QVERIFY(!reader.error().isEmpty());
}

QTEST_MAIN(ImageCheckTest)
#include "tst_imagecheck.moc"

void ImageCheckTest::verdict_asksInOneOrderAndSaysWhy_data()
{
    using O = ImageVerdict::Objection;
    // Each row sets up the file, its checksum file, the expected fingerprint and the answers, then
    // states the objection, the message, and which questions were asked.
    QTest::addColumn<qint64>("size");          // -1: no such file
    QTest::addColumn<bool>("accept");          // the answer to the size question
    QTest::addColumn<QString>("published");    // FILE.sha256: "", "right", "wrong", "garbage"
    QTest::addColumn<QString>("expected");     // "", "right", "wrong"
    QTest::addColumn<QString>("source");       // a file of another size: "" taken now, "pending", "error", "unknown"
    QTest::addColumn<bool>("required");        // the fingerprint must be known
    QTest::addColumn<int>("objection");
    QTest::addColumn<QString>("says");         // in the message; "@size" the wrong-size text, "@error" the source's
    QTest::addColumn<bool>("sizeAsked");
    QTest::addColumn<bool>("sourceAsked");
    const QString none;
    // A missing or empty file is Unreadable before anything is asked, whatever checksum file lies
    // beside it.
    QTest::newRow("missing") << qint64(-1) << true << "right" << none << none << false << int(O::Unreadable)
                             << "No such file" << false << false;
    QTest::newRow("empty") << qint64(0) << true << "right" << none << none << false << int(O::Unreadable)
                           << "the file is empty" << false << false;
    // At the right size no question is asked and the source is not consulted even when it would
    // fail, because the fingerprint of the file itself is known. So a required fingerprint is met.
    QTest::newRow("image, nothing to compare") << FirmwareImageSize << false << none << none << "error" << true
                                               << int(O::None) << none << false << false;
    // A checksum file that matches leaves the verdict sendable and, as the end of the test checks,
    // adds a note.
    QTest::newRow("image, as published") << FirmwareImageSize << false << "right" << none << none << false
                                         << int(O::None) << none << false << false;
    QTest::newRow("image, not as published") << FirmwareImageSize << false << "wrong" << none << none << false
                                             << int(O::Fingerprint) << "@both" << false << false;
    // A fingerprint given with --expect-sha256 objects even when the checksum file agrees with the
    // file.
    QTest::newRow("image, not as expected") << FirmwareImageSize << false << "right" << "wrong" << none << true
                                            << int(O::Fingerprint) << "--expect-sha256" << false << false;
    // Declined: neither the checksum file nor the fingerprint is looked at.
    QTest::newRow("another size, declined") << qint64(1000) << false << "garbage" << none << "pending" << false
                                            << int(O::WrongSize) << "@size" << true << false;
    // Once the wrong size is accepted and no source is set, a required fingerprint is still met,
    // because the file's own hash is taken.
    QTest::newRow("another size, accepted") << qint64(1000) << true << none << none << none << true << int(O::None)
                                            << none << true << false;
    QTest::newRow("another size, as published and expected")
        << qint64(1000) << true << "right" << "right" << none << true << int(O::None) << none << true << false;
    QTest::newRow("another size, not as published") << qint64(1000) << true << "wrong" << none << none << false
                                                    << int(O::Fingerprint) << "@both" << true << false;
    // A checksum file that cannot be parsed is an objection, naming its first line, rather than
    // being ignored.
    QTest::newRow("checksum file not understood") << qint64(1000) << true << "garbage" << none << none << false
                                                  << int(O::Fingerprint) << "cannot be used: line 1" << true << false;
    // While the source is still taking the fingerprint, a checksum file beside it cannot be
    // compared yet, so the verdict is FingerprintPending, with no message.
    QTest::newRow("fingerprint being taken, checksum file beside")
        << qint64(1000) << true << "right" << none << "pending" << false << int(O::FingerprintPending) << none << true
        << true;
    // With nothing to compare and nothing required, a pending fingerprint does not hold up the
    // send.
    QTest::newRow("fingerprint being taken, no checksum file")
        << qint64(1000) << true << none << none << "pending" << false << int(O::None) << none << true << true;
    QTest::newRow("fingerprint being taken, checksum file not understood")
        << qint64(1000) << true << "garbage" << none << "pending" << false << int(O::Fingerprint)
        << "cannot be used: line 1" << true << true;
    // When the fingerprint is required and still pending, the message says the file changed while
    // it was read.
    QTest::newRow("fingerprint being taken, but required")
        << qint64(1000) << true << none << none << "pending" << true << int(O::Fingerprint)
        << "changed while it was read" << true << true;
    // A source that failed cannot be compared with a checksum file, so its own error becomes the
    // message.
    QTest::newRow("fingerprint not taken, checksum file beside")
        << qint64(1000) << true << "right" << none << "error" << false << int(O::Fingerprint) << "@error" << true
        << true;
    QTest::newRow("fingerprint not taken, no checksum file")
        << qint64(1000) << true << none << none << "error" << false << int(O::None) << none << true << true;
    QTest::newRow("fingerprint not taken, but required")
        << qint64(1000) << true << none << none << "error" << true << int(O::Fingerprint) << "@error" << true << true;
    // A source that is neither pending nor failed, yet gives no fingerprint, is treated as a file
    // that changed while it was read.
    QTest::newRow("fingerprint unknown without a reason, checksum file beside")
        << qint64(1000) << true << "right" << none << "unknown" << false << int(O::Fingerprint)
        << "changed while it was read" << true << true;
}

// One function decides for both programs: whether the file can be read,
// the size (asked, never decided), then the fingerprint against the one
// expected and the checksum file beside it.
void ImageCheckTest::verdict_asksInOneOrderAndSaysWhy()
{
    QFETCH(qint64, size);
    QFETCH(bool, accept);
    QFETCH(QString, published);
    QFETCH(QString, expected);
    QFETCH(QString, source);
    QFETCH(bool, required);
    QFETCH(int, objection);
    QFETCH(QString, says);
    QFETCH(bool, sizeAsked);
    QFETCH(bool, sourceAsked);
    QTemporaryDir dir;
    // Size -1 gives a path with no file behind it.
    const QString path = size < 0 ? dir.filePath(QStringLiteral("fw.bin")) : makeImageFile(dir, size, QStringLiteral("fw.bin"));
    // actual is the hash the test expects of the bytes makeImageFile writes, and wrong is a hash
    // that can never match them.
    const QString actual = size < 0 ? QString() : sha256Hex(imageBytes(size));
    const QString wrong = sha256Hex("another image");
    const QString sums = path + QStringLiteral(".sha256");
    if (!published.isEmpty()) {
        QFile f(sums);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each checksum line is the hash, two spaces and the file name. "garbage" writes a line
        // that has no hash.
        f.write(published == QLatin1String("garbage")
                    ? QByteArray("not a checksum\n")
                    : ((published == QLatin1String("right") ? actual : wrong) + QStringLiteral("  fw.bin\n")).toLatin1());
    }
    // Built once, so the "@error" rows can compare the verdict's message against the very text
    // that the source returned.
    const QString sourceError = Texts::fileCannotBeRead(path, QStringLiteral("it went away"));

    int sizeQuestions = 0;
    int sourceCalls = 0;
    ImageVerdictAsks asks;
    // Each asker counts its calls, so the rows can require exactly one question or none.
    asks.acceptWrongSize = [&](const ImageVerdict &sofar) {
        ++sizeQuestions;
        // Asked before the checksum file is looked at.
        [&] { QCOMPARE(int(sofar.published.state), int(PublishedChecksum::State::None)); }();
        return accept;
    };
    // With source empty, fingerprintOf is left unset, and the verdict has to take the hash itself.
    if (!source.isEmpty()) {
        asks.fingerprintOf = [&](const ImageCheckResult &check, const PublishedChecksum &) {
            ++sourceCalls;
            // The source is consulted only after the size question, with the length that was
            // checked.
            [&] { QCOMPARE(check.length, size); }();
            KnownFingerprint known;
            // "pending" sets only pending and "error" sets only the error. "unknown" leaves both
            // empty, which is a fingerprint missing without a reason.
            known.pending = source == QLatin1String("pending");
            if (source == QLatin1String("error"))
                known.error = sourceError;
            return known;
        };
    }
    asks.fingerprintRequired = required;
    // expected selects the real hash, the foreign one, or none at all.
    asks.expected = expected == QLatin1String("right") ? actual : expected == QLatin1String("wrong") ? wrong : QString();

    const ImageVerdict verdict = imageVerdict(path, asks);
    QCOMPARE(int(verdict.objection), objection);
    // sendable must agree with the objection: true exactly for None.
    QCOMPARE(verdict.sendable(), objection == int(ImageVerdict::Objection::None));
    QCOMPARE(sizeQuestions, sizeAsked ? 1 : 0);
    QCOMPARE(sourceCalls, sourceAsked ? 1 : 0);
    if (says.isEmpty())
        QVERIFY2(verdict.message.isEmpty(), qPrintable(verdict.message));
    else if (says == QLatin1String("@size"))
        QCOMPARE(verdict.message, Texts::wrongSize(path, QStringLiteral(" ") + QString::number(size)));
    else if (says == QLatin1String("@error"))
        QCOMPARE(verdict.message, sourceError);
    else if (says == QLatin1String("@both"))
        QVERIFY2(verdict.message.contains(actual) && verdict.message.contains(wrong) && verdict.message.contains(sums),
                 qPrintable(verdict.message));
    else
        QVERIFY2(verdict.message.contains(says) && verdict.message.contains(path), qPrintable(verdict.message));
    // The fingerprint is of the bytes that would go out, wherever it is known.
    const bool known = size == FirmwareImageSize || (size > 0 && sizeAsked && accept && source.isEmpty());
    // The hash is reported only where the verdict took it from the file's own bytes: at the right
    // size, or for an accepted wrong size with no source. A source's result is never reported as
    // the hash.
    QCOMPARE(verdict.sha256, known ? actual : QString());
    // A note appears only when the file is sendable and a checksum file beside it matched.
    QCOMPARE(verdict.note.isEmpty(), !(verdict.sendable() && published == QLatin1String("right")));
    // Except for an unreadable file, the verdict keeps the check it made, with the file's length.
    if (verdict.objection != ImageVerdict::Objection::Unreadable)
        QCOMPARE(verdict.check.length, size);
}
