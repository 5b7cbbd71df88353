// Saves that the system refuses: the alert names the system's reason, the old file stays as it
// was and the document stays changed.
#include "document/MyDocument.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Results of a case, as the child's exit code.
enum Outcome { Reported = 0, Saved = 10, WrongReason, OldFileChanged, MarkLost, NoSetUp };

struct FailedSave {
    const char* name;
    int expectedErrno;
    // Prepares the folder the document is saved into; false when this machine cannot make the case.
    std::function<bool(const QString& folder)> setUp;
};

// A private mount namespace (with a user namespace when not root), so the small disk goes with the child.
bool mountSmallDisk(const QString& folder) {
    const int flags = geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    if (unshare(flags) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0;
}

int saveAndCheck(const FailedSave& c, UserDefaults& defaults, const QString& folder) {
    MyDocument doc(defaults);
    auto row = std::make_shared<Sequence>();
    row->gSequenceName() = QStringLiteral("r");
    row->gSequence() = QByteArray(1000, 'A');
    doc.changeWillOccur();
    doc.factorDic().gSequenceArray = {row};
    doc.factorDic().gSuperSeqArray = {row};
    doc.changeHadOccur();
    const QString target = folder + QStringLiteral("/doc.alrx");
    QString error;
    if (!c.setUp(folder)) return NoSetUp;
    if (!doc.writeToURL(target, &error)) return NoSetUp; // the first, small save fits
    const QByteArray before = readFile(target);
    doc.changeWillOccur();
    row->gSequence() = QByteArray(200000, 'C'); // more than the disk or the limit holds
    doc.changeHadOccur();
    if (c.expectedErrno == EACCES) QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (c.expectedErrno == EFBIG) {
        const rlimit small{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    if (doc.writeToURL(target, &error)) return Saved;
    if (!error.contains(QString::fromLocal8Bit(std::strerror(c.expectedErrno)))) {
        fprintf(stderr, "reason: %s\n", qPrintable(error));
        return WrongReason;
    }
    if (readFile(target) != before) return OldFileChanged;
    if (!doc.isDocumentEdited()) return MarkLost;
    return Reported;
}

} // namespace

TEST(FailedSave, TheAlertNamesTheSystemsReason) {
    alxtest::PrivateDefaults defaults;
    MyDocument::initialize(*defaults); // as the program starts: a file-size limit fails a write, not the program
    const FailedSave cases[] = {
        {"full disk", ENOSPC, mountSmallDisk},
        {"file-size limit", EFBIG, [](const QString&) { return true; }},
        {"read-only folder", EACCES, [](const QString&) { return geteuid() != 0; }},
    };
    for (const FailedSave& c : cases) {
        // Each case in a child: the mount, the limit and the permissions end with it.
        const auto reportedOrNotMade = [](int status) {
            return WIFEXITED(status) && (WEXITSTATUS(status) == Reported || WEXITSTATUS(status) == NoSetUp);
        };
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("disk"));
        QDir().mkpath(folder);
        EXPECT_EXIT(std::_Exit(saveAndCheck(c, *defaults, folder)), reportedOrNotMade, "") << c.name;
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}
