// The image check and the chunk reader.

#include "TestSupport.h"
#include "firmware/ChunkReader.h"
#include "firmware/ImageCheck.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

class ImageCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void check_learnsTheLength_data();
    void check_learnsTheLength();
    void check_namesTheFileAndReasonWhenItCannotRead_data();
    void check_namesTheFileAndReasonWhenItCannotRead();
    void check_countsPastTwoGigabytes();
    void question_isWordedExactly_data();
    void question_isWordedExactly();
    void reader_givesTheFileIn200ByteChunks();
};

void ImageCheckTest::check_learnsTheLength_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("sizeOk");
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
    QVERIFY(r.readable);
    QCOMPARE(r.length, size);
    QCOMPARE(r.sizeOk(), sizeOk);
}

void ImageCheckTest::check_namesTheFileAndReasonWhenItCannotRead_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "No such file";
    QTest::newRow("folder") << "folder" << "it is a folder";
    QTest::newRow("empty") << "empty" << "the file is empty";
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
    else if (what == QLatin1String("folder"))
        path = dir.path();
    else if (what == QLatin1String("empty"))
        path = makeImageFile(dir, 0);
    const ImageCheckResult r = checkImage(path);
    QVERIFY(!r.readable);
    QVERIFY(!r.sizeOk());
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    if (!path.isEmpty())
        QVERIFY2(r.error.contains(path), qPrintable(r.error));
}

void ImageCheckTest::check_countsPastTwoGigabytes()
{
    // A sparse file: 2^31 + 5 bytes, of which nothing is stored on disk.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const qint64 size = (qint64(1) << 31) + 5;
    if (!file.resize(size))
        QSKIP("this file system cannot hold a sparse file of that size");
    file.close();
    const ImageCheckResult r = checkImage(path);
    QVERIFY(r.readable);
    QCOMPARE(r.length, size);
    QVERIFY(wrongSizeQuestion(path, r.length).contains(QStringLiteral("( 2147483653 bytes,")));
}

void ImageCheckTest::question_isWordedExactly_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("length");
    QTest::newRow("plain") << "fw/a.bin" << qint64(1024);
    QTest::newRow("spaces and non-ASCII letters") << "/home/Jörg/Firmware Ördner/fw é.bin" << qint64(262403);
}

void ImageCheckTest::question_isWordedExactly()
{
    QFETCH(QString, path);
    QFETCH(qint64, length);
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
    QCOMPARE(sizes.size(), 1313);
    QCOMPARE(sizes.count(200), 1312);
    QCOMPARE(sizes.last(), 4);
    QCOMPARE(all, imageBytes(262404));

    QVERIFY(!reader.open(dir.filePath(QStringLiteral("missing.bin"))));
    QVERIFY(!reader.error().isEmpty());
}

QTEST_MAIN(ImageCheckTest)
#include "tst_imagecheck.moc"
