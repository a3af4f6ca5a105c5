// The morvik program itself on a pseudo-terminal: it finds a controller it has never seen and
// journals what the controller sends into the log file beside it, byte for byte.
#include "sim/ptycontroller.h"
#include "support/certificate.h"
#include "support/missingtool.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString programPath() {
    return qEnvironmentVariable("MORVIK_BINARY_DIR") + QStringLiteral("/morvik");
}

// A copy of the program in dir, so that its Log folder is dir/Log; empty when it cannot be made.
QString copyProgram(const QTemporaryDir &dir) {
    const QString program = dir.filePath(QStringLiteral("morvik"));
    if (!QFile::copy(programPath(), program))
        return QString();
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    return program;
}

QByteArray frame(std::initializer_list<int> bytes) {
    QByteArray f;
    for (int b : bytes)
        f.append(char(b));
    return f;
}

// The lines of the one log file in dir/Log, split at CR LF.
QStringList logLines(const QString &dir) {
    const QStringList files =
        QDir(dir + QStringLiteral("/Log")).entryList({QStringLiteral("*.TXT")}, QDir::Files);
    if (files.size() != 1)
        return {};
    QFile f(dir + QStringLiteral("/Log/") + files.first());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    if (!bytes.endsWith("\r\n"))
        return {};
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}
} // namespace

class TestBinary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void programJournalsWhatTheControllerSends();
    void twoProgramsStartedTogetherKeepTwoLogFiles();
    void theStatusPageIsAnnouncedWithoutItsToken();
    void aKeyOfAnotherCertificateEndsTheStartInOneLine();
};

