// A second start hands its files to the running program.
#include "app/ApplicationInstance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(ApplicationInstance, ALaterStartHandsItsFilesToTheRunningOne) {
    // A fresh name for each run keeps this test from meeting another instance, whether a parallel
    // run or the real program.
    const QString name = QStringLiteral("alx-test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        ApplicationInstance nobody(name);
        EXPECT_FALSE(nobody.handOver({QStringLiteral("a.fas")}, 200)) << "no program runs";
    }
    ApplicationInstance running(name);
    ASSERT_TRUE(running.listen());
    QSignalSpy spy(&running, &ApplicationInstance::filesHandedOver);
    for (const QStringList& files : {QStringList{QStringLiteral("a.fas"), QStringLiteral("/data/read one.ab1")},
                                     QStringList{}}) {
        std::atomic<bool> handed{false}, done{false};
        // The second start waits on its own thread while the QTRY macro below keeps the event loop
        // turning here, so the running instance can answer it.
        std::thread later([&] {
            ApplicationInstance second(name);
            handed = second.handOver(files, 5000);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        later.join();
        EXPECT_TRUE(handed.load());
        ASSERT_EQ(spy.count(), 1);
        QStringList expected;
        for (const QString& f : files)
            expected << QDir::current().absoluteFilePath(f);
        // Relative names must arrive as absolute paths, since the two programs may have different
        // working directories. An empty list still sends the signal once. takeFirst also empties
        // the spy for the next round.
        EXPECT_EQ(spy.takeFirst().at(0).toStringList(), expected);
    }
}
