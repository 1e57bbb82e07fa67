#pragma once
// Waiting for something the event loop brings about, as a test expectation:
// QtTest's own QTRY_ macros report to QtTest, which a GoogleTest run never hears.

#include <QTest>
#include <gtest/gtest.h>

#define EXPECT_SOON(condition) EXPECT_TRUE(QTest::qWaitFor([&] { return bool(condition); })) << "waited for: " #condition