void TestBinary::programJournalsWhatTheControllerSends() {
    if (!QFile::exists(programPath()))
        SKIP_WITHOUT_TOOL("morvik", "the program is not built");
    sim::PtyController plate;
    QString error;
    if (!plate.start(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
    // The log goes beside the program: run a copy from a folder of our own.
    QTemporaryDir dir;
    const QString program = copyProgram(dir);
    QVERIFY(!program.isEmpty());

    QProcess morvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    morvik.setProcessEnvironment(env);
    morvik.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    morvik.start(program, {QStringLiteral("--port"), plate.path()});
    QVERIFY(morvik.waitForStarted());

    // The start-up search asks the port and gets its answer.
    QTRY_VERIFY_WITH_TIMEOUT(logLines(dir.path()).size() == 1, 10000);
    // Then the controller speaks on its own: versions, states with an alarm, a motion reached,
    // origin 1 reached, an overload released.
    plate.device().garbage(frame({'S', 'V', 23, 5, 7, 12, 'B', 'E'}) +
                           frame({'S', 'V', 24, 11, 30, 7, 'P', 'E'}));
    plate.device().garbage(frame({'S', 'R', 'O', 0, 'B', 'E'}) + frame({'S', 'L', 'O', 14, 'L', 'E'}));
    plate.device().garbage(frame({'S', 12, 2, 12, 'L', 'x', 'E'}) + QByteArray("SIE") + QByteArray("SFE"));
    QTRY_VERIFY_WITH_TIMEOUT(logLines(dir.path()).size() == 9, 10000);
    morvik.terminate();
    morvik.waitForFinished(5000);

    const QStringList lines = logLines(dir.path());
    const QString stamp = QStringLiteral("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} ");
    const QStringList expected = {
        stamp + QStringLiteral("통신포트 응답"),
        QStringLiteral("BP 빌드날짜 2023-5-7 버전 1\\.2"),
        QStringLiteral("SP 빌드날짜 2024-11-30 버전 7"),
        stamp + QStringLiteral("BP State: 정상"),
        stamp + QStringLiteral("LP State: 14"),
        QStringLiteral("    \\(14 = 3번 모터 위치 Low Limit센서이상\\)"),
        stamp + QStringLiteral("모션\\(12, 2, 12, 0\\) 이동 완료"),
        stamp + QStringLiteral("1원점 완료"),
        stamp + QStringLiteral("과부하 해제"),
    };
    QCOMPARE(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(QStringLiteral("^") + expected.at(i) + QStringLiteral("$"))
                     .match(lines.at(i))
                     .hasMatch(),
                 qPrintable(lines.at(i)));
}

void TestBinary::twoProgramsStartedTogetherKeepTwoLogFiles() {
    // Two controllers tested from one PC: two programs from one folder, started by a script in
    // the same second, each with its own port. Each keeps a log file of its own.
    if (!QFile::exists(programPath()))
        SKIP_WITHOUT_TOOL("morvik", "the program is not built");
    sim::PtyController plates[2];
    QString error;
    for (sim::PtyController &plate : plates)
        if (!plate.start(&error))
            QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
    QTemporaryDir dir;
    const QString program = copyProgram(dir);
    QVERIFY(!program.isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess morvik[2];
    for (int i = 0; i < 2; ++i) {
        morvik[i].setProcessEnvironment(env);
        morvik[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        morvik[i].start(program, {QStringLiteral("--port"), plates[i].path()});
    }
    for (QProcess &m : morvik)
        QVERIFY(m.waitForStarted());

    const QDir logDir(dir.filePath(QStringLiteral("Log")));
    auto logFiles = [&] { return logDir.entryList({QStringLiteral("*.TXT")}, QDir::Files, QDir::Name); };
    // Each search answer is journaled once, in its own program's file.
    QTRY_VERIFY_WITH_TIMEOUT(logFiles().size() == 2, 10000);
    for (QProcess &m : morvik) {
        m.terminate();
        m.waitForFinished(5000);
    }
    const QStringList files = logFiles();
    QCOMPARE(files.size(), 2);
    const QRegularExpression name(QStringLiteral("^M\\d{6}_\\d{6}(_2)?\\.TXT$"));
    for (const QString &file : files) {
        QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        QFile f(logDir.filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).count(QStringLiteral("통신포트 응답")), 1);
    }
    qInfo("two programs started together wrote %s and %s", qPrintable(files.at(0)), qPrintable(files.at(1)));
}

namespace {
// A port of 127.0.0.1 that was free a moment ago.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}
} // namespace

void TestBinary::theStatusPageIsAnnouncedWithoutItsToken() {
    if (!QFile::exists(programPath()))
        SKIP_WITHOUT_TOOL("morvik", "the program is not built");
    sim::PtyController plate;
    QString error;
    if (!plate.start(&error))
        QSKIP(qPrintable(QStringLiteral("no pseudo-terminals here: ") + error));
    QTemporaryDir dir;
    const QString program = copyProgram(dir);
    QVERIFY(!program.isEmpty());
    const quint16 port = freePort();
    const QString tokenFile = dir.filePath(QStringLiteral("bench.token"));
    QProcess morvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    morvik.setProcessEnvironment(env);
    morvik.start(program,
                 {QStringLiteral("--port"), plate.path(), QStringLiteral("--serve"),
                  QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--serve-token-file"), tokenFile});
    QVERIFY(morvik.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += morvik.readAllStandardOutput()).endsWith('\n'), 10000);
    morvik.terminate();
    morvik.waitForFinished(5000);
    // The address and where the token is kept, so that a service's log holds no token.
    QCOMPARE(
        QString::fromUtf8(out),
        QStringLiteral("status page: http://127.0.0.1:%1/ (its token is in %2)\n").arg(port).arg(tokenFile));
    QFile kept(tokenFile);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray token = kept.readAll().trimmed();
    QCOMPARE(token.size(), 32);
    QVERIFY(!out.contains(token));
    QVERIFY(!morvik.readAllStandardError().contains(token));
}

void TestBinary::aKeyOfAnotherCertificateEndsTheStartInOneLine() {
    if (!QFile::exists(programPath()))
        SKIP_WITHOUT_TOOL("morvik", "the program is not built");
    if (!haveOpenssl())
        SKIP_WITHOUT_TOOL("openssl", "it is not installed: no certificate to serve with");
    QTemporaryDir dir;
    const auto [cert, key] = makeCertificate(dir, QStringLiteral("bench"));
    const auto [otherCert, otherKey] = makeCertificate(dir, QStringLiteral("other"));
    QVERIFY(!cert.isEmpty() && !otherCert.isEmpty());
    const QString program = copyProgram(dir);
    QVERIFY(!program.isEmpty());
    QProcess morvik;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // So that Qt has no note of its own about a missing one for the one line to be read.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    morvik.setProcessEnvironment(env);
    // No port to search: it ends before any.
    morvik.start(program, {QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--serve"),
                           QStringLiteral("127.0.0.1:%1").arg(freePort()), QStringLiteral("--serve-cert"),
                           cert, QStringLiteral("--serve-key"), otherKey});
    QVERIFY(morvik.waitForStarted());
    if (!morvik.waitForFinished(20000)) {
        morvik.kill();
        morvik.waitForFinished(5000);
        QFAIL("it went on with a key of another certificate");
    }
    QCOMPARE(morvik.exitStatus(), QProcess::NormalExit);
    QCOMPARE(morvik.exitCode(), 2);
    const QString said = QString::fromUtf8(morvik.readAllStandardError());
    QVERIFY2(QRegularExpression(QStringLiteral("^morvik: [^\n]*other\\.key[^\n]*\n$")).match(said).hasMatch(),
             qPrintable(said));
    QVERIFY(morvik.readAllStandardOutput().isEmpty());
}

QTEST_MAIN(TestBinary)
#include "tst_binary.moc"
